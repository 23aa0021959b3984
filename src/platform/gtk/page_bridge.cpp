#include "platform/gtk/page_bridge.h"

#include "base/json_writer.h"
#include "base/utf8.h"
#include "url/url.h"

#include <cstdint>
#include <cstring>

namespace quillory::platform::gtk {

namespace {

constexpr const char* bridge_world = "quillory-bridge";

// Page world, top frame, before any page script. Each call is an event on the document carrying
// "id\n" + JSON of {name, args}; each answer comes back as "id\n" + the reply text (see
// bridge_reply_text).
constexpr const char* page_script = R"JS((() => {
  if (window.quillory) return;
  const pending = new Map();
  let nextId = 1;
  // Texts of args this long (Base64 chunks) travel after the JSON line as they are: the native side
  // takes them at memory speed, where reading them out of JSON costs it more than all the rest.
  const longText = 4096;
  const encode = (name, args) => {
    const call = { name: String(name), args: args === undefined ? {} : args };
    const texts = [];
    const lengths = [];
    let holder;
    const json = JSON.stringify(call, function (key, value) {
      if (this === call && key === 'args') {
        holder = value;
      } else if (this === holder && !Array.isArray(holder) && typeof value === 'string' &&
                 value.length >= longText) {
        texts.push(value);
        lengths.push([key, value.length]);
        return undefined;
      }
      return value;
    });
    if (texts.length === 0) return json;
    return '{"texts":' + JSON.stringify(lengths) + ',' + json.slice(1) + '\n' + texts.join('');
  };
  document.addEventListener('quillory:answer', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    const id = Number(text.slice(0, cut));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const kind = text[cut + 1];
    const body = text.slice(cut + 2);
    if (kind === 's') call.resolve(body);
    else if (kind === 'j') call.resolve(JSON.parse(body));
    else call.reject(JSON.parse(body));
  });
  const invoke = (name, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    let body;
    try {
      body = encode(name, args);
    } catch (error) {
      reject(String(error));
      return;
    }
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent('quillory:call', { detail: id + '\n' + body }));
  });
  Object.defineProperty(window, 'quillory', { value: Object.freeze({ invoke }), enumerable: true });
})();)JS";

// Isolated world, top frame only: the one script that reaches the message handler. Calls that carry
// long texts go as requests of the bridge's scheme, whose bodies WebKit passes on several times faster
// than script messages; all others go as script messages, whose replies are the faster way back for
// large answers. A message could overtake a request sent before it, so no message goes out while a
// request is out, and nothing overtakes a call that waits. The page's content rules do not apply to
// this world's requests; should one still fail before any went through, this document's calls all
// take messages.
constexpr const char* world_script = R"JS((() => {
  const handler = window.webkit.messageHandlers.quillory;
  const answer = (id, text) =>
    document.dispatchEvent(new CustomEvent('quillory:answer', { detail: id + '\n' + text }));
  const failure = (error) => 'e' + JSON.stringify(String(error && error.message || error));
  const message = (text) => handler.postMessage(location.href + '\n' + text);
  let requests = 'untried';
  const request = (text) =>
    fetch('@SCHEME@://call', { method: 'POST', body: text }).then((response) => response.text()).then(
      (reply) => {
        requests = 'work';
        return reply;
      },
      (error) => {
        if (requests === 'work') throw error;
        requests = 'refused';
        return message(text);
      });
  const waiting = [];
  let out = 0;
  const byMessage = (text) => requests === 'refused' || !text.startsWith('{"texts":');
  const pump = () => {
    while (waiting.length > 0 && !(out > 0 && byMessage(waiting[0].text))) {
      const { id, text } = waiting.shift();
      let sent;
      if (byMessage(text)) {
        sent = message(text);
      } else {
        out++;
        sent = request(text).finally(() => {
          out--;
          pump();
        });
      }
      sent.then((reply) => answer(id, reply), (error) => answer(id, failure(error)));
    }
  };
  document.addEventListener('quillory:call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    if (cut < 0) return;
    waiting.push({ id: text.slice(0, cut), text: text.slice(cut + 1) });
    pump();
  });
})();)JS";

void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr,
                                               nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

// The same scheme and authority (user info, host and port).
bool same_authority(const url::Url& a, const url::Url& b) {
    return a.scheme == b.scheme && a.username == b.username && a.password == b.password && a.host == b.host &&
           a.port == b.port;
}

// The bytes that the first `units` UTF-16 code units of a text take in its UTF-8 form; nothing when the
// text is shorter, not well-formed there, or would be cut inside a character.
std::optional<std::size_t> utf8_size_of(std::string_view text, std::uint64_t units) {
    std::size_t at = 0;
    while (units > 0) {
        // Long texts are mostly ASCII (Base64): eight bytes at a time.
        if (units >= 8 && text.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                at += 8;
                units -= 8;
                continue;
            }
        }
        char32_t code_point = 0;
        auto length = base::utf8_next(text.substr(at), code_point);
        std::uint64_t taken = code_point >= 0x10000 ? 2 : 1;
        if (length == 0 || taken > units)
            return std::nullopt;
        at += length;
        units -= taken;
    }
    return at;
}

// Large answers are Base64: the ASCII run first, eight bytes at a time.
bool is_utf8(std::string_view text) {
    std::size_t at = 0;
    for (std::uint64_t word; text.size() - at >= 8; at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            break;
    }
    return g_utf8_validate_len(text.data() + at, text.size() - at, nullptr);
}

std::string reply_of(char kind, std::string_view body) {
    std::string reply;
    reply.reserve(body.size() + 1);
    reply += kind;
    reply += body;
    return reply;
}

} // namespace

void install_page_bridge(WebKitUserContentManager* manager) {
    std::string world_source = world_script;
    world_source.replace(world_source.find("@SCHEME@"), 8, bridge_scheme);
    // The world's script first, so its listener is in place when the page's first call goes out.
    add_script(manager, world_source.c_str(), bridge_world);
    add_script(manager, page_script, nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name,
                                                                           bridge_world);
}

std::optional<BridgeMessage> parse_bridge_call(std::string caller, std::string_view text) {
    auto cut = text.find('\n');
    auto body = nlohmann::json::parse(text.substr(0, cut), nullptr, false);
    auto call = decode_call(body);
    if (!call)
        return std::nullopt;
    BridgeMessage message;
    message.document_url = std::move(caller);
    message.name = std::move(call->name);
    message.args = std::move(call->args);
    auto rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (auto texts = body.find("texts"); texts != body.end()) {
        if (!texts->is_array() || !message.args.is_object())
            return std::nullopt;
        for (const auto& entry : *texts) {
            if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() ||
                !entry[1].is_number_unsigned())
                return std::nullopt;
            auto size = utf8_size_of(rest, entry[1].get<std::uint64_t>());
            if (!size)
                return std::nullopt;
            message.args[entry[0].get_ref<const std::string&>()] = std::string(rest.substr(0, *size));
            rest.remove_prefix(*size);
        }
    }
    if (!rest.empty())
        return std::nullopt;
    return message;
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
    auto cut = text.find('\n');
    if (cut == std::string_view::npos)
        return std::nullopt;
    return parse_bridge_call(std::string(text.substr(0, cut)), text.substr(cut + 1));
}

std::string bridge_reply_text(const Answer& answer) {
    if (!answer)
        return reply_of('e', base::write_json(answer.error().text));
    // Large answers are texts (Base64 chunks): passing them as they are saves encoding them as JSON
    // here and parsing them again in the page. Text that is not clean UTF-8 takes the JSON way, which
    // replaces bad bytes.
    if (answer->is_string()) {
        const auto& text = answer->get_ref<const std::string&>();
        if (is_utf8(text))
            return reply_of('s', text);
    }
    return reply_of('j', base::write_json(*answer));
}

std::string calling_page_url(std::string_view view_url, std::string_view document_url) {
    auto view = url::parse_url(view_url);
    auto document = url::parse_url(document_url);
    if (!view || !document || !same_authority(*view, *document))
        return {};
    return std::string(view_url);
}

PageCall page_call_for(BridgeMessage message, std::string label, const char* view_url, MainQueue& queue,
                       std::function<void(std::string reply)> send) {
    auto page_url = calling_page_url(view_url == nullptr ? "" : view_url, message.document_url);
    return page_call(DecodedCall{std::move(message.name), std::move(message.args)}, std::move(label),
                     std::move(page_url), queue, bridge_reply_text, std::move(send));
}

} // namespace quillory::platform::gtk

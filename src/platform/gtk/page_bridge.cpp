#include "platform/gtk/page_bridge.h"

#include "base/json_writer.h"
#include "base/url.h"

namespace quillory_lib::platform {

namespace {

constexpr const char* bridge_world = "quillory-bridge";

// Page world, top frame, before any page script. Each call is an event on the document carrying
// "id\n" + JSON of {name, args}; each answer comes back as "id\n" + the reply text (see
// bridge_reply_text).
constexpr const char* page_script = R"JS((() => {
  if (window.quillory) return;
  const pending = new Map();
  let nextId = 1;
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
      body = JSON.stringify({ name: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      reject(String(error));
      return;
    }
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent('quillory:call', { detail: id + '\n' + body }));
  });
  Object.defineProperty(window, 'quillory', { value: Object.freeze({ invoke }), enumerable: true });
})();)JS";

// Isolated world, top frame only: the one script that can reach the native handler.
constexpr const char* world_script = R"JS((() => {
  const handler = window.webkit.messageHandlers.quillory;
  const answer = (id, text) =>
    document.dispatchEvent(new CustomEvent('quillory:answer', { detail: id + '\n' + text }));
  document.addEventListener('quillory:call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    if (cut < 0) return;
    const id = text.slice(0, cut);
    handler.postMessage(location.href + '\n' + text.slice(cut + 1)).then(
      (reply) => answer(id, reply),
      (error) => answer(id, 'e' + JSON.stringify(String(error && error.message || error))));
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
bool same_authority(const base::Url& a, const base::Url& b) {
    return a.scheme == b.scheme && a.username == b.username && a.password == b.password && a.host == b.host &&
           a.port == b.port;
}

} // namespace

void install_page_bridge(WebKitUserContentManager* manager) {
    // The world's script first, so its listener is in place when the page's first call goes out.
    add_script(manager, world_script, bridge_world);
    add_script(manager, page_script, nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name,
                                                                           bridge_world);
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
    auto cut = text.find('\n');
    if (cut == std::string_view::npos)
        return std::nullopt;
    auto body = nlohmann::json::parse(text.substr(cut + 1), nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return std::nullopt;
    BridgeMessage message;
    message.document_url = std::string(text.substr(0, cut));
    message.name = body["name"].get<std::string>();
    auto args = body.find("args");
    message.args = args == body.end() || args->is_null() ? nlohmann::json::object() : std::move(*args);
    return message;
}

std::string bridge_reply_text(const Answer& answer) {
    if (!answer)
        return "e" + base::write_json(answer.error().text);
    // Large answers are texts (Base64 chunks): passing them as they are saves encoding them as JSON
    // here and parsing them again in the page. Text that is not clean UTF-8 takes the JSON way, which
    // replaces bad bytes.
    if (answer->is_string()) {
        const auto& text = answer->get_ref<const std::string&>();
        if (g_utf8_validate_len(text.data(), text.size(), nullptr))
            return "s" + text;
    }
    return "j" + base::write_json(*answer);
}

std::string calling_page_url(std::string_view view_url, std::string_view document_url) {
    auto view = base::parse_url(view_url);
    auto document = base::parse_url(document_url);
    if (!view || !document || !same_authority(*view, *document))
        return {};
    return std::string(view_url);
}

} // namespace quillory_lib::platform

#include "platform/win32/page_bridge.h"

#include "base/json_writer.h"

namespace quillory::platform::win32 {

namespace {

// Top frame only: a frame of another document gets no bridge. The web view's message functions are
// taken before any page script runs, so a page that replaces them later cannot read the answers of
// calls made through the bridge.
constexpr std::wstring_view script = LR"JS((() => {
  if (window !== window.top || window.quillory || !window.chrome || !window.chrome.webview) return;
  const webview = window.chrome.webview;
  const post = webview.postMessage.bind(webview);
  const pending = new Map();
  let nextId = 1;
  const doc = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');
  webview.addEventListener('message', (event) => {
    const answer = event.data;
    if (answer === null || typeof answer !== 'object' || answer.doc !== doc) return;
    const call = pending.get(answer.call);
    if (!call) return;
    pending.delete(answer.call);
    if ('error' in answer) call.reject(answer.error);
    else call.resolve(answer.answer);
  });
  const invoke = (name, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    let text;
    try {
      text = JSON.stringify({ call: id, doc, name: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      reject(String(error));
      return;
    }
    pending.set(id, { resolve, reject });
    post(text);
  });
  Object.defineProperty(window, 'quillory', { value: Object.freeze({ invoke }), enumerable: true });
})();)JS";

std::optional<CallAddress> address_of(const nlohmann::json& body) {
    auto id = body.find("call");
    auto document = body.find("doc");
    if (id == body.end() || !id->is_number_unsigned() || document == body.end() || !document->is_string())
        return std::nullopt;
    return CallAddress{id->get<std::uint64_t>(), document->get<std::string>()};
}

} // namespace

const std::wstring_view page_bridge_script = script;

std::optional<BridgeCall> parse_bridge_call(std::string_view text) {
    auto body = nlohmann::json::parse(text, nullptr, false);
    if (!body.is_object())
        return std::nullopt;
    auto address = address_of(body);
    auto name = body.find("name");
    if (!address || name == body.end() || !name->is_string())
        return std::nullopt;
    BridgeCall call;
    call.address = std::move(*address);
    call.name = name->get<std::string>();
    auto args = body.find("args");
    call.args = args == body.end() || args->is_null() ? nlohmann::json::object() : std::move(*args);
    return call;
}

std::optional<CallAddress> unreadable_call_address(std::string_view text) {
    auto body = nlohmann::json::parse(text, nullptr, false);
    if (!body.is_object())
        return std::nullopt;
    return address_of(body);
}

std::string bridge_answer(const CallAddress& address, const Answer& answer) {
    nlohmann::json message{{"call", address.id}, {"doc", address.document}};
    if (answer)
        message["answer"] = *answer;
    else
        message["error"] = answer.error().text;
    return base::write_json(message);
}

PageCall page_call_for(BridgeCall call, std::string source, std::string label, MainQueue& queue,
                       std::function<void(std::string answer)> send) {
    PageCall page_call;
    page_call.window_label = std::move(label);
    page_call.page_url = std::move(source);
    page_call.name = std::move(call.name);
    page_call.args = std::move(call.args);
    page_call.respond = [address = std::move(call.address), send = std::move(send),
                         &queue](Answer answer) mutable {
        queue.post([send = std::move(send), text = bridge_answer(address, answer)]() mutable {
            send(std::move(text));
        });
    };
    return page_call;
}

} // namespace quillory::platform::win32

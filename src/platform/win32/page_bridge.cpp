#include "platform/win32/page_bridge.h"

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

} // namespace

// The web view takes data() as a zero-terminated string. That holds because the view spans a whole
// literal; a view of part of a text would break it.
const std::wstring_view page_bridge_script = script;

PageCall page_call_for(CallAddress address, DecodedCall call, std::string source, std::string label,
                       MainQueue& queue, std::function<void(std::string answer)> send) {
    return page_call(
        std::move(call), std::move(label), std::move(source), queue,
        [address = std::move(address)](const Answer& answer) { return bridge_answer(address, answer); },
        std::move(send));
}

} // namespace quillory::platform::win32

// The page's end of the WebView2 bridge, run in Node against a stand-in for window.chrome.webview: the
// script is taken from the program's source, as the web view is given it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { webcrypto } from 'node:crypto';

const source = readFileSync(process.env.QUILLORY_BRIDGE_SOURCE, 'utf8');
const script = source.slice(source.indexOf('LR"JS(') + 6, source.indexOf(')JS"'));

// A document with the web view's message channel: what the script posts, and a way to answer it.
function documentWithBridge({ topFrame = true } = {}) {
  const posted = [];
  const listeners = [];
  const window = {
    chrome: {
      webview: {
        postMessage: (message) => posted.push(message),
        addEventListener: (type, listener) => type === 'message' && listeners.push(listener),
      },
    },
  };
  window.top = topFrame ? window : {};
  new Function('window', 'crypto', script)(window, webcrypto);
  const deliver = (data) => listeners.forEach((listener) => listener({ data }));
  const calls = () => posted.map((text) => JSON.parse(text));
  return { window, posted, calls, deliver };
}

const settled = (promise) =>
  Promise.race([
    promise.then((value) => ({ value }), (error) => ({ error })),
    new Promise((resolve) => setImmediate(() => resolve('pending'))),
  ]);

test('each call is one string message naming its call, its document, the name and the args', () => {
  const page = documentWithBridge();
  page.window.quillory.invoke('clip_reveal', { path: 'a "b"\n' });
  page.window.quillory.invoke('mcp_stop');
  assert.equal(typeof page.posted[0], 'string');
  const [first, second] = page.calls();
  assert.deepEqual(first.args, { path: 'a "b"\n' });
  assert.equal(first.name, 'clip_reveal');
  assert.deepEqual(second.args, {}, 'no args is {}');
  assert.notEqual(first.call, second.call);
  assert.match(first.doc, /^[0-9a-f]{32}$/);
  assert.equal(first.doc, second.doc);
});

test('answers settle their own call once: a value resolves, an error rejects with its text', async () => {
  const page = documentWithBridge();
  const first = page.window.quillory.invoke('login_listen');
  const second = page.window.quillory.invoke('clip_reveal', {});
  const [a, b] = page.calls();
  page.deliver({ call: b.call, doc: b.doc, error: 'Command clip_reveal not allowed by ACL' });
  page.deliver({ answer: { port: 8765 }, call: a.call, doc: a.doc });
  page.deliver({ answer: 'late', call: a.call, doc: a.doc });
  assert.deepEqual(await settled(first), { value: { port: 8765 } });
  assert.deepEqual(await settled(second), { error: 'Command clip_reveal not allowed by ACL' });
});

test('answers meant for another document, and other messages, are left alone', async () => {
  const page = documentWithBridge();
  const call = page.window.quillory.invoke('mcp_stop');
  const [sent] = page.calls();
  page.deliver({ answer: null, call: sent.call, doc: 'another document' });
  page.deliver('a message of the page own');
  page.deliver(null);
  assert.equal(await settled(call), 'pending');
  page.deliver({ answer: null, call: sent.call, doc: sent.doc });
  assert.deepEqual(await settled(call), { value: null });
});

test('args that cannot be written as JSON reject the call and send nothing', async () => {
  const page = documentWithBridge();
  assert.deepEqual(await settled(page.window.quillory.invoke('clip_put', { data: 1n })), {
    error: 'TypeError: Do not know how to serialize a BigInt',
  });
  assert.equal(page.posted.length, 0);
});

test('a frame gets no bridge, and a page cannot swap the channel under it', () => {
  assert.equal(documentWithBridge({ topFrame: false }).window.quillory, undefined);
  const page = documentWithBridge();
  page.window.chrome.webview.postMessage = () => assert.fail('the page own function was used');
  page.window.quillory.invoke('mcp_stop');
  assert.equal(page.posted.length, 1);
  assert.throws(() => {
    page.window.quillory = null;
  });
});

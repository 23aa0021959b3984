// The companion console: defines every hook and logs each callback, and calls any command.
// Feature panels import { invoke, onHook, addPanel } from here.
import { commands } from './commands.js';
import { hooks } from './contract.js';

const listeners = new Map(hooks.map((hook) => [hook, []]));

const $ = (id) => document.getElementById(id);
const text = (value) => (typeof value === 'string' ? value : JSON.stringify(value));
// Answers such as a 4 MiB clip_read chunk would swamp the page, so the list keeps their start.
const shown = (value) => {
  const whole = text(value);
  return whole.length > 200 ? `${whole.slice(0, 200)}… (${whole.length} characters)` : whole;
};
const clock = () => new Date().toLocaleTimeString([], { hour12: false });

function prepend(list, className, line, meta) {
  const item = document.createElement('li');
  if (className) item.className = className;
  const stamp = document.createElement('span');
  stamp.className = 'meta';
  stamp.textContent = `${clock()} ${meta}\n`;
  item.append(stamp, line);
  list.prepend(item);
}

// Every hook logs what arrives, then passes it to the panels that asked for it.
for (const hook of hooks) {
  window[hook] = (value) => {
    prepend($('hook-log'), '', text(value), hook);
    for (const listener of listeners.get(hook)) listener(value);
  };
}

export function onHook(hook, listener) {
  const list = listeners.get(hook);
  if (!list) throw new Error(`the program raises no hook named ${hook}`);
  list.push(listener);
}

// Calls a name through the bridge and records the answer or the error in the console.
export async function invoke(name, args = {}) {
  const started = performance.now();
  const took = () => `${(performance.now() - started).toFixed(1)} ms`;
  try {
    const answer = await window.quillory.invoke(name, args);
    prepend($('answers'), 'ok', shown(answer), `${name} → answer, ${took()}`);
    return answer;
  } catch (error) {
    prepend($('answers'), 'error', text(error), `${name} → error, ${took()}`);
    throw error;
  }
}

// Puts a line at the top of one of a panel's lists; className "ok" or "error" marks it.
export function note(list, line, className = '') {
  const item = document.createElement('li');
  item.className = className;
  item.textContent = line;
  list.prepend(item);
}

// A card in the panel area for one feature; the panel fills it.
export function addPanel(title) {
  const card = document.createElement('section');
  card.className = 'card';
  const heading = document.createElement('h2');
  heading.textContent = title;
  card.append(heading);
  $('panels').append(card);
  return card;
}

function setUpCallForm() {
  const select = $('call-name');
  for (const command of commands) select.add(new Option(command.name, command.name));
  const showExample = () => {
    const command = commands.find((entry) => entry.name === select.value);
    $('call-args').value = JSON.stringify(command.args, null, 2);
    $('call-runs').textContent = `runs on: ${command.runs}`;
  };
  select.addEventListener('change', showExample);
  showExample();
  $('call-form').addEventListener('submit', (event) => {
    event.preventDefault();
    let args;
    try {
      args = JSON.parse($('call-args').value || '{}');
    } catch (error) {
      prepend($('answers'), 'error', String(error), 'arguments are not JSON');
      return;
    }
    invoke(select.value, args).catch(() => {});
  });
  $('clear-hooks').addEventListener('click', () => $('hook-log').replaceChildren());
}

$('origin').textContent = location.origin;
const bridge = $('bridge-state');
if (window.quillory && typeof window.quillory.invoke === 'function') {
  bridge.textContent = 'bridge ready';
} else {
  bridge.textContent = 'no bridge: open this page in Quillory';
  bridge.classList.add('missing');
}
setUpCallForm();

// Tell the console's own server once the whole console is on screen (the run command waits for it to
// take its screenshot); other servers ignore it. Every panel script has added its card, and after two
// animation frames what they added has been painted.
window.addEventListener('load', async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const panels = document.querySelectorAll('script[src^="panels/"]').length;
  while ($('panels').children.length < panels) await frame();
  await frame();
  await frame();
  fetch('/report', { method: 'POST', body: JSON.stringify({ event: 'console-ready' }) }).catch(() => {});
});

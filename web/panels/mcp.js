// MCP panel: runs the assistant bridge's server with a tool list edited here, and answers each tool
// call that an outside client makes, by hand or automatically.
import { addPanel, invoke, onHook } from '../console.js';

// The server gives up on a call after this long; a later answer is ignored, so the row says so.
const replyWaitMs = 60_000;
// Answered rows kept on screen; waiting ones always stay.
const keptAnswered = 30;

const defaultTools = [
  {
    name: 'get_state',
    title: 'Read a bench',
    description: 'Reads the state of one bench of the open file',
    inputSchema: {
      type: 'object',
      properties: { bench: { type: 'string', enum: ['design', 'photo', 'three', 'video', 'motion'] } },
      required: ['bench'],
    },
  },
  {
    name: 'echo',
    description: 'Answers with its text',
    inputSchema: { type: 'object', properties: { text: { type: 'string' } } },
  },
];

function element(tag, props = {}, ...children) {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
}

const card = addPanel('MCP server');
card.id = 'mcp-panel';
card.classList.add('wide');

const port = element('input', { id: 'mcp-port', type: 'number', min: 0, max: 65535, value: 47801 });
const start = element('button', { id: 'mcp-start', type: 'button', textContent: 'Start' });
const stop = element('button', { id: 'mcp-stop', type: 'button', className: 'quiet', textContent: 'Stop' });
const state = element('span', { id: 'mcp-state', className: 'hint', textContent: 'stopped' });
const tools = element('textarea', { id: 'mcp-tools', rows: 8, spellcheck: false, wrap: 'off' });
tools.value = JSON.stringify(defaultTools, null, 2);
const toolsNote = element('span', { id: 'mcp-tools-note', className: 'hint' });
const auto = element('input', { id: 'mcp-auto', type: 'checkbox' });
const calls = element('ol', { id: 'mcp-calls', className: 'calls' });
const noCalls = element('p', { className: 'hint', textContent: 'No tool calls yet.' });

card.append(
  element('div', { className: 'row' }, element('label', { className: 'inline' }, 'Port', port), start, stop, state),
  element('div', { className: 'split' },
    element('div', { className: 'stack' },
      element('label', {}, 'Tools (JSON array, sent by Start)', tools),
      toolsNote),
    element('div', { className: 'stack' },
      element('div', { className: 'row between' },
        element('span', { className: 'label', textContent: 'Tool calls' }),
        element('label', { className: 'inline' }, auto, 'Answer automatically')),
      noCalls,
      calls)),
);

let running = null;

function showState() {
  state.textContent = running === null ? 'stopped' : `running: http://127.0.0.1:${running}/mcp`;
  state.classList.toggle('on', running !== null);
  start.textContent = running === null ? 'Start' : 'Apply tools';
}

function readTools() {
  let list;
  try {
    list = JSON.parse(tools.value);
  } catch (error) {
    throw new Error(`the tool list is not JSON: ${error.message}`);
  }
  if (!Array.isArray(list)) throw new Error('the tool list must be a JSON array');
  return list;
}

start.addEventListener('click', async () => {
  toolsNote.classList.remove('error');
  let list;
  try {
    list = readTools();
  } catch (error) {
    toolsNote.textContent = error.message;
    toolsNote.classList.add('error');
    return;
  }
  try {
    const asked = Number(port.value);
    running = await invoke('mcp_start', { tools: list, port: asked });
    const names = list.map((tool) => tool?.name).filter((name) => typeof name === 'string');
    toolsNote.textContent = `${names.length} tools offered: ${names.join(', ') || 'none'}`;
    if (running !== asked && asked !== 0) toolsNote.textContent += ` (the server kept port ${running})`;
  } catch (error) {
    toolsNote.textContent = String(error);
    toolsNote.classList.add('error');
  }
  showState();
});

stop.addEventListener('click', async () => {
  await invoke('mcp_stop').catch(() => {});
  running = null;
  showState();
});

// One row per call; answering it (by hand or automatically) settles it exactly once.
function addCall(call) {
  const text = element('input', { className: 'call-text', type: 'text', placeholder: 'answer text' });
  const isError = element('input', { className: 'call-error', type: 'checkbox' });
  const answer = element('button', { className: 'call-answer', type: 'button', textContent: 'Answer' });
  const status = element('span', { className: 'call-status hint', textContent: 'waiting' });
  const row = element('li', { className: 'call waiting' },
    element('div', { className: 'row between' },
      element('strong', { textContent: `#${call.id} ${call.name}` }), status),
    element('code', { className: 'call-args', textContent: JSON.stringify(call.args ?? null) }),
    element('div', { className: 'row' }, text, element('label', { className: 'inline' }, isError, 'error'), answer));
  row.dataset.call = call.id;

  let settled = false;
  const settle = (label) => {
    settled = true;
    clearTimeout(expiry);
    row.classList.remove('waiting');
    status.textContent = label;
    for (const control of [text, isError, answer]) control.disabled = true;
    pruneAnswered();
  };
  const send = async (reply, flag) => {
    if (settled) return;
    settle(flag ? 'answered as an error' : 'answered');
    text.value = reply;
    isError.checked = flag;
    await invoke('mcp_reply', { id: call.id, text: reply, isError: flag }).catch(() => {});
  };
  const expiry = setTimeout(() => settle('no longer waiting: 60 seconds passed'), replyWaitMs);
  answer.addEventListener('click', () => send(text.value, isError.checked));
  text.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') send(text.value, isError.checked);
  });
  row.answerAutomatically = () => send(JSON.stringify({ tool: call.name, args: call.args ?? null }), false);

  noCalls.hidden = true;
  calls.prepend(row);
  if (auto.checked) row.answerAutomatically();
}

function pruneAnswered() {
  const answered = [...calls.querySelectorAll('li.call:not(.waiting)')];
  for (const row of answered.slice(keptAnswered)) row.remove();
}

auto.addEventListener('change', () => {
  if (!auto.checked) return;
  for (const row of calls.querySelectorAll('li.call.waiting')) row.answerAutomatically();
});

onHook('quilloryMcp', (message) => {
  if (message && message.t === 'call') addCall(message);
});

showState();

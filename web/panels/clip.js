// Clipping panel: one job at a time, step by step as the front end drives it. Choose or upload a
// video, "prepare" it, tick moments, "finish" them, preview a clip's media file and export the clips.
// The steps are exported too, so a page that embeds the console can run them in order.
import { addPanel, invoke, onHook } from '../console.js';
import { readChunkSize as chunkSize } from '../contract.js'; // what one clip_read answers at most
import { mediaAddress } from '../media_address.js';

const runs = new Map(); // run id -> { messages, onMessage, finish }
let runCount = 0;

onHook('quilloryClip', (payload) => {
  const run = runs.get(payload.run);
  if (!run) return;
  if (payload.done) {
    runs.delete(payload.run);
    run.finish(run.messages);
    return;
  }
  let message;
  try {
    message = JSON.parse(payload.line);
  } catch {
    message = { t: 'unreadable', line: payload.line };
  }
  run.messages.push(message);
  run.onMessage(message);
});

// Starts one engine step; resolves with every message it printed once its "done" has arrived.
export function runEngine(words, { input = null, onMessage = show } = {}) {
  const run = `run-${Date.now().toString(36)}-${++runCount}`;
  return new Promise((resolve, reject) => {
    runs.set(run, { messages: [], onMessage, finish: resolve });
    invoke('clip_run', { run, args: words, input }).catch((error) => {
      runs.delete(run);
      reject(error);
    });
    state.run = run;
  }).finally(() => {
    if (state.run === run) state.run = null;
  });
}

// Stops the step that is running, if any.
export function stop() {
  if (state.run) return invoke('clip_stop', { run: state.run });
  return Promise.resolve(null);
}

export const check = () => runEngine(['check']);

export async function pickVideo() {
  const answer = await invoke('clip_pick');
  if (answer) setSource({ words: ['--pick', answer.id], label: 'a video on disk' });
  return answer;
}

// Sends a video held by the page into a new job's folder, chunk after chunk.
export async function uploadVideo(blob, onProgress = () => {}) {
  const job = newJob();
  for (let offset = 0; offset === 0 || offset < blob.size; offset += chunkSize) {
    const bytes = new Uint8Array(await blob.slice(offset, offset + chunkSize).arrayBuffer());
    await invoke('clip_put', { job, data: toBase64(bytes), first: offset === 0 });
    onProgress(Math.min(offset + chunkSize, blob.size), blob.size);
  }
  setSource({ words: ['--sent'], label: blob.name || 'an uploaded video', job });
  return job;
}

// Runs "prepare" on the chosen source; resolves with the engine's messages.
export async function prepare({ kind = 'talking', length = 'auto' } = {}) {
  if (!state.source) throw new Error('choose or upload a video first');
  const job = state.source.job || newJob();
  state.job = job;
  state.moments = [];
  state.clips = [];
  render();
  const words = ['prepare', job, ...state.source.words, '--kind', kind, '--length', length];
  return runEngine(words);
}

export async function finish(picks, { format = '9:16' } = {}) {
  state.clips = [];
  return runEngine(['finish', state.job, '--picks', '-', '--format', format], { input: JSON.stringify(picks) });
}

// Reads a file of the job folder back in chunks; a short chunk is the last one.
export async function readFile(file, type = 'video/mp4') {
  const parts = [];
  for (let offset = 0; ; offset += chunkSize) {
    const text = await invoke('clip_read', { job: state.job, file, offset });
    const bytes = fromBase64(text);
    if (bytes.length) parts.push(bytes);
    if (bytes.length < chunkSize) break;
  }
  return { blob: new Blob(parts, { type }), chunks: parts.length };
}

// Cuts a clip's media file, reads it back and plays it in the preview; resolves once it can play.
export async function preview(clipId) {
  const messages = await runEngine(['media', state.job, clipId]);
  const file = messages.find((message) => message.t === 'file');
  if (!file) throw new Error(errorOf(messages) || 'no media file');
  const { blob, chunks } = await readFile(file.file);
  const duration = await showInPlayer(blob);
  return { file, chunks, blob, duration };
}

async function showInPlayer(blob) {
  if (player.src.startsWith('blob:')) URL.revokeObjectURL(player.src);
  const address = await mediaAddress(blob);
  const ready = new Promise((resolve, reject) => {
    player.onloadedmetadata = () => resolve(player.duration);
    player.onerror = () => reject(new Error(`the clip could not be played: ${player.error?.message || player.error?.code}`));
  });
  player.src = address;
  player.hidden = false;
  return ready;
}

export function exportClips(ids, { out = 'auto', captions = 'bold' } = {}) {
  return runEngine(['export', state.job, ...ids, '--out', out, '--captions', captions]);
}

export const reveal = (path) => invoke('clip_reveal', { path });

export const errorOf = (messages) => messages.find((message) => message.t === 'error')?.message;

// Page state and the panel ----------------------------------------------------------------------

const state = { source: null, job: null, run: null, moments: [], clips: [], saved: [] };

function newJob() {
  return `job-${Date.now().toString(36)}-${Math.floor(Math.random() * 1e6).toString(36)}`;
}

function setSource(source) {
  state.source = source;
  render();
}

function toBase64(bytes) {
  if (bytes.toBase64) return bytes.toBase64();
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function fromBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const element = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
};
const button = (label, onClick, className = '') =>
  element('button', { type: 'button', textContent: label, className, onclick: () => onClick().catch(fail) });
const seconds = (value) => `${Number(value).toFixed(1)} s`;

const card = addPanel('Clipping');
card.classList.add('wide', 'clip');
const status = element('p', { className: 'hint', textContent: 'Choose a video to begin.' });
const progress = element('progress', { max: 100, value: 0 });
const upload = element('input', { type: 'file', accept: 'video/*' });
upload.hidden = true;
upload.onchange = () => upload.files[0] && uploadVideo(upload.files[0], showUpload).catch(fail);
const moments = element('ol', { className: 'choices' });
const clips = element('ol', { className: 'choices' });
const saved = element('ol', { className: 'choices' });
const player = element('video', { controls: true, muted: true, hidden: true, className: 'preview' });
const format = element('select', {}, ...['9:16', '1:1', '16:9'].map((value) => new Option(value, value)));
const captions = element('select', {}, ...['bold', 'clean', 'karaoke', 'off'].map((value) => new Option(value, value)));
const out = element('select', {}, ...['auto', 'canvas'].map((value) => new Option(value, value)));

card.append(
  element(
    'div',
    { className: 'row wrap' },
    button('Check', check, 'quiet'),
    button('Choose video…', pickVideo),
    button('Upload…', async () => upload.click(), 'quiet'),
    button('Prepare', () => prepare()),
    button('Stop', stop, 'quiet'),
    upload,
  ),
  status,
  progress,
  element('h3', { textContent: 'Moments' }),
  moments,
  element(
    'div',
    { className: 'row wrap' },
    element('label', { className: 'inline' }, 'Format', format),
    button('Finish ticked', () => finish(tickedMoments(), { format: format.value })),
  ),
  element('h3', { textContent: 'Clips' }),
  clips,
  player,
  element(
    'div',
    { className: 'row wrap' },
    element('label', { className: 'inline' }, 'To', out),
    element('label', { className: 'inline' }, 'Captions', captions),
    button('Export all', () => exportClips(state.clips.map((clip) => clip.id), { out: out.value, captions: captions.value })),
  ),
  element('h3', { textContent: 'Saved' }),
  saved,
);

function tickedMoments() {
  const ticked = [...moments.querySelectorAll('input:checked')].map((box) => box.value);
  return state.moments.filter((moment) => ticked.includes(moment.id));
}

function showUpload(sent, total) {
  progress.value = (100 * sent) / total;
  status.textContent = `Uploading: ${Math.round(sent / 1048576)} of ${Math.round(total / 1048576)} MB`;
}

function fail(error) {
  status.textContent = String(error.message || error);
  status.classList.add('error');
}

// What one engine message changes on the panel.
function show(message) {
  status.classList.remove('error');
  switch (message.t) {
    case 'check':
      status.textContent = message.missing.length ? `Missing: ${message.missing.join(', ')}` : 'Everything is in place.';
      break;
    case 'step':
      status.textContent = message.note || `${message.k}: ${message.s}`;
      if (message.s === 'on') progress.value = 0;
      break;
    case 'pct':
      progress.value = message.v;
      status.textContent = message.k === 'export' ? `Exporting ${message.n} of ${message.of}` : `${message.k}: ${message.v} %`;
      break;
    case 'source':
      status.textContent = `${message.name}, ${seconds(message.dur)}`;
      break;
    case 'moments':
      state.moments = message.list;
      status.textContent = `${message.list.length} moments; ${message.want} suggested`;
      break;
    case 'clip':
      state.clips.push(message.clip);
      break;
    case 'saved':
      state.saved.push(message);
      status.textContent = `Saved ${message.name}`;
      break;
    case 'done':
      progress.value = 100;
      break;
    case 'error':
      fail(message.message);
      break;
  }
  render();
}

function render() {
  moments.replaceChildren(
    ...state.moments.map((moment, index) =>
      element(
        'li',
        {},
        element(
          'label',
          { className: 'inline' },
          element('input', { type: 'checkbox', value: moment.id, checked: index === 0 }),
          `${moment.title} · ${seconds(moment.start)}–${seconds(moment.end)} · ${moment.score}`,
        ),
      ),
    ),
  );
  clips.replaceChildren(
    ...state.clips.map((clip) =>
      element('li', { className: 'row' }, `${clip.title} (${clip.format})`, button('Preview', () => preview(clip.id), 'quiet')),
    ),
  );
  saved.replaceChildren(
    ...state.saved.map((entry) =>
      element('li', { className: 'row' }, entry.name, entry.file ? '' : button('Show', () => reveal(entry.path), 'quiet')),
    ),
  );
}

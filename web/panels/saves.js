// Save places panel: pick a target in the save dialog, then write text or a local file to it in chunks
// of a chosen size, as an explicit or an automatic save, and see what each chunk answered.
import { addPanel, invoke, note } from '../console.js';
import { writeInChunks } from '../save_chunks.js';

const card = addPanel('Save places');
card.insertAdjacentHTML('beforeend', `
  <div class="row">
    <label class="grow">Suggested name <input id="saves-name" value="notes.txt" spellcheck="false"></label>
    <button type="button" id="saves-pick">Pick target…</button>
  </div>
  <p class="hint one-line" id="saves-target">No target yet.</p>
  <label>Text to save <textarea id="saves-text" rows="2" spellcheck="false">Hello from the Quillory console.</textarea></label>
  <div class="row">
    <label class="grow">…or a local file <input type="file" id="saves-file"></label>
    <label>Chunk size (bytes) <input type="number" id="saves-chunk" value="65536" min="1" step="1"></label>
  </div>
  <div class="row">
    <button type="button" id="saves-write" disabled>Save</button>
    <button type="button" class="quiet" id="saves-auto" disabled>Automatic save</button>
  </div>
  <ol class="log short" id="saves-log"></ol>`);

const $ = (id) => card.querySelector(`#${id}`);
let target = null;

const log = (line, className) => note($('saves-log'), line, className);

$('saves-pick').addEventListener('click', async () => {
  try {
    const picked = await invoke('save_pick', { name: $('saves-name').value });
    if (!picked) {
      log('dialog cancelled');
      return;
    }
    target = picked;
    $('saves-target').textContent = `Target: ${picked.name} (id ${picked.id})`;
    $('saves-write').disabled = $('saves-auto').disabled = false;
  } catch (error) {
    log(`pick failed: ${error}`, 'error');
  }
});

async function chosenBytes() {
  const file = $('saves-file').files[0];
  if (file) return { bytes: new Uint8Array(await file.arrayBuffer()), what: file.name };
  return { bytes: new TextEncoder().encode($('saves-text').value), what: 'the text' };
}

async function save(auto) {
  const chunkSize = Number($('saves-chunk').value);
  if (!Number.isInteger(chunkSize) || chunkSize < 1) {
    log('the chunk size must be a whole number of bytes, at least 1', 'error');
    return;
  }
  const { bytes, what } = await chosenBytes();
  const kind = auto ? 'automatic save' : 'save';
  const failed = await writeInChunks(invoke, { id: target.id, bytes, chunkSize, auto }, (index, count, error) =>
    log(`${kind}, chunk ${index + 1} of ${count}: ${error ?? 'written'}`, error ? 'error' : 'ok'));
  if (!failed) log(`${kind} done: ${bytes.length} bytes of ${what} in ${target.name}`, 'ok');
}

$('saves-write').addEventListener('click', () => save(false));
$('saves-auto').addEventListener('click', () => save(true));

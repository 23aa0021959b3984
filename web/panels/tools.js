// Tool kit panel: the kit's state, a download with its progress bar, stop and remove.
import { addPanel, invoke, note, onHook } from '../console.js';

const card = addPanel('Tool kit');
card.insertAdjacentHTML('beforeend', `
  <p class="hint" id="tools-state">State not asked yet.</p>
  <progress id="tools-progress" max="1" value="0"></progress>
  <p class="hint" id="tools-got">&nbsp;</p>
  <div class="row">
    <button type="button" class="quiet" id="tools-refresh">State</button>
    <button type="button" id="tools-get">Get</button>
    <button type="button" class="quiet" id="tools-stop">Stop</button>
    <button type="button" class="quiet" id="tools-remove">Remove</button>
  </div>
  <ol class="log short" id="tools-log"></ol>`);

const $ = (id) => card.querySelector(`#${id}`);
const megabytes = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

const log = (line, className) => note($('tools-log'), line, className);

function showStatus(status) {
  const kit = status.have ? 'installed' : 'not installed';
  const busy = status.busy ? ', downloading' : '';
  $('tools-state').textContent = `Kit ${kit}${busy}. Pack ${megabytes(status.size)}, needs ${megabytes(status.room)} free.`;
  $('tools-progress').max = status.size;
}

function op(name) {
  return invoke('tool_do', { op: name }).then(showStatus, (error) => log(`${name}: ${error}`, 'error'));
}

for (const name of ['refresh', 'get', 'stop', 'remove']) {
  $(`tools-${name}`).addEventListener('click', () => op(name === 'refresh' ? 'state' : name));
}

onHook('quilloryTool', (report) => {
  if ('got' in report) {
    $('tools-progress').max = report.size;
    $('tools-progress').value = report.got;
    $('tools-got').textContent = `${megabytes(report.got)} of ${megabytes(report.size)}`;
    return;
  }
  if (report.error === null) log('download finished: kit installed', 'ok');
  else if (report.error === '') log('download stopped');
  else log(`download failed: ${report.error}`, 'error');
  op('state');
});

op('state');

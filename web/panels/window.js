// Window panel: the title bar above drags the window and a double click maximises it, as the
// front end's own title-bar areas do.
import { addPanel, invoke } from '../console.js';

const titlebar = document.getElementById('titlebar');
titlebar.addEventListener('mousedown', (event) => {
  if (event.button === 0 && event.detail === 1) invoke('plugin:window|start_dragging').catch(() => {});
});
titlebar.addEventListener('dblclick', () => invoke('plugin:window|toggle_maximize').catch(() => {}));

const card = addPanel('Window');
const note = document.createElement('p');
note.className = 'hint';
note.textContent = 'Drag the bar at the top to move the window; double-click it to maximise or restore.';
const button = document.createElement('button');
button.type = 'button';
button.textContent = 'Toggle maximise';
button.addEventListener('click', () => invoke('plugin:window|toggle_maximize').catch(() => {}));
card.append(note, button);

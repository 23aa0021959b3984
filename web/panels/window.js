// Window panel: pressing the title bar above moves the window, as the front end's own title-bar areas
// do, and a button maximises or restores it.
import { addPanel, invoke } from '../console.js';

const titlebar = document.getElementById('titlebar');
titlebar.addEventListener('mousedown', (event) => {
  if (event.button === 0) invoke('plugin:window|start_dragging').catch(() => {});
});

const card = addPanel('Window');
const note = document.createElement('p');
note.className = 'hint';
note.textContent = 'Drag the bar at the top to move the window.';
const button = document.createElement('button');
button.type = 'button';
button.textContent = 'Toggle maximise';
button.addEventListener('click', () => invoke('plugin:window|toggle_maximize').catch(() => {}));
card.append(note, button);

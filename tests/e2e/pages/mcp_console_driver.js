// Added to the console's page by the MCP tests: whenever the page changes or scrolls,
// reports where its controls are on screen and what each tool call row says, so that the test can
// click and type where a person would.
const panel = document.getElementById('mcp-panel');
// Start with the panel at the top of the window, as a person would scroll to it before using it.
panel.scrollIntoView({ block: 'start' });

function place(node) {
  const box = node.getBoundingClientRect();
  return {
    x: Math.round(box.left + box.width / 2),
    y: Math.round(box.top + box.height / 2),
    shown: box.width > 0 && box.top >= 0 && box.bottom <= innerHeight,
    value: node.type === 'checkbox' ? node.checked : node.value,
    disabled: Boolean(node.disabled),
  };
}

function describe() {
  const controls = {};
  for (const node of panel.querySelectorAll('[id]')) controls[node.id] = place(node);
  const calls = [...panel.querySelectorAll('li.call')].map((row) => ({
    id: Number(row.dataset.call),
    args: JSON.parse(row.querySelector('.call-args').textContent),
    status: row.querySelector('.call-status').textContent,
    text: place(row.querySelector('.call-text')),
    error: place(row.querySelector('.call-error')),
    answer: place(row.querySelector('.call-answer')),
  }));
  return {
    console: {
      controls,
      calls,
      state: document.getElementById('mcp-state').textContent,
      note: document.getElementById('mcp-tools-note').textContent,
    },
  };
}

let queued = false;
function send() {
  if (queued) return;
  queued = true;
  setTimeout(() => {
    queued = false;
    fetch('/report', { method: 'POST', body: JSON.stringify(describe()) });
  }, 50);
}

// The whole page: a new line in another card moves the panel too.
new MutationObserver(send).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
// Capturing, so a scroll of any inner element counts too, not only the window's.
document.addEventListener('scroll', send, true);
addEventListener('resize', send);
panel.addEventListener('change', send);
panel.addEventListener('input', send);
send();

// Added to the console's page by the MCP tests: whenever the page changes or scrolls,
// reports where its controls are on screen and what each tool call row says, so that the test can
// click and type where a person would.
import { place, reportPanel } from '/e2e/panel_report.js';

const panel = document.getElementById('mcp-panel');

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

reportPanel(panel, describe);

// Added to the console's page by the tool kit test: whenever the Tool kit panel changes, reports where
// its buttons are, what its progress bar and texts show, so the test can click where a person would.
const panel = document.getElementById('tools-state').closest('.card');

function describe() {
  const buttons = {};
  for (const button of panel.querySelectorAll('button')) {
    const box = button.getBoundingClientRect();
    buttons[button.id] = { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }
  const bar = panel.querySelector('progress');
  return {
    toolKit: {
      buttons,
      bar: { value: bar.value, max: bar.max },
      state: document.getElementById('tools-state').textContent,
      got: document.getElementById('tools-got').textContent,
      log: [...panel.querySelectorAll('.log li')].map((item) => item.textContent),
    },
  };
}

const send = () => fetch('/report', { method: 'POST', body: JSON.stringify(describe()) });
new MutationObserver(send).observe(panel, { subtree: true, childList: true, characterData: true, attributes: true });
send();

// Shared by the console drivers: brings a panel to the top of the window, as a person would scroll to
// it before using it, and posts describe()'s view to /report whenever the page changes, scrolls or is
// resized, so that a test clicks where the control is now. Each report also counts the scrolls seen so
// far: a test that turns the wheel waits for the count to move before it trusts a position.

// Where a control is on screen and what it holds.
export function place(node) {
  const box = node.getBoundingClientRect();
  return {
    x: Math.round(box.left + box.width / 2),
    y: Math.round(box.top + box.height / 2),
    shown: box.width > 0 && box.top >= 0 && box.bottom <= innerHeight,
    value: node.type === 'checkbox' ? node.checked : node.value,
    disabled: Boolean(node.disabled),
  };
}

export function reportPanel(panel, describe) {
  panel.scrollIntoView({ block: 'start' });
  let queued = false;
  let scrolls = 0;
  function send() {
    if (queued) return;
    queued = true;
    setTimeout(() => {
      queued = false;
      fetch('/report', { method: 'POST', body: JSON.stringify({ ...describe(), scrolls }) });
    }, 50);
  }
  // The whole page: a new line in another card moves the panel too.
  new MutationObserver(send).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  // Capturing, so a scroll of any inner element counts too, not only the window's.
  document.addEventListener('scroll', () => { scrolls += 1; send(); }, true);
  addEventListener('resize', send);
  panel.addEventListener('change', send);
  panel.addEventListener('input', send);
  send();
}

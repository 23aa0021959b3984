// Shared by the console drivers: brings a panel to the top of the window, as a person would scroll to
// it before using it, and posts describe()'s view to /report whenever the page changes, scrolls or is
// resized, so that a test clicks where the control is now. Each report also counts the scrolls seen so
// far and says whether the panel has stopped moving: a test that turns the wheel waits for the count to
// move and the panel to stand still before it trusts a position.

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
  // A smooth scroll or a growing card moves the panel frame by frame: it stands still once its place
  // has not changed for a few frames in a row.
  const stillFrames = 3;
  let lastTop = null, unmovedFrames = 0, watching = false;
  function send() {
    if (queued) return;
    queued = true;
    setTimeout(() => {
      queued = false;
      const still = unmovedFrames >= stillFrames;
      fetch('/report', { method: 'POST', body: JSON.stringify({ ...describe(), scrolls, still }) });
    }, 50);
  }
  function watch() {
    const top = panel.getBoundingClientRect().top;
    unmovedFrames = top === lastTop ? unmovedFrames + 1 : 0;
    lastTop = top;
    if (unmovedFrames < stillFrames) {
      requestAnimationFrame(watch);
      return;
    }
    watching = false;
    send();
  }
  function changed() {
    unmovedFrames = 0;
    if (!watching) {
      watching = true;
      requestAnimationFrame(watch);
    }
    send();
  }
  // The whole page: a new line in another card moves the panel too.
  new MutationObserver(changed).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  // Capturing, so a scroll of any inner element counts too, not only the window's.
  document.addEventListener('scroll', () => { scrolls += 1; changed(); }, true);
  addEventListener('resize', changed);
  panel.addEventListener('change', changed);
  panel.addEventListener('input', changed);
  changed();
}

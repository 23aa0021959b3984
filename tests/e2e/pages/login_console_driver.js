// Added to the console's page by the sign-in test: whenever the page changes or scrolls, reports where
// the Sign-in panel's Listen button is and what the panel shows, so the test can click where a person would.
const panel = document.getElementById('login-listen').closest('.card');
// Start with the panel at the top of the window, as a person would scroll to it before using it.
panel.scrollIntoView({ block: 'start' });

function describe() {
  const box = document.getElementById('login-listen').getBoundingClientRect();
  return {
    signIn: {
      listen: {
        x: Math.round(box.left + box.width / 2),
        y: Math.round(box.top + box.height / 2),
        shown: box.width > 0 && box.top >= 0 && box.bottom <= innerHeight,
      },
      port: document.getElementById('login-port').textContent,
      log: [...panel.querySelectorAll('#login-log li')].map((item) => item.textContent),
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
send();

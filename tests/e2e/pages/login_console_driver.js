// Added to the console's page by the sign-in test: whenever the page changes or scrolls, reports where
// the Sign-in panel's Listen button is and what the panel shows, so the test can click where a person would.
import { place, reportPanel } from '/e2e/panel_report.js';

const panel = document.getElementById('login-listen').closest('.card');

function describe() {
  return {
    signIn: {
      listen: place(document.getElementById('login-listen')),
      port: document.getElementById('login-port').textContent,
      log: [...panel.querySelectorAll('#login-log li')].map((item) => item.textContent),
    },
  };
}

reportPanel(panel, describe);

// Sign-in panel: start a loopback listener, build a provider's sign-in address that sends the browser
// back to it, open that address in the default browser, and show each result the listener hands over.
import { addPanel, invoke, note, onHook } from '../console.js';

// The allowed pages with the build's default hosts; a build with other hosts can edit the address.
const providers = {
  google: 'https://accounts.google.com/o/oauth2/v2/auth',
  apple: 'https://appleid.apple.com/auth/authorize',
};

const card = addPanel('Sign-in');
card.insertAdjacentHTML('beforeend', `
  <div class="row">
    <button type="button" id="login-listen">Listen</button>
    <span class="hint one-line" id="login-port">Not listening.</span>
  </div>
  <div class="row fields">
    <label>Provider
      <select id="login-provider"><option value="google">Google</option><option value="apple">Apple</option></select>
    </label>
    <label class="grow">Sign-in address <input id="login-url" spellcheck="false"></label>
  </div>
  <div class="row">
    <button type="button" class="quiet" id="login-open">Open in browser</button>
  </div>
  <ol class="log short" id="login-log"></ol>`);

const $ = (id) => card.querySelector(`#${id}`);
let port = null;

const log = (line, className) => note($('login-log'), line, className);

function buildAddress() {
  const address = new URL(providers[$('login-provider').value]);
  if (port !== null) address.searchParams.set('redirect_uri', `http://127.0.0.1:${port}/login`);
  $('login-url').value = address.href;
}

$('login-listen').addEventListener('click', async () => {
  try {
    port = await invoke('login_listen');
    $('login-port').textContent = `Listening on 127.0.0.1:${port} for 10 minutes.`;
    buildAddress();
  } catch (error) {
    log(`listen failed: ${error}`, 'error');
  }
});
$('login-provider').addEventListener('change', buildAddress);
$('login-open').addEventListener('click', () =>
  invoke('login_open', { url: $('login-url').value }).then(
    () => log('opened in the browser'),
    (error) => log(`open failed: ${error}`, 'error'),
  ));

// A ticket is a credential: show that one came, not the whole of it.
onHook('quilloryLogin', (result) => {
  if (result && typeof result.ticket === 'string') {
    log(`signed in: ticket ${result.ticket.slice(0, 6)}… (${result.ticket.length} characters)`, 'ok');
  } else if (result && typeof result.failed === 'string') {
    log(`not signed in: ${result.failed}`, 'error');
  } else {
    log(`unexpected result: ${JSON.stringify(result)}`, 'error');
  }
  port = null;
  $('login-port').textContent = 'Not listening (the listener closed).';
});
buildAddress();

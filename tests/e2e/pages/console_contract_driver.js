// Added to the console's page by the bridge test: reports every name the call form offers with what it
// runs on and its example arguments, and the hook functions the page defines.
const select = document.getElementById('call-name');
const offered = {};
for (const option of select.options) {
  select.value = option.value;
  select.dispatchEvent(new Event('change'));
  offered[option.value] = {
    runs: document.getElementById('call-runs').textContent,
    args: JSON.parse(document.getElementById('call-args').value),
  };
}
const hooks = Object.keys(window).filter((key) => key.startsWith('quillory') && typeof window[key] === 'function');
fetch('/report', {
  method: 'POST',
  body: JSON.stringify({ page: 'console', names: [...select.options].map((option) => option.value), offered, hooks }),
});

// Sends one result of a test page back to the test, through the page server.
window.report = (value) =>
  fetch('/report', { method: 'POST', body: JSON.stringify(value) });
window.outcome = async (promise) => {
  try {
    return { answer: await promise };
  } catch (error) {
    return { error };
  }
};
// Waits until the test opens the gate of that name.
window.passGate = async (name) => {
  while ((await (await fetch(`/gate/${name}`)).text()) !== 'open') {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
};

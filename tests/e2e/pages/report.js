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
// A request the web view drops (as it does while a navigation turns into a download) counts as shut.
window.passGate = async (name) => {
  const state = () => fetch(`/gate/${name}`).then((response) => response.text()).catch(() => 'shut');
  while ((await state()) !== 'open') {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
};

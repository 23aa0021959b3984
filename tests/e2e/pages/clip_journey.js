// Runs the console's Clipping panel through one journey, as the front end would, and reports each
// step to the test. The test chooses the journey before the page loads (window.clipJourney).
import { invoke, onHook } from '/console.js';
import * as clip from '/panels/clip.js';

const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
const kinds = (messages) => messages.map((message) => message.t);
const panelList = (index) => document.querySelectorAll('.clip .choices')[index].children.length;

async function upload(name) {
  const blob = await (await fetch(`/${name}`)).blob();
  return clip.uploadVideo(blob);
}

async function prepareReport(name) {
  const messages = await clip.prepare();
  const moments = messages.find((message) => message.t === 'moments');
  await report({
    step: name,
    kinds: kinds(messages),
    pct: messages.filter((message) => message.t === 'pct').map((message) => message.v),
    moments: moments ? moments.list : [],
    shown: panelList(0),
  });
  return moments ? moments.list : [];
}

const journeys = {
  async whole() {
    await report({ step: 'check', messages: await clip.check() });
    await report({ step: 'pick', answer: await clip.pickVideo() });
    const [first] = await prepareReport('prepare');
    const finished = await clip.finish([first]);
    await report({ step: 'finish', kinds: kinds(finished), shown: panelList(1) });
    const { file, chunks, blob, duration } = await clip.preview(first.id);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
    const address = document.querySelector('.clip video.preview').src.split(':')[0];
    await report({ step: 'media', file, chunks, size: blob.size, sha256: digest.toHex(), duration, address });
    const exported = await clip.exportClips([first.id], { out: 'auto', captions: 'bold' });
    await report({ step: 'export', kinds: kinds(exported), saved: exported.filter((m) => m.t === 'saved') });
    await report({ step: 'upload', job: await upload('talk.mp4') });
    await prepareReport('prepare-sent');
    const logged = [...document.querySelectorAll('#hook-log li')].filter((item) => item.textContent.includes('"run"'));
    await report({ step: 'log', lines: logged.length });
  },

  async stop() {
    await upload('talk.mp4');
    let stopping = null;
    onHook('quilloryClip', (payload) => {
      if (payload.line && !stopping) stopping = clip.stop();
    });
    const messages = await clip.prepare();
    await stopping;
    await report({ step: 'stopped', kinds: kinds(messages) });
  },

  // A tool kit download is under way and a long export still encoding when the test closes the window.
  async close() {
    await report({ step: 'downloading', answer: await invoke('tool_do', { op: 'get' }) });
    await upload('long.mp4');
    const [first] = (await clip.prepare()).find((message) => message.t === 'moments').list;
    await clip.finish([first]);
    let running = false;
    onHook('quilloryClip', (payload) => {
      if (!running && payload.line && payload.line.includes('"export"')) {
        running = true;
        report({ step: 'running' });
      }
    });
    await report({ step: 'ended', kinds: kinds(await clip.exportClips([first.id])) });
  },
};

journeys[window.clipJourney]().catch((error) => report({ step: 'failed', error: String(error.message || error) }));

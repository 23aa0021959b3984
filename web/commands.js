// Every name the page may call, with example arguments to start from. The names, where each runs and
// the argument keys come from the program's own table (contract.js, made by the build); only the
// examples are the console's.
import { commands as table, windowOperations } from './contract.js';

// What an argument of each type starts as, unless an example below says better.
const empty = { text: '', boolean: false, unsigned64: 0, unsigned16: 0, jsonArray: [], textList: [], optionalText: null };

const examples = {
  clip_put: { job: 'demo-job', first: true },
  clip_read: { job: 'demo-job', file: 'clips.json' },
  clip_run: { run: 'run-1', args: ['prepare', 'demo-job'] },
  clip_stop: { run: 'run-1' },
  save_pick: { name: 'untitled.quillory' },
  save_write: { first: true, last: true },
  tool_do: { op: 'state' },
};

function exampleArgs(command) {
  const given = examples[command.name] || {};
  return Object.fromEntries(command.args.map(({ key, type }) => [key, key in given ? given[key] : empty[type]]));
}

export const commands = [
  ...table.map((command) => ({ name: command.name, runs: command.runs, args: exampleArgs(command) })),
  ...windowOperations.map((name) => ({ name, runs: 'window', args: {} })),
];

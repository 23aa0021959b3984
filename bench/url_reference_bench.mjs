// The URL parser against the reference implementation of the URL Standard (whatwg-url with tr46, from
// tests/url/reference) on the same 130,000 generated hosts: 100,000 IDNA-heavy, 30,000 in scripts new
// since Unicode 14. Prints hosts per second for both and the ratio; above 1 means faster.
// Usage: node bench/url_reference_bench.mjs build/bench/bench/url_host_bench [ROUNDS]

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { generateHosts, referenceHostname } from '../tests/url/reference/hosts.mjs';

const [tool, roundsText = '5'] = process.argv.slice(2);
if (!tool) {
  console.error('usage: node bench/url_reference_bench.mjs URL_HOST_BENCH [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText);
const hosts = generateHosts({ idnaHeavy: 100000, newScripts: 30000 });

let best = 0;
let parsed = 0;
for (let round = 0; round < rounds; ++round) {
  parsed = 0;
  const start = process.hrtime.bigint();
  for (const host of hosts) if (referenceHostname(host) !== 'failure') ++parsed;
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  best = Math.max(best, hosts.length / seconds);
}

const folder = mkdtempSync(join(tmpdir(), 'quillory-url-bench-'));
try {
  writeFileSync(join(folder, 'hosts.txt'), hosts.join('\n') + '\n');
  const [ours, oursParsed] = execFileSync(tool, [join(folder, 'hosts.txt'), String(rounds)]).toString().trim().split(' ');
  console.log(`hosts: ${hosts.length}, parsed by the reference ${parsed}, by ours ${oursParsed}`);
  console.log(`reference (whatwg-url): ${Math.round(best)} hosts/s`);
  console.log(`ours: ${ours} hosts/s`);
  console.log(`ratio: ${(Number(ours) / best).toFixed(2)}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}

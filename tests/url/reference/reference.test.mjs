// Generated hosts, IDNA-heavy and in scripts new since Unicode 14, parse as the reference URL
// implementation (whatwg-url with tr46, both at Unicode 18) parses them.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

import { generateHosts, referenceHostname } from './hosts.mjs';

const tool = process.env.QUILLORY_URL_HOSTS;

test('generated hosts parse as the reference parses them', () => {
  assert.ok(tool, 'QUILLORY_URL_HOSTS names the url_hosts program');
  const hosts = generateHosts({ idnaHeavy: 20000, newScripts: 10000 });
  const ours = execFileSync(tool, { input: hosts.join('\n') + '\n', maxBuffer: 1 << 28 })
    .toString('utf8')
    .split('\n');
  const differences = [];
  let failures = 0;
  hosts.forEach((host, i) => {
    const expected = referenceHostname(host);
    if (expected === 'failure') ++failures;
    if (ours[i] !== expected) differences.push(`${JSON.stringify(host)}: ours ${JSON.stringify(ours[i])}, reference ${JSON.stringify(expected)}`);
  });
  console.log(`url reference: ${hosts.length - differences.length} of ${hosts.length} hosts alike (${failures} refused by the reference)`);
  assert.ok(failures > 1000 && failures < hosts.length - 1000, 'the hosts hold both valid and refused ones');
  assert.deepEqual(differences.slice(0, 20), [], `${differences.length} hosts differ`);
});

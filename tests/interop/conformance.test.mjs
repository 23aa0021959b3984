// The official MCP conformance suite against the bridge, serving the suite's fixture tools with the
// answers it expects, under the requirement sets of revisions 2025-11-25 and 2026-07-28. Scenarios
// and checks that need what this server does not offer are listed in the baseline; the suite fails on
// any other failure and on a baseline entry that starts to pass.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { here, startHost } from './host.mjs';

const run = promisify(execFile);
let host;
let results;

before(async () => {
  host = await startHost(join(here, 'conformance-tools.json'), join(here, 'conformance-answers.json'));
  results = await mkdtemp(join(tmpdir(), 'quillory-conformance-'));
});

after(async () => {
  assert.equal(await host.stop(), 0);
  await rm(results, { recursive: true, force: true });
});

async function conformance(...args) {
  const program = join(here, 'node_modules', '@modelcontextprotocol', 'conformance', 'dist', 'index.js');
  try {
    const { stdout } = await run(process.execPath, [program, 'server', '--url', host.url, '-o', results, ...args], {
      timeout: 240_000,
      maxBuffer: 64 * 1024 * 1024,
    });
    return stdout;
  } catch (failure) {
    assert.fail(`conformance ${args.join(' ')} failed:\n${failure.stdout}\n${failure.stderr}`);
  }
}

const required = {
  '2025-11-25': ['server-initialize', 'ping', 'tools-list', 'tools-call-simple-text', 'tools-call-error',
    'dns-rebinding-protection'],
  '2026-07-28': ['tools-list', 'tools-call-simple-text', 'tools-call-error', 'dns-rebinding-protection',
    'http-header-validation'],
};

for (const [revision, scenarios] of Object.entries(required)) {
  test(`revision ${revision} is met apart from what this server has no part for`, async () => {
    const summary = await conformance('--requirements', revision, '--expected-failures',
      join(here, 'conformance-baseline.yml'));
    for (const scenario of scenarios) {
      assert.match(summary, new RegExp(`✓ ${scenario}: [1-9]\\d* passed, 0 failed`));
    }
    if (revision === '2026-07-28') {
      // Only the two baselined capability checks of its many may fail.
      assert.match(summary, /✗ server-stateless: \d+ passed, 2 failed/);
    }
  });

  test(`at ${revision} a tool schema in JSON Schema 2020-12 is listed unchanged`, async () => {
    const summary = await conformance('--scenario', 'json-schema-2020-12', '--spec-version', revision);
    assert.match(summary, /Passed: (\d+)\/\1, 0 failed/);
  });
}

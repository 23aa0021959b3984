// The official MCP clients of both lines and the MCP Inspector's command line against the bridge,
// whose headless page answers every tool call through mcp_reply.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import {
  Client as StatelessClient,
  StreamableHTTPClientTransport as StatelessTransport,
} from '@modelcontextprotocol/client';

import { here, startHost } from './host.mjs';

const run = promisify(execFile);
let host;
let home;

before(async () => {
  host = await startHost(join(here, 'tools.json'), join(here, 'answers.json'));
  home = await mkdtemp(join(tmpdir(), 'quillory-inspector-'));
});

after(async () => {
  assert.equal(await host.stop(), 0);
  await rm(home, { recursive: true, force: true });
});

test('the SDK client connects, lists the tools and calls one that the page answers', async () => {
  const client = new Client({ name: 'quillory-interop', version: '1.0.0' });
  // Its initialize has id 0, later requests carry mcp-protocol-version, and it opens a GET that gets 405.
  await client.connect(new StreamableHTTPClientTransport(new URL(host.url)));
  try {
    const server = client.getServerVersion();
    assert.equal(server.name, 'quillory');
    assert.equal(server.version, '0.7.0');
    assert.match(client.getInstructions(), /^Controls the open Quillory window/);
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: true } });

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), ['get_state', 'echo']);
    assert.match(tools[0].icons[0].src, /^data:image\/png;base64,iVBORw0KGgo/);

    const state = await client.callTool({ name: 'get_state', arguments: { bench: 'design' } });
    assert.deepEqual(state, { content: [{ type: 'text', text: '{"bench":"design","layers":3}' }], isError: false });

    const echoed = await client.callTool({ name: 'echo', arguments: { text: 'hello "page"' } });
    assert.equal(echoed.content[0].text, 'echo {"text":"hello \\"page\\""}');

    await client.ping();
  } finally {
    await client.close();
  }
});

test('the SDK client reports an unknown tool as the server words it', async () => {
  const client = new Client({ name: 'quillory-interop', version: '1.0.0' });
  await client.connect(new StreamableHTTPClientTransport(new URL(host.url)));
  try {
    await assert.rejects(client.callTool({ name: 'missing', arguments: {} }), /Unknown tool: missing/);
  } finally {
    await client.close();
  }
});

// The 2026 line's client, with the methods of every request it posts.
function statelessClient(mode) {
  const methods = [];
  const recording = async (url, init) => {
    if (init?.method === 'POST') methods.push(JSON.parse(init.body).method);
    return fetch(url, init);
  };
  const client = new StatelessClient({ name: 'quillory-interop', version: '1.0.0' }, { versionNegotiation: { mode } });
  const transport = new StatelessTransport(new URL(host.url), { fetch: recording });
  return { client, transport, methods };
}

for (const mode of [{ pin: '2026-07-28' }, 'auto']) {
  test(`the 2026 client in mode ${JSON.stringify(mode)} speaks 2026-07-28 without a handshake`, async () => {
    const { client, transport, methods } = statelessClient(mode);
    await client.connect(transport);
    try {
      assert.equal(client.getNegotiatedProtocolVersion(), '2026-07-28');
      const server = client.getServerVersion();
      assert.equal(server.name, 'quillory');
      assert.equal(server.version, '0.7.0');
      assert.match(server.icons[0].src, /^data:image\/png;base64,iVBORw0KGgo/);
      assert.match(client.getInstructions(), /^Controls the open Quillory window/);
      assert.deepEqual(client.getServerCapabilities(), { tools: {} });

      const { tools } = await client.listTools();
      assert.deepEqual(tools.map((tool) => tool.name), ['get_state', 'echo']);

      const state = await client.callTool({ name: 'get_state', arguments: { bench: 'design' } });
      assert.deepEqual(state.content, [{ type: 'text', text: '{"bench":"design","layers":3}' }]);
      assert.equal(state.isError, false);

      const echoed = await client.callTool({ name: 'echo', arguments: { text: 'hello "page"' } });
      assert.equal(echoed.content[0].text, 'echo {"text":"hello \\"page\\""}');

      await assert.rejects(client.callTool({ name: 'missing', arguments: {} }), /Unknown tool: missing/);
    } finally {
      await client.close();
    }
    assert.deepEqual(methods.filter((method) => method === 'initialize' || method === 'ping'), []);
    assert.ok(methods.includes('server/discover'), methods.join(' '));
  });
}

test('the 2026 client without negotiation still takes the handshake', async () => {
  const client = new StatelessClient({ name: 'quillory-interop', version: '1.0.0' });
  await client.connect(new StatelessTransport(new URL(host.url)));
  try {
    assert.equal(client.getNegotiatedProtocolVersion(), '2025-11-25');
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: true } });
    const echoed = await client.callTool({ name: 'echo', arguments: { text: 'legacy' } });
    assert.equal(echoed.content[0].text, 'echo {"text":"legacy"}');
  } finally {
    await client.close();
  }
});

async function inspector(...args) {
  const program = join(here, 'node_modules', '@modelcontextprotocol', 'inspector', 'clients', 'launcher', 'build', 'index.js');
  const { stdout } = await run(process.execPath, [program, '--cli', host.url, '--transport', 'http', ...args], {
    env: { ...process.env, HOME: home },
    timeout: 120_000,
  });
  return JSON.parse(stdout);
}

test('the Inspector command line lists the tools', async () => {
  const listed = await inspector('--method', 'tools/list');
  assert.deepEqual(listed.tools.map((tool) => tool.name), ['get_state', 'echo']);
});

test('the Inspector command line calls a tool', async () => {
  const called = await inspector('--method', 'tools/call', '--tool-name', 'echo', '--tool-arg', 'text=from inspector');
  assert.deepEqual(called.content, [{ type: 'text', text: 'echo {"text":"from inspector"}' }]);
  assert.equal(called.isError, false);
});

// The assistant bridge benchmark: the same run, the same machine, 32 concurrent clients and a new
// connection per request, for POST "ping" and POST "tools/list" (20 tools) against the bridge, a plain
// Node http server and the official SDK server; then the round trip of one tools/call through the
// headless page. Given a second bridge host (one built from an earlier commit, say), it runs beside the
// others as "baseline". Then the bridge's two eras against each other: tools/list under 32 clients and
// tools/call through the page, at 2025-11-25 (after the handshake, with its version header) and at
// 2026-07-28 (no handshake: the _meta envelope and its three headers); the 2026 path must be no
// slower. Prints requests per second, p50 and p99 latency, and the ratios.
//
// node mcp_bench.mjs BRIDGE_HOST_PROGRAM MCP_LOAD_PROGRAM [SECONDS] [BASELINE_HOST_PROGRAM]

import { spawn, execFile } from 'node:child_process';
import { mkdtemp, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { tools } from './tools.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const [hostProgram, loadProgram, secondsText, baselineProgram] = process.argv.slice(2);
const seconds = Number(secondsText ?? 5);
const clients = 32;
const run = promisify(execFile);

async function startServer(program, args) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', (line) => resolve(Number(line)));
    child.once('exit', (code) => reject(new Error(`${program} ended with ${code}`)));
  });
  return { port, stop: () => (child.stdin.end(), child.kill()) };
}

async function load(port, ...args) {
  const { stdout } = await run(loadProgram, [String(port), ...args], { maxBuffer: 1 << 20 });
  return JSON.parse(stdout);
}

const folder = await mkdtemp(join(tmpdir(), 'quillory-bench-'));
const toolsFile = join(folder, 'tools.json');
await writeFile(toolsFile, JSON.stringify(tools));

const quillory = await startServer(hostProgram, [toolsFile]);
// The plain server lists exactly what the bridge lists, icons included. The SDK's McpServer has no
// tool icons, so its list is the same tools without them: a smaller answer.
const listed = await fetch(`http://127.0.0.1:${quillory.port}/mcp`, {
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: '{"jsonrpc":"2.0","id":1,"method":"tools/list"}',
}).then((response) => response.json());
const listedFile = join(folder, 'listed.json');
await writeFile(listedFile, JSON.stringify(listed.result.tools));
const servers = {
  quillory,
  'node http': await startServer(process.execPath, [join(here, 'plain_server.mjs'), listedFile]),
  'sdk server': await startServer(process.execPath, [join(here, 'sdk_server.mjs')]),
};
if (baselineProgram) servers.baseline = await startServer(baselineProgram, [toolsFile]);
const messages = {
  ping: '{"jsonrpc":"2.0","id":1,"method":"ping"}',
  'tools/list': '{"jsonrpc":"2.0","id":1,"method":"tools/list"}',
};

// One request of each era: its body and header lines.
function eraRequest(era, method, params) {
  if (era === '2025-11-25') {
    return [JSON.stringify({ jsonrpc: '2.0', id: 1, method, params }), 'MCP-Protocol-Version: 2025-11-25'];
  }
  const meta = {
    'io.modelcontextprotocol/clientCapabilities': {},
    'io.modelcontextprotocol/clientInfo': { name: 'bench', version: '1.0.0' },
    'io.modelcontextprotocol/protocolVersion': '2026-07-28',
  };
  const headers = ['MCP-Protocol-Version: 2026-07-28', `Mcp-Method: ${method}`];
  if (params.name) headers.push(`Mcp-Name: ${params.name}`);
  return [JSON.stringify({ jsonrpc: '2.0', id: 1, method, params: { ...params, _meta: meta } }), ...headers];
}

async function compareEras(port) {
  const eras = ['2025-11-25', '2026-07-28'];
  const lists = Object.fromEntries(eras.map((era) => [era, { rps: 0, failed: 0 }]));
  const calls = Object.fromEntries(eras.map((era) => [era, Infinity]));
  // The test host's page looks through every script it was handed, so each call costs a little more
  // than the one before, and the other work on a shared machine comes and goes: the eras take turns
  // A B B A A B B A, and each keeps its best round, since outside load only ever adds.
  const order = [...eras, ...[...eras].reverse()];
  for (const era of [...order, ...order]) {
    await load(port, '4', '0.5', ...eraRequest(era, 'tools/list', {})); // warm up
    const list = await load(port, String(clients), String(seconds / 4), ...eraRequest(era, 'tools/list', {}));
    lists[era].rps = Math.max(lists[era].rps, list.rps);
    lists[era].failed += list.failed;
    const call = eraRequest(era, 'tools/call', { name: 'bench_tool_00', arguments: {} });
    calls[era] = Math.min(calls[era], (await load(port, 'calls', '250', ...call)).p50_us);
  }
  console.log(`The bridge's eras, ${clients} clients for tools/list, one client for tools/call through the page`);
  for (const era of eras) {
    console.log(`  ${era}  tools/list ${String(Math.round(lists[era].rps)).padStart(7)} req/s ` +
      `(${lists[era].failed} failed)  tools/call median ${(calls[era] / 1000).toFixed(3)} ms`);
  }
  const throughput = lists['2026-07-28'].rps / lists['2025-11-25'].rps;
  const latency = calls['2026-07-28'] / calls['2025-11-25'];
  console.log(`  2026-07-28 / 2025-11-25: ${throughput.toFixed(2)}x tools/list throughput, ` +
    `${latency.toFixed(2)}x tools/call latency`);
  // Within a tenth either way is the noise of a shared machine.
  if (throughput < 0.9 || latency > 1.1) {
    console.log('  the 2026-07-28 path is slower');
    process.exitCode = 1;
  }
}

try {
  for (const [method, body] of Object.entries(messages)) {
    const results = {};
    for (const [name, server] of Object.entries(servers)) {
      await load(server.port, '4', '0.5', body); // warm up
      results[name] = await load(server.port, String(clients), String(seconds), body);
    }
    console.log(`POST ${method}, ${clients} clients, ${seconds} s each, a new connection per request`);
    for (const [name, r] of Object.entries(results)) {
      console.log(`  ${name.padEnd(10)} ${String(r.rps).padStart(7)} req/s  p50 ${(r.p50_us / 1000).toFixed(3)} ms` +
        `  p99 ${(r.p99_us / 1000).toFixed(3)} ms  (${r.requests} answered, ${r.failed} failed)`);
    }
    const q = results.quillory;
    console.log(`  quillory / sdk server: ${(q.rps / results['sdk server'].rps).toFixed(1)}x throughput;` +
      ` quillory / node http: ${(q.rps / results['node http'].rps).toFixed(1)}x throughput` +
      (results.baseline ? `; quillory / baseline: ${(q.rps / results.baseline.rps).toFixed(3)}x throughput` : ''));
  }
  const call = '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"bench_tool_00","arguments":{}}}';
  const calls = await load(servers.quillory.port, 'calls', '1000', call);
  console.log(`tools/call through the headless page: median ${(calls.p50_us / 1000).toFixed(3)} ms over ` +
    `${calls.calls} calls (p99 ${(calls.p99_us / 1000).toFixed(3)} ms, ${calls.failed} failed)`);
  await compareEras(servers.quillory.port);
} finally {
  for (const server of Object.values(servers)) server.stop();
  await rm(folder, { recursive: true, force: true });
}

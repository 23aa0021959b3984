// Starts the bridge's test host (its path in QUILLORY_MCP_HOST) and gives its MCP address.

import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export const here = fileURLToPath(new URL('.', import.meta.url));

export async function startHost(tools, answers) {
  const program = process.env.QUILLORY_MCP_HOST;
  if (!program) throw new Error('QUILLORY_MCP_HOST names no test host program');
  // A host built for another system runs under the emulator named here (Wine for Windows).
  const emulator = process.env.QUILLORY_MCP_HOST_EMULATOR;
  const args = answers ? [tools, answers] : [tools];
  const child = emulator
    ? spawn(emulator, [program, ...args], { stdio: ['pipe', 'pipe', 'inherit'] })
    : spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const lines = createInterface({ input: child.stdout });
  const port = await new Promise((resolve, reject) => {
    lines.once('line', (line) => resolve(Number(line)));
    child.once('exit', (code) => reject(new Error(`test host ended with ${code} before it served`)));
  });
  return {
    url: `http://127.0.0.1:${port}/mcp`,
    async stop() {
      child.stdin.end();
      return exited;
    },
  };
}

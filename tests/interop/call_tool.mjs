// call_tool.mjs URL NAME ARGUMENTS: the official MCP client connects to URL, calls one tool with the
// arguments (JSON) and prints the result as one line of JSON.

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [url, name, args] = process.argv.slice(2);
const client = new Client({ name: 'quillory-e2e', version: '1.0.0' });
await client.connect(new StreamableHTTPClientTransport(new URL(url)));
try {
  const result = await client.callTool({ name, arguments: JSON.parse(args) });
  console.log(JSON.stringify(result));
} finally {
  await client.close();
}

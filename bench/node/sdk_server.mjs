// The official TypeScript SDK's server: McpServer over StreamableHTTPServerTransport, stateless and
// with JSON responses, a new server and transport per request as the SDK's stateless example does.
// Serves the same twenty tools. Prints its port.

import { createServer } from 'node:http';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { tools } from './tools.mjs';

function makeServer() {
  const server = new McpServer({ name: 'bench', version: '1.0.0' });
  for (const tool of tools) {
    server.registerTool(tool.name, { description: tool.description }, async () => ({
      content: [{ type: 'text', text: 'done' }],
    }));
  }
  return server;
}

const http = createServer(async (request, response) => {
  const server = makeServer();
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  response.on('close', () => {
    transport.close();
    server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(request, response);
});
http.keepAliveTimeout = 0;
http.listen(0, '127.0.0.1', () => console.log(http.address().port));

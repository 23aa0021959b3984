// A plain Node http server answering the same JSON-RPC as the bridge for ping and tools/list, one
// request per connection, listing the tools of the JSON file it is given. Prints its port.
//
// node plain_server.mjs TOOLS.json

import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';

const tools = JSON.parse(readFileSync(process.argv[2], 'utf8'));

const server = createServer((request, response) => {
  const chunks = [];
  request.on('data', (chunk) => chunks.push(chunk));
  request.on('end', () => {
    let message;
    try {
      message = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    } catch {
      response.writeHead(400, { 'Content-Type': 'application/json', Connection: 'close' });
      response.end('{"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"}');
      return;
    }
    const result = message.method === 'tools/list' ? { tools } : {};
    const body = JSON.stringify({ id: message.id, jsonrpc: '2.0', result });
    response.writeHead(200, { 'Content-Type': 'application/json', Connection: 'close' });
    response.end(body);
  });
});
server.keepAliveTimeout = 0;
server.listen(0, '127.0.0.1', () => console.log(server.address().port));

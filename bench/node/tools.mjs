// The twenty tools every server of the benchmark lists.

export const tools = Array.from({ length: 20 }, (_, i) => ({
  name: `bench_tool_${String(i).padStart(2, '0')}`,
  description: `Benchmark tool number ${i}, which changes one thing on a bench of the open file`,
  inputSchema: { type: 'object', properties: { bench: { type: 'string' }, value: { type: 'number' } } },
}));

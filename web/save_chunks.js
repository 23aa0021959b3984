// Writes a file's bytes to a save place as consecutive save_write chunks. Kept apart from the panel so
// any page of the front-end origin can use the same code.

// Standard Base64 with padding, by the engine's own encoder where it has one.
export function toBase64(bytes) {
  if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
  let binary = '';
  const step = 0x8000; // String.fromCharCode takes its arguments on the stack
  for (let start = 0; start < bytes.length; start += step) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + step));
  }
  return btoa(binary);
}

// Sends each chunk after the previous answer, as the native side expects. onChunk(index, count, error)
// hears every answer (error is null for a written chunk). Answers null when the file was written, else
// the error text of the chunk that failed; no later chunk is sent then.
export async function writeInChunks(invoke, { id, bytes, chunkSize, auto }, onChunk = () => {}) {
  if (!(chunkSize >= 1)) throw new RangeError('the chunk size must be at least one byte');
  const count = Math.max(1, Math.ceil(bytes.length / chunkSize));
  for (let index = 0; index < count; index += 1) {
    const chunk = bytes.subarray(index * chunkSize, (index + 1) * chunkSize);
    const args = { id, data: toBase64(chunk), first: index === 0, last: index === count - 1, auto };
    try {
      await invoke('save_write', args);
    } catch (error) {
      onChunk(index, count, String(error));
      return String(error);
    }
    onChunk(index, count, null);
  }
  return null;
}

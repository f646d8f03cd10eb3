// Reading a file in chunks, shared by the worker and its reading helper.

// A reader of a file's bytes: BYOB where the browser has it.
export function chunkReader(file) {
  try {
    return { reader: file.stream().getReader({ mode: 'byob' }), byob: true, rest: null };
  } catch {
    return { reader: file.stream().getReader(), byob: false, rest: null };
  }
}

// The file's next size bytes (fewer at its end) in a new buffer of size + 1
// bytes, the room the core needs: { buffer, filled, done }.
export async function nextChunk(source, size) {
  let buffer = new ArrayBuffer(size + 1);
  let filled = 0;
  while (filled < size) {
    if (source.byob) {
      const step = await source.reader.read(new Uint8Array(buffer, filled, size - filled));
      if (step.value) buffer = step.value.buffer;
      if (step.done) return { buffer, filled, done: true };
      filled += step.value.byteLength;
    } else {
      if (!source.rest || source.rest.length === 0) {
        const step = await source.reader.read();
        if (step.done) return { buffer, filled, done: true };
        source.rest = step.value;
      }
      const n = Math.min(source.rest.length, size - filled);
      new Uint8Array(buffer, filled, n).set(source.rest.subarray(0, n));
      source.rest = source.rest.subarray(n);
      filled += n;
    }
  }
  return { buffer, filled, done: false };
}

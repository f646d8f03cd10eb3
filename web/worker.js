// The page's worker: runs the C++ core (VarnholtCore, compiled to
// WebAssembly, precedes this script) on a file read in chunks, so the page
// never waits for a transform. Messages in: "job", "recover", "cancel";
// out: "ready", "progress", "done", "candidates", "cancelled", "error".
'use strict';

// Even, so Level 1's pairs stay aligned from one chunk to the next; large
// enough that the per-chunk costs vanish, small enough to keep memory low.
const ChunkSize = 16 * 1024 * 1024;
const ReportEveryMs = 100;

let core = null;
let buffer = 0;
let bufferSize = 0;
let cancelled = false;

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A block of the core's memory of at least size bytes, kept between calls.
function coreBuffer(size) {
  if (size > bufferSize) {
    if (buffer) core._free(buffer);
    buffer = core._malloc(Math.max(size, 1));
    if (!buffer) throw new Error('not enough memory for the transform');
    bufferSize = size;
  }
  return buffer;
}

function shiftOfPassword(codePoints, codePage) {
  const p = coreBuffer(codePoints.length * 4);
  core.HEAPU32.set(codePoints, p >> 2);
  return core._varnholt_shift_of_password(p, codePoints.length, codePage);
}

// The browser's language tag (BCP 47, "sr-Latn-RS") as the locale name the
// core reads ("sr_RS@latin").
function localeOf(tag) {
  const [language, ...rest] = String(tag || '').split('-');
  const territory = rest.find((part) => /^[A-Za-z]{2}$/.test(part));
  const script = rest.find((part) => /^[A-Za-z]{4}$/.test(part));
  const scripts = { latn: 'latin', cyrl: 'cyrillic' };
  return language + (territory ? `_${territory}` : '') +
    (script && scripts[script.toLowerCase()] ? `@${scripts[script.toLowerCase()]}` : '');
}

function preferredCodePage() {
  const locale = localeOf(self.navigator && navigator.language);
  const bytes = new TextEncoder().encode(`${locale}\0`);
  const p = coreBuffer(bytes.length);
  core.HEAPU8.set(bytes, p);
  return core._varnholt_code_page_for_locale(p);
}

function codePages() {
  const pages = [];
  for (let i = 0, page; (page = core._varnholt_code_page(i)) !== 0; ++i) pages.push(page);
  return pages;
}

async function runJob(job) {
  const { file, encrypt, level1, level2 } = job;
  const shift = !level2 ? 0
    : job.shift !== undefined ? job.shift : shiftOfPassword(job.password, job.codePage);
  const writable = job.handle ? await job.handle.createWritable() : null;
  const parts = [];
  let done = 0;
  let reported = 0;
  // Where the time goes, for the benchmark: waiting for the file, the core, storing.
  const times = { readMs: 0, transformMs: 0, storeMs: 0 };
  let mark = performance.now();
  const lap = (phase) => {
    const now = performance.now();
    times[phase] += now - mark;
    mark = now;
  };

  // The file's bytes go straight into the core's memory, a chunk at a time;
  // the stream reads ahead while a chunk is transformed and stored.
  const chunk = coreBuffer(ChunkSize);
  let filled = 0;
  const flush = async () => {
    core._varnholt_transform(chunk, filled, encrypt ? 1 : 0, level1 ? 1 : 0, level2 ? 1 : 0,
      shift);
    lap('transformMs');
    // Both take their copy before the chunk is filled again.
    const bytes = core.HEAPU8.subarray(chunk, chunk + filled);
    if (writable) await writable.write(bytes);
    else parts.push(new Blob([bytes]));
    lap('storeMs');
    done += filled;
    filled = 0;
    const now = performance.now();
    if (now - reported >= ReportEveryMs) {
      reported = now;
      postMessage({ type: 'progress', done });
    }
  };
  const reader = file.stream().getReader();
  for (;;) {
    const { done: end, value } = await reader.read();
    lap('readMs');
    if (cancelled) {
      await reader.cancel();
      if (writable) await writable.abort();
      postMessage({ type: 'cancelled' });
      return;
    }
    if (end) break;
    for (let offset = 0; offset < value.length;) {
      const n = Math.min(value.length - offset, ChunkSize - filled);
      core.HEAPU8.set(value.subarray(offset, offset + n), chunk + filled);
      filled += n;
      offset += n;
      if (filled === ChunkSize) await flush();
    }
  }
  if (filled > 0) await flush();
  if (writable) {
    await writable.close();
    postMessage({ type: 'done', size: done, times });
  } else {
    const blob = new Blob(parts, { type: 'application/octet-stream' });
    lap('storeMs');
    postMessage({ type: 'done', size: done, times, blob });
  }
}

// A string as a NUL-terminated UTF-8 copy in the core's memory; the caller frees it.
function utf8String(text) {
  const bytes = new TextEncoder().encode(text);
  const p = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, p);
  core.HEAPU8[p + bytes.length] = 0;
  return p;
}

async function recover(file) {
  const sampleSize = core._varnholt_recover_sample_size();
  const sample = new Uint8Array(await file.slice(0, sampleSize).arrayBuffer());
  const p = coreBuffer(sample.length);
  core.HEAPU8.set(sample, p);
  const name = utf8String(file.name);
  const json = core.UTF8ToString(core._varnholt_recover(p, sample.length, 8, name));
  core._free(name);
  postMessage({ type: 'candidates', report: JSON.parse(json) });
}

const ready = VarnholtCore({ wasmBinary: base64Bytes(VARNHOLT_WASM) }).then((module) => {
  core = module;
  postMessage({ type: 'ready', codePages: codePages(), preferred: preferredCodePage() });
});

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'cancel') {
    cancelled = true;
    return;
  }
  try {
    await ready;
    cancelled = false;
    if (message.type === 'job') await runJob(message);
    else if (message.type === 'recover') await recover(message.file);
  } catch (error) {
    postMessage({ type: 'error', message: error && error.message ? error.message : String(error) });
  }
};

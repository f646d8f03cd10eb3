// The page's worker: runs the C++ core (VarnholtCore, compiled to
// WebAssembly, precedes this script) on a file read in chunks, so the page
// never waits for a transform. Every rule (the refusals, the progress
// figures, recover's report) comes from the core; this script moves bytes.
// Messages in: "check", "verdict", "job", "recover", "open", "cancel",
// "forget"; out: "ready", "checked", "verdict", "progress", "done",
// "refused", "candidates", "opened", "cancelled", "error". Each job's messages carry the page's id for it.
'use strict';

// Large enough that the per-chunk costs vanish, small enough to keep memory low.
const ChunkSize = 8 * 1024 * 1024;
// How many chunks may be sealing, or on their way into a chosen file, at
// once before the job waits for the first.
const SealsInFlight = 8;
const WritesInFlight = 4;
// How many chunks the reading helper may be ahead of the core.
const ReadsAhead = 3;
const ReportEveryMs = 100;
// The results of this page in the origin's private file system live in a
// folder of this prefix, held by a lock of the same name while the page is open.
const ResultsPrefix = 'varnholt-results-';

let core = null;
let buffer = 0;
let bufferSize = 0;
let cancelled = false;

// A failure the page words itself: the file could not be read as chosen.
class SourceChanged extends Error {}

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

// A string as a NUL-terminated UTF-8 copy in the core's memory; the caller frees it.
function utf8String(text) {
  const bytes = new TextEncoder().encode(text);
  const p = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, p);
  core.HEAPU8[p + bytes.length] = 0;
  return p;
}

// codePoints in the core's memory for one call; the caller frees the block.
function codePointsIn(codePoints) {
  const p = core._malloc(Math.max(codePoints.length * 4, 4));
  core.HEAPU32.set(codePoints, p >> 2);
  return p;
}

function shiftOfPassword(codePoints, codePage) {
  const p = codePointsIn(codePoints);
  try {
    return core._varnholt_shift_of_password(p, codePoints.length, codePage);
  } finally {
    core.HEAPU32.fill(0, p >> 2, (p >> 2) + codePoints.length);
    core._free(p);
  }
}

// The core's verdict on a job's settings: { refusal, warning }, "" for none.
function checkSettings(encrypt, s) {
  const p = codePointsIn(s.password);
  try {
    return JSON.parse(core.UTF8ToString(core._varnholt_check_settings(encrypt ? 1 : 0,
      s.level1 ? 1 : 0, s.level2 ? 1 : 0, p, s.password.length, s.codePage,
      s.shift !== undefined ? s.shift : -1)));
  } finally {
    core.HEAPU32.fill(0, p >> 2, (p >> 2) + s.password.length);
    core._free(p);
  }
}

// The code page the core chooses for the browser's language tag.
function preferredCodePage() {
  const p = utf8String(String(self.navigator && navigator.language || ''));
  try {
    return core._varnholt_code_page_for_language_tag(p);
  } finally {
    core._free(p);
  }
}

function codePages() {
  const pages = [];
  for (let i = 0, page; (page = core._varnholt_code_page(i)) !== 0; ++i) pages.push(page);
  return pages;
}

// What the page keeps of a result lies in the origin's private file system
// enciphered (AES-GCM) with a key that exists only in this worker's memory
// and cannot be exported: another page of the origin, or anyone reading the
// profile after the tab is closed or crashed, finds only unreadable bytes.
// The key goes at pagehide; the files go then and at the next opening.
let key = null;
let sealedChunks = 0; // a counter for the nonces: never one twice under one key
async function sealingKey() {
  if (!key) key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false,
    ['encrypt', 'decrypt']);
  return key;
}
function nonce() {
  const iv = new Uint8Array(12);
  new DataView(iv.buffer).setFloat64(4, ++sealedChunks);
  return iv;
}
// The browser seals on the thread that asks, so helper workers seal the
// chunks, several at once, and each writes what it sealed into a part file
// of its own, while this worker only reads and transforms.
const SealerCount = 4;
const SealerSource = `const open = new Map(); // part name -> promise of { access, at }
const opened = async (folder, name) => {
  const handle = await folder.getFileHandle(name, { create: true });
  const access = await handle.createSyncAccessHandle();
  access.truncate(0);
  return { access, at: 0 };
};
onmessage = async ({ data: m }) => {
  try {
    if (m.close) {
      const opening = open.get(m.close);
      open.delete(m.close);
      const part = opening && await opening.catch(() => null);
      if (part) { part.access.flush(); part.access.close(); }
      postMessage({ n: m.n });
      return;
    }
    // Chunks come faster than a file opens: the second must wait for the first's handle.
    if (!open.has(m.part)) open.set(m.part, opened(m.folder, m.part));
    const part = await open.get(m.part);
    const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv: m.iv }, m.key, m.bytes));
    const written = part.access.write(sealed, { at: part.at });
    if (written !== sealed.length) throw new Error('not enough space for the result');
    postMessage({ n: m.n, at: part.at, length: written });
    part.at += written;
  } catch (error) {
    postMessage({ n: m.n, error: String(error && error.message) });
  }
};`;
let sealers = null;
let sealRequests = 0;
const sealWaiting = new Map();
// One message to the index-th helper; a promise of its answer.
function toSealer(index, message, transfer = []) {
  if (!sealers) {
    const url = URL.createObjectURL(new Blob([SealerSource], { type: 'text/javascript' }));
    sealers = Array.from({ length: SealerCount }, () => {
      const helper = new Worker(url);
      helper.onmessage = ({ data }) => {
        const waiting = sealWaiting.get(data.n);
        sealWaiting.delete(data.n);
        if (data.error) waiting.fail(new Error(data.error));
        else waiting.ok(data);
      };
      return helper;
    });
  }
  const n = ++sealRequests;
  return new Promise((ok, fail) => {
    sealWaiting.set(n, { ok, fail });
    sealers[index].postMessage({ ...message, n }, transfer);
  });
}

// Results kept this way, by job id: { parts: [file handle per helper],
// records: [{ part, at, length, iv }] in the file's order }.
const stored = new Map();

// The folder of this page's results in the origin's private file system, or
// null where there is none (file://, private windows) or no WebCrypto: then
// results are kept as a Blob in the tab's memory. Folders of closed pages
// (their lock is free) go first.
let resultsFolder;
async function results() {
  if (resultsFolder !== undefined) return resultsFolder;
  resultsFolder = null;
  try {
    if (!navigator.storage || !navigator.storage.getDirectory || !navigator.locks ||
        !self.crypto || !crypto.subtle || typeof Worker !== 'function') return null;
    const root = await navigator.storage.getDirectory();
    const name = ResultsPrefix + Date.now().toString(36) + Math.random().toString(36).slice(2);
    await new Promise((granted) => navigator.locks.request(name, () => {
      granted();
      return new Promise(() => {}); // held while the page is open
    }));
    const held = new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name));
    for await (const entry of root.keys()) {
      if (entry.startsWith(ResultsPrefix) && !held.has(entry))
        await root.removeEntry(entry, { recursive: true }).catch(() => {});
    }
    const folder = await root.getDirectoryHandle(name, { create: true });
    // A sync handle is what makes this path fast; without one, the fallback.
    const probe = await folder.getFileHandle('probe', { create: true });
    if (!probe.createSyncAccessHandle) return null;
    (await probe.createSyncAccessHandle()).close();
    await folder.removeEntry('probe');
    await sealingKey();
    resultsFolder = folder;
  } catch (error) {
    resultsFolder = null;
  }
  return resultsFolder;
}

// Forgets the results of earlier jobs: their files go, so the origin's
// storage holds at most one batch, and with the key nothing of it is readable.
async function forgetResults() {
  stored.clear();
  const folder = await results();
  if (!folder) return;
  for await (const name of folder.keys())
    await folder.removeEntry(name).catch(() => {});
}

// Where a job's result goes: the file the user chose (a writable), a file of
// the origin's private file system (a sync handle, enciphered), or a Blob.
// Each has put(bytes) (which takes the bytes' buffer for its own),
// finish() -> the result to offer, and drop() on failure, which leaves
// nothing behind.
async function sinkFor(job) {
  if (job.handle) {
    const writable = await job.handle.createWritable();
    // Each chunk is written while the next ones are read and transformed.
    const writes = [];
    return {
      put: async (bytes) => {
        writes.push(writable.write(bytes));
        if (writes.length > WritesInFlight) await writes.shift();
      },
      finish: async () => {
        await Promise.all(writes);
        await writable.close();
        return {};
      },
      drop: async () => {
        await Promise.allSettled(writes);
        await writable.abort().catch(() => {});
      },
    };
  }
  const folder = await results();
  if (folder) {
    const sealing = await sealingKey();
    const names = Array.from({ length: SealerCount }, (_, i) => `result-${job.id}-${i}`);
    const records = [];
    const inFlight = [];
    let count = 0;
    const closeAll = () => Promise.allSettled(names.map((name, i) => toSealer(i, { close: name })));
    return {
      put: async (bytes) => {
        const iv = nonce();
        const part = count++ % SealerCount;
        const record = { part, iv };
        records.push(record);
        inFlight.push(toSealer(part, { key: sealing, iv, bytes, part: names[part], folder },
          [bytes.buffer]).then(({ at, length }) => Object.assign(record, { at, length })));
        if (inFlight.length > SealsInFlight) await inFlight.shift();
      },
      finish: async () => {
        await Promise.all(inFlight);
        await closeAll();
        const parts = await Promise.all(names.map((name) => folder.getFileHandle(name, { create: true })));
        stored.set(job.id, { parts, records });
        return { stored: job.id };
      },
      drop: async () => {
        await Promise.allSettled(inFlight);
        await closeAll();
        for (const name of names) await folder.removeEntry(name).catch(() => {});
      },
    };
  }
  // A Blob made from a stream: the browser takes the bytes as they come
  // (and may keep them on disk) instead of one Blob per chunk, which was a
  // fifth slower where this path runs (file://).
  const stream = new TransformStream({}, { highWaterMark: 2 });
  const writer = stream.writable.getWriter();
  const blob = new Response(stream.readable).blob();
  return {
    put: (bytes) => writer.write(bytes),
    finish: async () => {
      await writer.close();
      return { file: await blob };
    },
    drop: async () => {
      await writer.abort().catch(() => {});
      await blob.catch(() => {});
    },
  };
}

// A kept result deciphered into a Blob, for its download.
async function openStored(id) {
  const kept = stored.get(id);
  if (!kept || !key) throw new Error('the result is no longer kept; run the job again');
  const files = await Promise.all(kept.parts.map((part) => part.getFile()));
  const stream = new TransformStream({}, { highWaterMark: 2 });
  const writer = stream.writable.getWriter();
  const blob = new Response(stream.readable).blob();
  try {
    for (const { part, at, length, iv } of kept.records) {
      const sealed = await files[part].slice(at, at + length).arrayBuffer();
      await writer.write(new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, sealed)));
    }
    await writer.close();
  } catch (error) {
    await writer.abort().catch(() => {});
    await blob.catch(() => {});
    throw error;
  }
  return blob;
}

// A reader of a file's bytes: BYOB where the browser has it.
function chunkReader(file) {
  try {
    return { reader: file.stream().getReader({ mode: 'byob' }), byob: true, rest: null };
  } catch (error) {
    return { reader: file.stream().getReader(), byob: false, rest: null };
  }
}
// The file's next size bytes (fewer at its end) in a new buffer of size + 1
// bytes, the room the core needs: { buffer, filled, done }.
async function nextChunk(source, size) {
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

// The file is read on a helper thread of its own, so reading, the core and
// storing overlap: it fills chunks and hands them over (transferred, not
// copied), at most ReadsAhead before the core has taken them. A read cannot
// go straight into the core's memory (the browser refuses to detach it), so
// each chunk is copied in once and its result out again into its buffer.
const ReaderSource = `${chunkReader}
${nextChunk}
let job = 0;
let credit = 0;
let wake = null;
const poke = () => { if (wake) { const w = wake; wake = null; w(); } };
onmessage = async ({ data: m }) => {
  if (m.more || m.stop) {
    if (m.job === job) { if (m.stop) job = 0; else credit += m.more; }
    poke();
    return;
  }
  job = m.job;
  credit = m.ahead;
  poke();
  const mine = m.job;
  let source = null;
  try {
    source = chunkReader(m.file);
    for (;;) {
      while (credit <= 0 && job === mine) await new Promise((w) => { wake = w; });
      if (job !== mine) return;
      const { buffer, filled, done } = await nextChunk(source, m.size);
      if (job !== mine) return;
      --credit;
      if (filled > 0) postMessage({ job: mine, buffer, filled }, [buffer]);
      if (done) { postMessage({ job: mine, done: true }); return; }
    }
  } catch (error) {
    if (job === mine) postMessage({ job: mine, error: String(error && error.message) });
  } finally {
    if (source) source.reader.cancel().catch(() => {});
  }
};`;
let readerHelper;
let readJobs = 0;
// The file's chunks in order: fn(view of ChunkSize bytes or fewer, over a
// buffer with room for one byte more, which fn may keep); false if the job
// was cancelled. A read error means the file changed or went.
async function readFile(file, fn, lap) {
  if (readerHelper === undefined) {
    try {
      readerHelper = new Worker(URL.createObjectURL(new Blob([ReaderSource], { type: 'text/javascript' })));
    } catch (error) {
      readerHelper = null;
    }
  }
  if (!readerHelper) return readHere(file, fn, lap);
  const id = ++readJobs;
  const arrived = [];
  let wake = null;
  const take = (m) => {
    arrived.push(m);
    if (wake) { const w = wake; wake = null; w(); }
  };
  readerHelper.onmessage = ({ data }) => { if (data.job === id) take(data); };
  readerHelper.onerror = (event) => {
    event.preventDefault();
    take({ error: String(event.message) });
  };
  readerHelper.postMessage({ job: id, file, size: ChunkSize, ahead: ReadsAhead });
  try {
    for (;;) {
      if (!arrived.length) await new Promise((w) => { wake = w; });
      const m = arrived.shift();
      lap('readMs');
      if (cancelled) return false;
      if (m.error !== undefined) throw new SourceChanged(m.error);
      if (m.done) return true;
      readerHelper.postMessage({ job: id, more: 1 });
      await fn(new Uint8Array(m.buffer, 0, m.filled));
    }
  } finally {
    readerHelper.postMessage({ job: id, stop: true });
    readerHelper.onmessage = null;
    readerHelper.onerror = null;
  }
}

// The same without a helper thread: chunks read one after the other here.
async function readHere(file, fn, lap) {
  const source = chunkReader(file);
  try {
    for (;;) {
      let chunk;
      try {
        chunk = await nextChunk(source, ChunkSize);
      } catch (error) {
        throw new SourceChanged(String(error && error.message));
      }
      lap('readMs');
      if (cancelled) return false;
      if (chunk.filled > 0) await fn(new Uint8Array(chunk.buffer, 0, chunk.filled));
      if (chunk.done) return true;
    }
  } finally {
    source.reader.cancel().catch(() => {});
  }
}

async function runJob(job) {
  const { id, file, encrypt, level1, level2 } = job;
  const check = checkSettings(encrypt, job);
  if (check.refusal) {
    postMessage({ type: 'refused', id, message: check.refusal });
    return;
  }
  const shift = !level2 ? 0
    : job.shift !== undefined ? job.shift : shiftOfPassword(job.password, job.codePage);
  const sink = await sinkFor(job);
  let done = 0;
  let reported = 0;
  const started = performance.now();
  // Where the time goes, for the benchmark: waiting for the file, the core, storing.
  const times = { readMs: 0, transformMs: 0, storeMs: 0 };
  let mark = started;
  const lap = (phase) => {
    const now = performance.now();
    times[phase] += now - mark;
    mark = now;
  };
  const report = () => {
    const seconds = (performance.now() - started) / 1000;
    postMessage({
      type: 'progress', id, done, total: file.size,
      percent: core._varnholt_percent_done(done, file.size),
      secondsLeft: core._varnholt_seconds_left(done, file.size, seconds),
      rate: seconds > 0 ? done / seconds : 0,
    });
  };

  // The core carries Level 1's odd byte from one part to the next, so a part
  // may end anywhere; it needs one byte of room more than it is fed.
  const chunk = coreBuffer(ChunkSize + 1);
  const stream = core._varnholt_stream_create(encrypt ? 1 : 0, level1 ? 1 : 0, level2 ? 1 : 0, shift);
  let written = 0;
  // The sink takes the view's buffer as it is: nothing here touches it again.
  const put = async (view) => {
    if (view.length === 0) return;
    written += view.length;
    await sink.put(view);
  };
  try {
    const complete = await readFile(file, async (value) => {
      const count = value.length; // the view goes with its buffer to the sink
      core.HEAPU8.set(value, chunk);
      const finished = core._varnholt_stream_feed(stream, chunk, count);
      // The result goes back into the chunk's own buffer, which has the byte
      // of room a carried odd byte may need.
      const out = new Uint8Array(value.buffer, 0, finished);
      out.set(core.HEAPU8.subarray(chunk, chunk + finished));
      lap('transformMs');
      await put(out);
      lap('storeMs');
      done += count;
      const now = performance.now();
      if (now - reported >= ReportEveryMs) {
        reported = now;
        report();
      }
    }, lap);
    if (!complete) {
      await sink.drop();
      postMessage({ type: 'cancelled', id });
      return;
    }
    const last = core._varnholt_stream_finish(stream, chunk);
    await put(core.HEAPU8.slice(chunk, chunk + last));
    if (done !== file.size || written !== done) throw new SourceChanged('size differs');
    const result = await sink.finish();
    lap('storeMs');
    postMessage({
      type: 'done', id, size: done, times, warning: check.warning,
      percent: core._varnholt_percent_finished(done, file.size), ...result,
    });
  } catch (error) {
    await sink.drop();
    throw error;
  } finally {
    core._varnholt_stream_free(stream);
    core.HEAPU8.fill(0, chunk, chunk + ChunkSize + 1);
  }
}

async function recover(message) {
  const { id, file } = message;
  const sampleSize = core._varnholt_recover_sample_size();
  // The file's start and the tail the core names for its size.
  const tailOffset = core._varnholt_recover_tail_offset(file.size);
  const tailCount = core._varnholt_recover_tail_count(file.size);
  let sample, tail;
  try {
    sample = new Uint8Array(await file.slice(0, sampleSize).arrayBuffer());
    tail = new Uint8Array(await file.slice(tailOffset, tailOffset + tailCount).arrayBuffer());
  } catch (error) {
    throw new SourceChanged(String(error && error.message));
  }
  if (tail.length !== tailCount) throw new SourceChanged('size differs');
  const p = coreBuffer(sample.length + tail.length);
  core.HEAPU8.set(sample, p);
  core.HEAPU8.set(tail, p + sample.length);
  const name = utf8String(file.name);
  try {
    // As many candidates as varnholt-cli recover lists.
    const report = JSON.parse(core.UTF8ToString(core._varnholt_recover(p, sample.length,
      p + sample.length, tail.length, file.size, name)));
    postMessage({ type: 'candidates', id, report });
  } finally {
    core._free(name);
  }
}

const ready = VarnholtCore({ wasmBinary: base64Bytes(VARNHOLT_WASM) }).then((module) => {
  core = module;
  postMessage({ type: 'ready', codePages: codePages(), preferred: preferredCodePage() });
  results(); // looked up now, so the first job does not wait for it
});

// Jobs, forgetting and opening run one after the other, in the order posted;
// a check and a cancel are answered at once.
let queue = Promise.resolve();
onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'cancel') {
    cancelled = true;
    return;
  }
  if (message.type === 'forget' && message.key) {
    key = null;
    stored.clear();
  }
  await ready;
  if (message.type === 'check') {
    postMessage({
      type: 'checked', id: message.id,
      encrypt: checkSettings(true, message), decrypt: checkSettings(false, message),
    });
    return;
  }
  queue = queue.then(() => handle(message));
};

async function handle(message) {
  try {
    if (message.type === 'verdict') {
      postMessage({ type: 'verdict', id: message.id, ...checkSettings(message.encrypt, message) });
      return;
    }
    if (message.type === 'forget') {
      await forgetResults();
      return;
    }
    if (message.type === 'open') {
      postMessage({ type: 'opened', id: message.id, file: await openStored(message.stored) });
      return;
    }
    cancelled = false;
    if (message.type === 'job') await runJob(message);
    else if (message.type === 'recover') await recover(message);
  } catch (error) {
    postMessage({
      type: 'error', id: message.id, changed: error instanceof SourceChanged,
      message: error && error.message ? error.message : String(error),
    });
  }
}

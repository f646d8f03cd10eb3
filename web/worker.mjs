// The page's worker: runs the C++ core (VarnholtCore, compiled to
// WebAssembly, precedes this script) on a file read in chunks, so the page
// never waits for a transform. Every rule (the refusals, the shift, the
// names and order of results, a whole copy's size, the progress figures,
// recover's report) comes from the core; this script moves bytes.
/* global VarnholtCore, VARNHOLT_WASM, READER_SOURCE, SEALER_SOURCE */
import { chunkReader, nextChunk } from './chunks.mjs';
import { FromWorker, Keeping, ToWorker } from './protocol.mjs';
import { crc32, zipParts } from './zip.mjs';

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
const SealerCount = 4;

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

// Calls fn with a NUL-terminated UTF-8 copy of text in the core's memory.
function withString(text, fn) {
  const bytes = new TextEncoder().encode(text);
  const p = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, p);
  core.HEAPU8[p + bytes.length] = 0;
  try {
    return fn(p, bytes.length);
  } finally {
    core._free(p);
  }
}

// Calls fn with codePoints in the core's memory, cleared after: a password.
function withCodePoints(codePoints, fn) {
  const p = core._malloc(Math.max(codePoints.length * 4, 4));
  core.HEAPU32.set(codePoints, p >> 2);
  try {
    return fn(p, codePoints.length);
  } finally {
    core.HEAPU32.fill(0, p >> 2, (p >> 2) + codePoints.length);
    core._free(p);
  }
}

const givenShift = (s) => (s.shift !== undefined ? s.shift : -1);

// The core's verdict on a job's settings: { refusal, warning }, "" for none.
function checkSettings(encrypt, s) {
  return withCodePoints(s.password, (p, n) => JSON.parse(core.UTF8ToString(
    core._varnholt_check_settings(encrypt ? 1 : 0, s.level1 ? 1 : 0, s.level2 ? 1 : 0, p, n,
      s.codePage, givenShift(s)))));
}

function jobShift(s) {
  return withCodePoints(s.password, (p, n) => core._varnholt_job_shift(s.level1 ? 1 : 0,
    s.level2 ? 1 : 0, p, n, s.codePage, givenShift(s)));
}

// The order of the chosen paths and their results' paths, by the core's
// rules, the command line's: { order, results, tooLong, tooLongText }.
function names({ paths, suffix, encrypt }) {
  const joined = paths.map((p) => `${p}\0`).join('');
  const order = withString(joined, (p, size) =>
    JSON.parse(core.UTF8ToString(core._varnholt_path_order(p, size, paths.length))));
  const results = paths.map((path) => withString(path, (p) => withString(suffix, (s) =>
    core.UTF8ToString(core._varnholt_result_path(p, s, encrypt ? 1 : 0)))));
  const tooLong = results.map((path) => withString(path, (p) => core._varnholt_name_too_long(p) === 1));
  return { order, results, tooLong, tooLongText: core.UTF8ToString(core._varnholt_name_too_long_text()) };
}

// The code page the core chooses for the browser's language tag.
const preferredCodePage = () => withString(String(self.navigator && navigator.language || ''),
  (p) => core._varnholt_code_page_for_language_tag(p));

function codePages() {
  const pages = [];
  for (let i = 0, page; (page = core._varnholt_code_page(i)) !== 0; ++i) pages.push(page);
  return pages;
}

// What the page keeps of a result is enciphered (AES-GCM) with a key that
// exists only in this worker's memory and cannot be exported: another page
// of the origin, or anyone reading the profile after the tab is closed or
// crashed, finds only unreadable bytes. It lies in the origin's private
// file system where there is one, else in the tab's memory (which the
// browser may page to its storage: sealed, that says nothing). The key
// goes at pagehide; the files go then and at the next opening.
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

let sealers = null;
let sealRequests = 0;
const sealWaiting = new Map();
// One message to the index-th helper; a promise of its answer.
function toSealer(index, message, transfer = []) {
  if (!sealers) {
    const url = URL.createObjectURL(new Blob([SEALER_SOURCE], { type: 'text/javascript' }));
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

// Results kept, by job id: { parts: [file handle per helper] or null,
// records: [{ part, at, length, iv, blob }] in the file's order, size }.
const stored = new Map();

// Where kept results go: { folder, keeping }. The folder of this page in the
// origin's private file system, or null where there is none (file://,
// private windows). Folders of closed pages (their lock is free) go first,
// and every caller waits for that: nothing is kept before it is done.
let resultsPlace = null;
function results() {
  if (!resultsPlace) resultsPlace = findResultsPlace();
  return resultsPlace;
}
async function findResultsPlace() {
  const canSeal = !!(self.crypto && crypto.subtle && typeof Worker === 'function');
  const memory = { folder: null, keeping: canSeal ? Keeping.SealedInMemory : Keeping.Plain };
  if (!canSeal) return memory;
  try {
    await sealingKey();
    if (!navigator.storage || !navigator.storage.getDirectory || !navigator.locks) return memory;
    const root = await navigator.storage.getDirectory();
    const name = ResultsPrefix + Date.now().toString(36) + Math.random().toString(36).slice(2);
    await new Promise((granted) => navigator.locks.request(name, () => {
      granted();
      return new Promise(() => {}); // held while the page is open
    }));
    const held = new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name));
    const old = [];
    for await (const entry of root.keys()) if (entry.startsWith(ResultsPrefix) && !held.has(entry)) old.push(entry);
    await Promise.all(old.map((entry) => root.removeEntry(entry, { recursive: true }).catch(() => {})));
    const folder = await root.getDirectoryHandle(name, { create: true });
    // A sync handle is what makes this path fast; without one, the tab's memory.
    const probe = await folder.getFileHandle('probe', { create: true });
    if (!probe.createSyncAccessHandle) return memory;
    (await probe.createSyncAccessHandle()).close();
    await folder.removeEntry('probe');
    return { folder, keeping: Keeping.SealedOnDisk, root, name };
  } catch {
    return memory;
  }
}

// Forgets the results of earlier jobs: their files go, so the origin's
// storage holds at most one batch, and with the key nothing of it is readable.
async function forgetResults() {
  stored.clear();
  const { folder } = await results();
  if (!folder) return;
  const names = [];
  for await (const name of folder.keys()) names.push(name);
  await Promise.all(names.map((name) => folder.removeEntry(name).catch(() => {})));
}

// Where a job's result goes: the file the user chose (a writable), sealed
// chunks (in the origin's private file system or in memory), or, where
// nothing can seal, a Blob. Each has put(bytes) (which takes the bytes'
// buffer for its own), finish() -> the result to offer, and drop() on
// failure, which leaves nothing behind.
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
  const { folder, keeping } = await results();
  if (keeping === Keeping.Plain) {
    const parts = [];
    return {
      put: async (bytes) => { parts.push(bytes); },
      finish: async () => ({ file: new Blob(parts) }),
      drop: async () => { parts.length = 0; },
    };
  }
  const sealing = await sealingKey();
  const names = Array.from({ length: SealerCount }, (_, i) => `result-${job.id}-${i}`);
  const records = [];
  const inFlight = [];
  let count = 0;
  let size = 0;
  const closeAll = () => (folder
    ? Promise.allSettled(names.map((name, i) => toSealer(i, { close: name }))) : Promise.resolve());
  return {
    put: async (bytes) => {
      const iv = nonce();
      const part = count++ % SealerCount;
      const record = { part, iv };
      records.push(record);
      size += bytes.length;
      inFlight.push(toSealer(part, { key: sealing, iv, bytes, part: names[part], folder },
        [bytes.buffer]).then(({ at, length, sealed }) => Object.assign(record,
        sealed ? { blob: new Blob([sealed]) } : { at, length })));
      if (inFlight.length > SealsInFlight) await inFlight.shift();
    },
    finish: async () => {
      await Promise.all(inFlight);
      await closeAll();
      const parts = folder
        ? await Promise.all(names.map((name) => folder.getFileHandle(name, { create: true }))) : null;
      stored.set(job.id, { parts, records, size });
      return { stored: job.id };
    },
    drop: async () => {
      await Promise.allSettled(inFlight);
      await closeAll();
      records.length = 0;
      if (folder) for (const name of names) await folder.removeEntry(name).catch(() => {});
    },
  };
}

// A kept result's plain chunks, one after the other, to fn(bytes).
async function openChunks(id, fn) {
  const kept = stored.get(id);
  if (!kept || !key) throw new Error('the result is no longer kept; run the job again');
  const files = kept.parts ? await Promise.all(kept.parts.map((part) => part.getFile())) : null;
  for (const { part, at, length, iv, blob } of kept.records) {
    const sealed = await (blob || files[part].slice(at, at + length)).arrayBuffer();
    await fn(new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, sealed)));
  }
  return kept.size;
}

// A kept result as a Blob for its download, made from bytes in memory: the
// browser holds it in memory and, past what it keeps there, in its storage.
async function openStored(id) {
  const parts = [];
  await openChunks(id, async (bytes) => { parts.push(bytes); });
  return new Blob(parts);
}

// Kept results as one archive: [{ stored, name }] in order.
async function archive(list) {
  const entries = [];
  for (const { stored: id, name } of list) {
    const parts = [];
    let crc = 0;
    const size = await openChunks(id, async (bytes) => {
      crc = crc32(bytes, crc);
      parts.push(bytes);
    });
    entries.push({ name, size, crc, data: new Blob(parts) });
  }
  return new Blob(zipParts(entries).parts, { type: 'application/zip' });
}

let readerHelper;
let readJobs = 0;
// The file's chunks in order: fn(view of ChunkSize bytes or fewer, over a
// buffer with room for one byte more, which fn may keep); false if the job
// was cancelled. A read error means the file changed or went.
async function readFile(file, fn, lap) {
  if (readerHelper === undefined) {
    try {
      readerHelper = new Worker(URL.createObjectURL(new Blob([READER_SOURCE], { type: 'text/javascript' })));
    } catch {
      readerHelper = null;
    }
  }
  if (!readerHelper) return readHere(file, fn, lap);
  const id = ++readJobs;
  const arrived = [];
  let wake = null;
  const take = (m) => {
    arrived.push(m);
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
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
    postMessage({ type: FromWorker.Refused, id, message: check.refusal });
    return;
  }
  const shift = jobShift(job);
  const sink = await sinkFor(job);
  let done = 0;
  let reported = 0;
  const started = performance.now();
  // Where the time goes: waiting for the file, the core, storing.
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
      type: FromWorker.Progress, id, done, total: file.size,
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
      postMessage({ type: FromWorker.Cancelled, id });
      return;
    }
    const last = core._varnholt_stream_finish(stream, chunk);
    await put(core.HEAPU8.slice(chunk, chunk + last));
    if (!core._varnholt_copy_complete(file.size, done, written)) throw new SourceChanged('size differs');
    const result = await sink.finish();
    lap('storeMs');
    postMessage({
      type: FromWorker.Done, id, size: done, times, warning: check.warning,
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
  // As many candidates as varnholt-cli recover lists.
  const report = withString(file.name, (name) => JSON.parse(core.UTF8ToString(
    core._varnholt_recover(p, sample.length, p + sample.length, tail.length, file.size, name))));
  postMessage({ type: FromWorker.Candidates, id, report });
}

// Ready once the core runs and earlier sessions' results are gone: the page
// starts no job before.
const ready = VarnholtCore({ wasmBinary: base64Bytes(VARNHOLT_WASM) }).then(async (module) => {
  core = module;
  const { keeping } = await results();
  postMessage({ type: FromWorker.Ready, codePages: codePages(), preferred: preferredCodePage(), keeping });
});

// The tab ends: this page's folder goes at once, not after the queue (the
// browser may end the worker soon after).
async function leave() {
  key = null;
  stored.clear();
  const place = await results();
  // A page the browser keeps for Back and shows again looks for a new place.
  resultsPlace = null;
  if (place.root) await place.root.removeEntry(place.name, { recursive: true }).catch(() => {});
}

// Jobs, forgetting and opening run one after the other, in the order posted;
// a check and a cancel are answered at once.
let queue = Promise.resolve();
self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === ToWorker.Cancel) {
    cancelled = true;
    return;
  }
  if (message.type === ToWorker.Forget && message.key) {
    await leave();
    return;
  }
  await ready;
  if (message.type === ToWorker.Check) {
    postMessage({
      type: FromWorker.Checked, id: message.id,
      encrypt: checkSettings(true, message), decrypt: checkSettings(false, message),
    });
    return;
  }
  if (message.type === ToWorker.Names) {
    postMessage({ type: FromWorker.Names, id: message.id, ...names(message) });
    return;
  }
  queue = queue.then(() => handle(message));
};

async function handle(message) {
  try {
    switch (message.type) {
      case ToWorker.Verdict:
        postMessage({ type: FromWorker.Verdict, id: message.id, ...checkSettings(message.encrypt, message) });
        return;
      case ToWorker.Forget:
        await forgetResults();
        return;
      case ToWorker.Open:
        postMessage({ type: FromWorker.Opened, id: message.id, file: await openStored(message.stored) });
        return;
      case ToWorker.Archive:
        postMessage({ type: FromWorker.Opened, id: message.id, file: await archive(message.list) });
        return;
      case ToWorker.Job:
        cancelled = false;
        await runJob(message);
        return;
      case ToWorker.Recover:
        cancelled = false;
        await recover(message);
        return;
      default:
    }
  } catch (error) {
    postMessage({
      type: FromWorker.Error, id: message.id, changed: error instanceof SourceChanged,
      message: error && error.message ? error.message : String(error),
    });
  }
}

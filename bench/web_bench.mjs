#!/usr/bin/env node
// The browser page beside varnholt-cli and beside the browser's own ceiling,
// measured in one run on one file (both levels):
//   - varnholt-cli;
//   - a bare copy in the same browser: the fastest read (a BYOB reader into
//     one reused buffer) and the fastest store (a sync handle into the
//     origin's private file system; from file://, where that is refused,
//     a Blob built from a stream), no transform;
//   - the page end to end, from an http origin and from file://, where the
//     browser has no pickers: click on Encrypt until the result is ready to
//     save (kept enciphered; timed in the page), and until the saved file is
//     on disk (timed here: the download included); and the same file with a
//     small one saved together as one ZIP (click on "Save all" to the
//     archive on disk);
//   - the page from http writing straight into the file a picker gives:
//     click until the page says it is done (timed in the page);
//   - optionally an older build of the page (--baseline), the same way;
// with their ratios, the longest main-thread task and the machine's load.
//
// Usage: bench/web_bench.mjs [--cli build/cli/varnholt-cli]
//          [--page build-web/varnholt-web.html] [--baseline OLD-PAGE.html]
//          [--size-mib 128] [--rounds 3] [--dir /var/tmp]
// Needs scripts/build-web and `npm ci` in tests/web (scripts/test-web does both).
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import { loadavg } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { launch, servePage } from '../tests/web/browser.mjs';

const { values: options } = parseArgs({
  options: {
    cli: { type: 'string', default: 'build/cli/varnholt-cli' },
    page: { type: 'string', default: 'build-web/varnholt-web.html' },
    baseline: { type: 'string' },
    'size-mib': { type: 'string', default: '128' },
    rounds: { type: 'string', default: '3' },
    dir: { type: 'string', default: '/var/tmp' },
  },
});
const sizeMiB = Number(options['size-mib']);
const rounds = Number(options.rounds);
const work = mkdtempSync(path.join(options.dir, 'varnholt-web-bench-'));
const source = path.join(work, 'source.bin');
const small = path.join(work, 'small.bin');
const bytes = sizeMiB * 1024 * 1024;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
const rate = (seconds) => bytes / seconds / 1e6; // MB/s
const since = (start) => Number(process.hrtime.bigint() - start) / 1e9;
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

// The bare copy, run in a worker of the page (the same browser, the same
// origin, the same file object): read and store, nothing else.
async function bareCopy(page) {
  return page.evaluate(async () => {
    const code = `onmessage = async ({ data: file }) => {
      const started = performance.now();
      let store, finish, how;
      try {
        const root = await navigator.storage.getDirectory();
        const handle = await root.getFileHandle('bare-copy', { create: true });
        const access = await handle.createSyncAccessHandle();
        access.truncate(0);
        let at = 0;
        store = (view) => { at += access.write(view, { at }); };
        finish = async () => { access.flush(); access.close(); return handle.getFile(); };
        how = 'sync handle';
      } catch (error) {
        const stream = new TransformStream({}, { highWaterMark: 2 });
        const writer = stream.writable.getWriter();
        const blob = new Response(stream.readable).blob();
        store = (view) => writer.write(view.slice());
        finish = async () => { await writer.close(); return blob; };
        how = 'Blob from a stream';
      }
      const reader = file.stream().getReader({ mode: 'byob' });
      let scratch = new ArrayBuffer(4 << 20);
      for (;;) {
        const { done, value } = await reader.read(new Uint8Array(scratch));
        if (done) break;
        await store(value);
        scratch = value.buffer;
      }
      const result = await finish();
      postMessage({ seconds: (performance.now() - started) / 1000, size: result.size, how });
    };`;
    const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    const answer = new Promise((resolve) => { worker.onmessage = (event) => resolve(event.data); });
    const started = performance.now();
    worker.postMessage(document.getElementById('file').files[0]);
    const result = await answer;
    // From the page's side, as the page's own jobs are timed.
    result.seconds = (performance.now() - started) / 1000;
    worker.terminate();
    return result;
  });
}

// The browsers without the File System Access pickers, where the page keeps
// its results (enciphered) and saves them as downloads.
function withoutPickers() {
  for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
    delete window[name];
    delete Window.prototype[name];
  }
}

// The save picker answered at once with a file of the origin's private file
// system: the page writes its result straight into it.
function answeredPickers() {
  const folder = async () => (await navigator.storage.getDirectory())
    .getDirectoryHandle('bench-picked', { create: true });
  window.showSaveFilePicker = async ({ suggestedName }) =>
    (await folder()).getFileHandle(suggestedName, { create: true });
  window.showDirectoryPicker = folder;
}

// The page from click to ready and to saved, rounds times. mode "kept": no
// pickers, the result is kept and then saved by its Save link (a download);
// "picked": the result is written straight into the file the picker gives,
// click to the page's "Done". Works with the single Save link of earlier
// builds too.
async function pageRuns(context, url, withBare, mode) {
  const page = await context.newPage();
  if (mode === 'kept') await page.addInitScript(withoutPickers);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  if (mode === 'picked') await page.evaluate(answeredPickers);
  // Timed in the page, from the click's event to the Save link's arrival (or
  // the status's "Done"), so the driver's round trips do not count.
  const readyLink = '#results a.save, #result:not([hidden]) #save';
  await page.evaluate(({ selector, picked }) => {
    document.addEventListener('click', (event) => {
      // performance.now(), not the event's timeStamp: an injected click's
      // stamp comes from the wall clock, which a virtual machine's may not
      // keep in step with the page's monotonic one.
      if (event.target.id === 'encrypt') window.benchClick = performance.now();
    }, true);
    const reached = () => (picked ? /^Done/.test(document.getElementById('status').textContent) &&
      document.getElementById('status').firstChild : document.querySelector(selector));
    // The last round's link does not count, only one that came after the click.
    new MutationObserver(() => {
      if (!window.benchReady && window.benchClick) {
        const now = reached();
        if (now && now !== window.benchBefore) window.benchReady = performance.now();
      }
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  }, { selector: readyLink, picked: mode === 'picked' });
  await page.setInputFiles('#file', source);
  await page.setChecked('#level1', true);
  await page.setChecked('#level2', true);
  await page.fill('#password', 'benchmark');
  const ready = [];
  const saved = [];
  const bare = [];
  let bareHow = '';
  let longest = 0;
  for (let round = 0; round < rounds; ++round) {
    if (withBare) {
      const copy = await bareCopy(page);
      if (copy.size !== bytes) throw new Error(`the bare copy gave ${copy.size} bytes`);
      bare.push(copy.seconds);
      bareHow = copy.how;
    }
    await page.evaluate((selector) => {
      window.longTasks = [];
      window.benchReady = 0;
      window.benchClick = 0;
      window.benchBefore = document.querySelector(selector);
    }, readyLink);
    const start = process.hrtime.bigint();
    await page.click('#encrypt');
    if (mode === 'picked') {
      await page.waitForFunction(() => window.benchReady, null, { timeout: 600000 });
      saved.push(await page.evaluate(() => (window.benchReady - window.benchClick) / 1000));
      const size = await page.evaluate(async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('bench-picked');
        const size = (await (await folder.getFileHandle('source.bin.enc')).getFile()).size;
        await folder.removeEntry('source.bin.enc');
        return size;
      });
      if (size !== bytes) throw new Error(`the picked file holds ${size} bytes`);
    } else {
      // The last round's link may still be there: wait for this job's.
      await page.waitForFunction(() => window.benchReady, null, { timeout: 600000 });
      const link = page.locator(readyLink).first();
      ready.push(await page.evaluate(() => (window.benchReady - window.benchClick) / 1000));
      const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
      const file = await download.path();
      saved.push(since(start));
      rmSync(file);
    }
    longest = Math.max(longest, ...(await page.evaluate(() => window.longTasks)), 0);
  }
  // The kept result and a small file saved together as one archive, where
  // the page has "Save all".
  const archive = [];
  if (mode === 'kept' && await page.locator('#save-all').count()) {
    await page.setInputFiles('#file', [source, small]);
    for (let round = 0; round < rounds; ++round) {
      // This round's "Done", not the last round's.
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await page.click('#encrypt');
      await page.waitForFunction(() => /^Done: 2 of 2 files/.test(document.getElementById('status').textContent),
        null, { timeout: 600000 });
      const start = process.hrtime.bigint();
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }),
        page.click('#save-all')]);
      rmSync(await download.path());
      archive.push(since(start));
    }
  }
  await page.close();
  return { ready: ready.length ? median(ready) : 0, saved: median(saved),
    bare: withBare ? median(bare) : 0, bareHow, longest, archive: archive.length ? median(archive) : 0 };
}

try {
  const loadBefore = load();
  // Random bytes, so nothing in the path can take a short cut.
  const fd = openSync(source, 'w');
  const block = randomBytes(1024 * 1024);
  for (let i = 0; i < sizeMiB; ++i) writeSync(fd, block);
  closeSync(fd);
  writeFileSync(small, randomBytes(1024));

  const native = [];
  for (let round = 0; round < rounds; ++round) {
    const dest = path.join(work, `native-${round}.bin`);
    const start = process.hrtime.bigint();
    const run = spawnSync(options.cli, ['encrypt', '-1', '-2', '--shift', '81', source, dest]);
    native.push(since(start));
    if (run.status !== 0) throw new Error(`varnholt-cli failed: ${run.stderr}`);
    rmSync(dest);
  }

  const context = await launch();
  const results = {};
  for (const [name, file] of [['page', options.page], ['baseline', options.baseline]]) {
    if (!file) continue;
    const server = await servePage(file);
    results[name] = {
      http: await pageRuns(context, server.url, name === 'page', 'kept'),
      file: await pageRuns(context, pathToFileURL(path.resolve(file)).href, name === 'page', 'kept'),
    };
    // Straight into a chosen file: the picker needs the private file system
    // for its answer, so only from http.
    if (name === 'page') results[name].picked = await pageRuns(context, server.url, false, 'picked');
    await server.close();
  }
  await context.close();

  const cliRate = rate(median(native));
  const jobLine = (m) => {
    console.log(`${''.padEnd(42)}longest main-thread task: ${m.longest.toFixed(0)} ms ` +
      '(goal: none over 100 ms; 0: none over 50 ms)');
  };
  const line = (label, seconds, extra = '') =>
    console.log(`${label.padEnd(40)} ${(seconds * 1000).toFixed(0).padStart(6)} ms ` +
      `${rate(seconds).toFixed(0).padStart(5)} MB/s  ${(rate(seconds) / cliRate).toFixed(3)}x cli${extra}`);
  console.log(`file: ${sizeMiB} MiB of random bytes in ${options.dir}, both levels, ` +
    `median of ${rounds} rounds`);
  line('varnholt-cli', median(native));
  for (const [name, r] of Object.entries(results)) {
    for (const origin of ['http', 'file']) {
      const m = r[origin];
      if (m.bare) line(`bare copy, ${origin} (${m.bareHow})`, m.bare);
      const ofBare = m.bare ? `, ${(m.bare / m.ready).toFixed(2)}x bare copy` : '';
      line(`${name}, ${origin}, click to ready`, m.ready, ofBare);
      line(`${name}, ${origin}, click to saved (download)`, m.saved,
        m.ready ? `, download ${((m.saved - m.ready) / m.ready).toFixed(2)}x ready` : '');
      if (m.archive) {
        line(`${name}, ${origin}, save all as one ZIP`, m.archive,
          m.ready ? `, ${(m.archive / m.ready).toFixed(2)}x ready` : '');
      }
      jobLine(m);
    }
    if (r.picked) {
      line(`${name}, http, click to saved (picked file)`, r.picked.saved,
        `, ${(r.picked.saved / r.http.ready).toFixed(2)}x click to ready`);
      jobLine(r.picked);
    }
  }
  if (results.baseline) {
    for (const origin of ['http', 'file']) {
      console.log(`${origin}: this page against the baseline: ready ` +
        `${(results.baseline[origin].ready / results.page[origin].ready).toFixed(2)}x, saved ` +
        `${(results.baseline[origin].saved / results.page[origin].saved).toFixed(2)}x as fast`);
    }
  }
  console.log('goals: http ready >= 0.8x bare copy and >= 0.25x cli; saved into a picked file <= 1.25x ready; ' +
    'file:// twice the baseline');
  console.log(`load average (1, 5, 15 min): before ${loadBefore}, after ${load()}; ` +
    `${(await import('node:os')).cpus().length} CPUs`);
} finally {
  rmSync(work, { recursive: true, force: true });
}

#!/usr/bin/env node
// The browser page beside varnholt-cli, measured in the same run: a file
// enciphered with both levels in headless Chromium (from the click on
// Encrypt until the saved download is on disk, and the page's own job time
// until the result is ready to save), the same file through varnholt-cli,
// their ratio, and the longest main-thread task during the page's jobs.
//
// Usage: bench/web_bench.mjs [--cli build/cli/varnholt-cli]
//          [--page build-web/varnholt-web.html] [--size-mib 256] [--rounds 3] [--dir /var/tmp]
// Needs scripts/build-web and `npm ci` in tests/web (scripts/test-web does both).
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { launch, openPage, servePage } from '../tests/web/browser.mjs';

const { values: options } = parseArgs({
  options: {
    cli: { type: 'string', default: 'build/cli/varnholt-cli' },
    page: { type: 'string', default: 'build-web/varnholt-web.html' },
    'size-mib': { type: 'string', default: '256' },
    rounds: { type: 'string', default: '3' },
    dir: { type: 'string', default: '/var/tmp' },
  },
});
const sizeMiB = Number(options['size-mib']);
const rounds = Number(options.rounds);
const work = mkdtempSync(path.join(options.dir, 'varnholt-web-bench-'));
const source = path.join(work, 'source.bin');
const bytes = sizeMiB * 1024 * 1024;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
const rate = (seconds) => bytes / seconds / 1e6; // MB/s

try {
  // Random bytes, so nothing in the path can take a short cut.
  const fd = openSync(source, 'w');
  const block = randomBytes(1024 * 1024);
  for (let i = 0; i < sizeMiB; ++i) writeSync(fd, block);
  closeSync(fd);

  const native = [];
  for (let round = 0; round < rounds; ++round) {
    const dest = path.join(work, `native-${round}.bin`);
    const start = process.hrtime.bigint();
    const run = spawnSync(options.cli, ['encrypt', '-1', '-2', '--shift', '81', source, dest]);
    native.push(Number(process.hrtime.bigint() - start) / 1e9);
    if (run.status !== 0) throw new Error(`varnholt-cli failed: ${run.stderr}`);
    rmSync(dest);
  }

  const server = await servePage(options.page);
  const context = await launch();
  const page = await openPage(context, server.url);
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  });
  await page.setInputFiles('#file', source);
  await page.setChecked('#level1', true);
  await page.setChecked('#level2', true);
  await page.fill('#password', 'benchmark');
  const web = [];
  const webJob = [];
  let longest = 0;
  for (let round = 0; round < rounds; ++round) {
    await page.evaluate(() => { window.longTasks = []; });
    const start = process.hrtime.bigint();
    await page.click('#encrypt');
    await page.waitForSelector('#result:not([hidden])', { timeout: 600000 });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const saved = await download.path();
    web.push(Number(process.hrtime.bigint() - start) / 1e9);
    webJob.push(await page.evaluate(() => window.varnholtLastJob));
    longest = Math.max(longest, ...(await page.evaluate(() => window.longTasks)), 0);
    rmSync(saved);
  }
  await context.close();
  await server.close();

  const nativeRate = rate(median(native));
  const webRate = rate(median(web));
  console.log(`file: ${sizeMiB} MiB, both levels, median of ${rounds} rounds`);
  console.log(`varnholt-cli:              ${nativeRate.toFixed(0)} MB/s`);
  console.log(`page, click to saved file: ${webRate.toFixed(0)} MB/s`);
  const job = webJob.sort((a, b) => a.seconds - b.seconds)[Math.floor(webJob.length / 2)];
  console.log(`page, job until ready:     ${rate(job.seconds).toFixed(0)} MB/s ` +
    `(in the worker: reading the file ${(job.readMs / 1000).toFixed(2)} s, ` +
    `the C++ core ${(job.transformMs / 1000).toFixed(2)} s = ${rate(job.transformMs / 1000).toFixed(0)} MB/s, ` +
    `storing the result ${(job.storeMs / 1000).toFixed(2)} s)`);
  console.log(`ratio page/native:         ${(webRate / nativeRate).toFixed(2)} (goal: at least 0.25)`);
  console.log(`longest main-thread task during the jobs: ${longest.toFixed(0)} ms ` +
    '(goal: none over 100 ms; 0: no task over 50 ms)');
} finally {
  rmSync(work, { recursive: true, force: true });
}

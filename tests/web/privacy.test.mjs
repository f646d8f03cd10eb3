// No deciphered byte on disk but in the file the user saves: after each way
// a result is made and saved, the browser's profile (every file of it, the
// origin's storage and the browser's blob storage among them) is searched
// for a marker the plain bytes hold, and holds none.
//   VARNHOLT_CLI=build/cli/varnholt-cli VARNHOLT_PAGE=build-web/varnholt-web.html \
//     node --test tests/web/privacy.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { cli, launch, servePage } from './browser.mjs';

const cliPath = path.resolve(process.env.VARNHOLT_CLI || 'build/cli/varnholt-cli');
const pageFile = path.resolve(process.env.VARNHOLT_PAGE || 'build-web/varnholt-web.html');
const work = mkdtempSync(path.join(tmpdir(), 'varnholt-privacy-test-'));
let server;

before(async () => { server = await servePage(pageFile); });
after(async () => { await server?.close(); });

// Plain bytes that hold a marker every 64 KiB, and their enciphered copy.
function plainAndEnciphered(name, size) {
  const marker = Buffer.from(`varnholt-plain-${randomBytes(12).toString('hex')}`);
  const plain = randomBytes(size);
  for (let at = 0; at + marker.length <= size; at += 65536) marker.copy(plain, at);
  const file = path.join(work, name);
  writeFileSync(`${file}.plain`, plain);
  cli(cliPath, ['encrypt', '-1', '-2', '--shift', '77', `${file}.plain`, file]);
  return { marker, plain, file };
}

// The profile's files that hold the marker.
function holding(profile, marker) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const at = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(at);
      else if (entry.isFile()) {
        let bytes;
        try { bytes = readFileSync(at); } catch { continue; } // gone while read
        if (bytes.includes(marker)) found.push(path.relative(profile, at));
      }
    }
  };
  walk(profile);
  return found;
}

const withoutPickers = () => {
  for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
    delete window[name];
    delete Window.prototype[name];
  }
};

// The pickers answered with a folder of the origin's private file system,
// which the test empties before it searches: that folder stands for the
// user's own disk.
const pickInto = (p, folder) => p.evaluate((name) => {
  const picked = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
  window.showSaveFilePicker = async ({ suggestedName }) => (await picked()).getFileHandle(suggestedName, { create: true });
  window.showDirectoryPicker = picked;
}, folder);
const pickedNames = (p, folder) => p.evaluate(async (name) => {
  const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
  const names = [];
  for await (const key of dir.keys()) names.push(key);
  return names.sort();
}, folder);
const emptyPicked = (p, folder) => p.evaluate(async (name) =>
  (await navigator.storage.getDirectory()).removeEntry(name, { recursive: true }).catch(() => {}), folder);

async function open(context, url) {
  const p = await context.newPage();
  await p.goto(url);
  await p.waitForSelector('body[data-ready="true"]');
  return p;
}

async function decipher(p, files) {
  await p.setInputFiles('#file', files);
  await p.setChecked('#level1', true);
  await p.setChecked('#level2', true);
  // "M" is 77 in windows-1252, the shift the files were enciphered with.
  await p.fill('#password', 'M');
}

const statusMatching = (p, pattern) => p.waitForFunction((source) =>
  new RegExp(source).test(document.getElementById('status').textContent), pattern.source, { timeout: 120000 });

// Each way a result is made: what the user does, then what is left to
// search (the profile is searched with the page still open and again after
// the browser is closed).
const cases = [
  { what: 'kept and saved, http', url: () => server.url, pickers: false },
  { what: 'kept and saved, file://', url: () => pathToFileURL(pageFile).href, pickers: false },
  { what: 'into a picked folder', url: () => server.url, pickers: true },
  { what: 'a crash while writing into a picked folder', url: () => server.url, pickers: true, crash: true },
  { what: 'a job as soon as the page is ready, with an earlier session\'s leftovers', url: () => server.url,
    pickers: false, leftovers: 300 },
];

describe('no plain byte in the profile', () => {
  for (const [n, c] of cases.entries()) {
    test(c.what, async () => {
      const context = await launch({ locale: 'en-US' });
      try {
        if (!c.pickers) await context.addInitScript(withoutPickers);
        const size = c.crash ? 96 * 1024 * 1024 : 12 * 1024 * 1024;
        const one = plainAndEnciphered(`one-${n}.bin`, size);
        const two = plainAndEnciphered(`two-${n}.bin`, 300000);
        if (c.leftovers) {
          const other = await context.newPage();
          await other.goto(new URL('/other.html', server.url).href);
          await other.evaluate(async (count) => {
            const dir = await (await navigator.storage.getDirectory())
              .getDirectoryHandle('varnholt-results-earlier', { create: true });
            for (let i = 0; i < count; ++i) await dir.getFileHandle(`result-${i}`, { create: true });
          }, c.leftovers);
          await other.close();
        }
        const p = await open(context, c.url());
        if (c.pickers) await pickInto(p, 'picked');
        await decipher(p, [one.file, two.file]);
        await p.click('#decrypt');
        if (c.crash) {
          await p.waitForFunction(() => /^[1-9]\d? %/.test(document.getElementById('progress-text').textContent),
            null, { timeout: 120000 });
          await p.goto('chrome://crash').catch(() => {});
          const after = await open(context, new URL('/other.html', server.url).href.replace('other.html', 'varnholt-web.html'));
          // Nothing there looks like a result: only a hidden part, if anything.
          for (const name of await pickedNames(after, 'picked')) assert.match(name, /^\./, name);
          await emptyPicked(after, 'picked');
          await after.close();
        } else if (c.pickers) {
          await statusMatching(p, /^Done: 2 of 2 files saved into picked\.$/);
          assert.deepEqual(await pickedNames(p, 'picked'), ['one-2.bin', 'two-2.bin']);
          // The search sees the origin's files: the picked folder's, until it is emptied.
          assert.notDeepEqual(holding(context.profile, two.marker), []);
          await emptyPicked(p, 'picked');
        } else {
          await statusMatching(p, /^Done: 2 of 2 files ready to save\.$/);
          for (const [index, { plain }] of [one, two].entries()) {
            const [download] = await Promise.all([p.waitForEvent('download'),
              p.locator('#results a.save').nth(index).click()]);
            assert.ok(readFileSync(await download.path()).equals(plain));
          }
          const [download] = await Promise.all([p.waitForEvent('download'), p.click('#save-all')]);
          await download.path();
        }
        if (c.leftovers) {
          const left = await p.evaluate(async () => {
            const names = [];
            for await (const key of (await navigator.storage.getDirectory()).keys()) names.push(key);
            return names;
          });
          assert.ok(!left.includes('varnholt-results-earlier'), 'the earlier session\'s results are gone');
        }
        assert.deepEqual([...holding(context.profile, one.marker), ...holding(context.profile, two.marker)], [],
          'with the page open');
        await context.close();
        assert.deepEqual([...holding(context.profile, one.marker), ...holding(context.profile, two.marker)], [],
          'after the browser closed');
      } finally {
        await context.close().catch(() => {});
      }
    });
  }
});

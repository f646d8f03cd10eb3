// The browser page in a real browser: its bytes against varnholt-cli's, the
// command line's refusals, recover's report against the command line's,
// several files, drop, keyboard, Escape, file://, and not one network request.
//   VARNHOLT_CLI=build/cli/varnholt-cli VARNHOLT_PAGE=build-web/varnholt-web.html \
//     node --test tests/web/
import { spawnSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { cli, cliArgs, launch, openPage, servePage } from './browser.mjs';

const cliPath = path.resolve(process.env.VARNHOLT_CLI || 'build/cli/varnholt-cli');
const pageFile = path.resolve(process.env.VARNHOLT_PAGE || 'build-web/varnholt-web.html');
const work = mkdtempSync(path.join(tmpdir(), 'varnholt-web-test-'));

let context, server, page;
const requests = [];
const consoleErrors = [];

// Reproducible bytes of every value.
function randomBytes(size, seed) {
  const bytes = Buffer.alloc(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; ++i) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    bytes[i] = x & 0xff;
  }
  return bytes;
}

function writeInput(name, bytes) {
  const file = path.join(work, name);
  writeFileSync(file, bytes);
  return file;
}

// The reference: varnholt-cli on the same input and settings.
function cliOutput(file, settings) {
  const dest = `${file}.cli-${Date.now()}-${Math.random()}`;
  cli(cliPath, [...cliArgs(settings), file, dest],
    settings.level2 ? `${settings.password}\n` : undefined);
  return readFileSync(dest);
}

// The saved bytes of the index-th result of the last job.
async function saveResult(p, index = 0) {
  const link = p.locator('#results a.save').nth(index);
  await link.waitFor();
  const [download] = await Promise.all([p.waitForEvent('download'), link.click()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

const statusText = (p) => p.textContent('#status');
// Waits until the status line matches, and gives it.
async function statusMatching(p, pattern) {
  await p.waitForFunction((source) => new RegExp(source).test(
    document.getElementById('status').textContent), pattern.source, { timeout: 120000 });
  return statusText(p);
}

// One job through the page's controls, as a user does it; the saved bytes.
async function setUp(p, files, settings) {
  if (files !== null) await p.setInputFiles('#file', files);
  await p.setChecked('#level1', !!settings.level1);
  await p.setChecked('#level2', !!settings.level2);
  await p.fill('#password', settings.password || '');
  await p.selectOption('#code-page', String(settings.codePage || 1252));
}

async function pageOutput(p, file, settings) {
  await setUp(p, file, settings);
  await p.click(settings.encrypt ? '#encrypt' : '#decrypt');
  return saveResult(p);
}

// The browsers without the File System Access pickers: results are kept by
// the page and saved as downloads. A test gives a page the pickers back with
// pickInto.
const withoutPickers = () => {
  for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
    delete window[name];
    delete Window.prototype[name];
  }
};

// The pickers, answered as a user would: the save picker with a file of the
// suggested name, the folder picker with the folder given, both in the
// origin's private file system, which the test then reads.
async function pickInto(p, folder) {
  await p.evaluate((name) => {
    const picked = async () => (await navigator.storage.getDirectory())
      .getDirectoryHandle(name, { create: true });
    window.showSaveFilePicker = async ({ suggestedName }) =>
      (await picked()).getFileHandle(suggestedName, { create: true });
    window.showDirectoryPicker = picked;
  }, folder);
}

// Every file under a folder of the origin's private file system, by path.
function pickedFiles(p, folder) {
  return p.evaluate(async (name) => {
    const files = {};
    const walk = async (dir, at) => {
      for await (const [child, handle] of dir.entries()) {
        if (handle.kind === 'directory') await walk(handle, `${at}${child}/`);
        else files[at + child] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
      }
    };
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true }), '');
    return files;
  }, folder);
}

before(async () => {
  context = await launch({ locale: 'en-US' });
  await context.addInitScript(withoutPickers);
  context.on('request', (request) => requests.push(request.url()));
  context.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  server = await servePage(pageFile);
  page = await openPage(context, server.url);
});

after(async () => {
  await context?.close();
  await server?.close();
});

describe('the page writes the bytes varnholt-cli writes', () => {
  // 0 and 1: no pair; 1025: an odd tail; the last crosses a seam of the
  // worker's 16 MiB chunks and ends on an unpaired byte.
  const sizes = [0, 1, 1025, 16 * 1024 * 1024 + 4097];
  const mixes = [{ level1: true, level2: false },
    { level1: false, level2: true }, { level1: true, level2: true }];
  for (const size of sizes) {
    test(`${size} bytes, every level mix, both directions`, async () => {
      const file = writeInput(`input-${size}.bin`, randomBytes(size, size + 7));
      for (const mix of mixes) {
        for (const encrypt of [true, false]) {
          const settings = { ...mix, encrypt, password: 'Sommer 1998' };
          const got = await pageOutput(page, file, settings);
          assert.equal(got.bytes.length, size);
          assert.ok(got.bytes.equals(cliOutput(file, settings)),
            `${JSON.stringify(settings)} differs from varnholt-cli`);
          // Done is 100 %, an empty file too.
          assert.match(await page.textContent('#progress-text'), /^100 %/);
        }
      }
    });
  }

  test('a non-ASCII password counts in the chosen code page', async () => {
    const file = writeInput('text.txt', Buffer.from('Dear diary, the key is under the mat.\n'));
    const outputs = [];
    // Deciphering: there the command line, as the window did, counts a letter
    // the code page lacks as '?' (enciphering, it refuses one).
    for (const [codePage, missing] of [[1252, '7th, 8th and 9th'], [1251, '3rd and 4th']]) {
      const settings = { encrypt: false, level2: true, password: 'Grüße Жук€', codePage };
      const got = await pageOutput(page, file, settings);
      assert.ok(got.bytes.equals(cliOutput(file, settings)), `code page ${codePage}`);
      // ... and says so where it shows the result.
      const warning = await page.textContent('#warning');
      assert.ok(warning.includes(`password's ${missing} characters are not in windows-${codePage}`) &&
        warning.includes("taken as '?'"), warning);
      outputs.push(got.bytes);
    }
    // Each page drops the other's letters, so the two shifts differ.
    assert.ok(!outputs[0].equals(outputs[1]));

    // A Cyrillic password under Windows-1251 enciphers as on the command line.
    const settings = { encrypt: true, level1: true, level2: true, password: 'Жук', codePage: 1251 };
    const got = await pageOutput(page, file, settings);
    assert.ok(got.bytes.equals(cliOutput(file, settings)));
    assert.ok(await page.isHidden('#warning'));
  });

  test("the password's code page follows the browser's language", async () => {
    const english = await openPage(context, server.url);
    assert.equal(await english.inputValue('#code-page'), '1252');
    await english.close();
    // The script subtag counts too: Serbian in Latin letters is Central European.
    for (const [locale, codePage] of [['ru-RU', '1251'], ['sr-Latn-RS', '1250']]) {
      const other = await launch({ locale });
      try {
        const p = await openPage(other, server.url);
        assert.equal(await p.inputValue('#code-page'), codePage, locale);
      } finally {
        await other.close();
      }
    }
  });

});

describe('the command line\'s refusals: nothing runs, nothing to save, the reason shown', () => {
  const cases = [
    { what: 'no level', settings: { encrypt: true, password: 'x' },
      reason: 'nothing to do: neither Level 1 nor Level 2 is on' },
    { what: 'no level, deciphering', settings: { encrypt: false },
      reason: 'nothing to do: neither Level 1 nor Level 2 is on' },
    { what: 'Level 2 with an empty password', settings: { encrypt: false, level1: true, level2: true },
      reason: 'empty password' },
    { what: 'after a job whose links stand', settings: { encrypt: true }, after: true,
      reason: 'nothing to do: neither Level 1 nor Level 2 is on' },
    { what: 'a character the code page lacks', settings: { encrypt: true, level2: true,
      password: 'Жук', codePage: 1252 },
      reason: "the password's 1st, 2nd and 3rd characters are not in windows-1252" },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const file = writeInput(c.after ? 'earlier.txt' : 'refused.txt', Buffer.from('plain words\n'));
      // The file stays chosen after a job, its links with it.
      if (c.after) await pageOutput(page, file, { encrypt: true, level1: true });
      await setUp(page, c.after ? null : file, c.settings);
      // Said beside the buttons before any click ...
      await page.waitForFunction((reason) =>
        document.getElementById('check').textContent.toLowerCase().includes(reason.toLowerCase()),
      c.reason);
      // ... and again, as the refusal, when the button is pressed anyway.
      await page.click(c.settings.encrypt ? '#encrypt' : '#decrypt');
      const status = await statusMatching(page, /refused/);
      assert.equal(status, `${c.settings.encrypt ? 'Encrypt' : 'Decrypt'} refused: ${c.reason}. ` +
        'Nothing was saved.' + (c.after ? " The list below is the previous job's." : ''));
      assert.equal(await page.locator('#results a.save').count(), c.after ? 1 : 0);
      assert.ok(await page.isEnabled('#encrypt'), 'the page takes the next job');
    });
  }
});

// Files of several kinds enciphered by varnholt-cli, recovered by both front
// ends: the page offers exactly the command line's candidates that pass
// recover's bar, with its kinds, shifts, scores and margin, or its reason.
describe('recover finds what varnholt-cli recover finds', () => {
  const text = Buffer.from(
    'It was the best of times, it was the worst of times, it was the age of wisdom, ' +
    'it was the age of foolishness, it was the epoch of belief, it was the epoch of ' +
    'incredulity, it was the season of Light, it was the season of Darkness.\n'.repeat(40));
  const pdf = Buffer.from('%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n' +
    '2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page ' +
    '/Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n4 0 obj\n<< /Length 44 >>' +
    '\nstream\nBT /F1 24 Tf 100 700 Td (Hello) Tj ET\nendstream\nendobj\n' +
    'trailer\n<< /Root 1 0 R >>\n%%EOF\n'.repeat(20));
  const cases = [
    { name: 'archive.zip', plain: zipOf('notes.txt', text), level1: true, level2: true,
      password: 'alpha' },
    { name: 'paper.pdf', plain: pdf, level1: false, level2: true, password: 'zebra' },
    { name: 'notes.txt', plain: text, level1: true, level2: false },
    { name: 'noise.bin', plain: randomBytes(4096, 42), level1: true, level2: true, password: 'x' },
    { name: 'tiny.txt', plain: Buffer.from('abc'), level1: true },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const plain = writeInput(c.name, c.plain);
      const enciphered = writeInput(`${c.name}.enc`, cliOutput(plain, { encrypt: true, ...c }));
      // Its status says whether it could tell; the report is the same either way.
      const expected = JSON.parse(spawnSync(cliPath, ['recover', '--json', enciphered]).stdout);
      await page.setInputFiles('#file', enciphered);
      await page.click('#recover');
      await page.locator('#candidates tr').first().waitFor();
      const rows = await page.locator('#candidates tr').evaluateAll((trs) =>
        trs.map((tr) => [...tr.cells].map((td) => td.textContent).concat(tr.dataset.score)));
      if (expected.cannot_tell) {
        assert.deepEqual(rows, [[`Cannot tell: ${expected.cannot_tell}`, undefined]]);
        return;
      }
      // Candidates of equal score may come in either order (the two builds'
      // sorts differ), so each score's group is compared as a set; where a
      // group may go on past the last listed, only its kinds.
      const offered = expected.candidates.filter((x) => x.offered);
      const cut = offered[offered.length - 1].score.toFixed(1);
      const key = (kind, score, shift, password) =>
        [score, kind, ...(score === cut ? [] : [shift, password])].join(' | ');
      assert.deepEqual(rows.map((cells) => key(cells[0], cells[6], cells[2], cells[4])).sort(),
        offered.map((x) => key(x.kind + x.why, x.score.toFixed(1),
          x.level2 ? String(x.shift) : '–', x.password || '–')).sort());
      assert.equal(rows[0][0], expected.kind + expected.why);
      // The words of each candidate's confidence are the report's.
      for (const cells of rows) {
        const same = offered.filter((x) => x.score.toFixed(1) === cells[6] && x.kind + x.why === cells[0]);
        assert.ok(same.some((x) => x.confidence === cells[3]), cells[3]);
      }
      // The status is one sentence; whether recover is sure, and why not,
      // is the report's, beside the table; no word of a job not asked for.
      assert.equal(await statusText(page),
        `Recover: ${offered.length} setting${offered.length === 1 ? '' : 's'} for ${c.name}.enc, the likeliest first.`);
      assert.equal(await page.textContent('#recover-verdict'), expected.sure ? '' : `Not sure: ${expected.unsure}.`);
      assert.equal(await page.getAttribute('#status', 'class'), '');
      assert.equal(await page.textContent('#check'), '');
      // One click deciphers with the best, and says it used a shift, not the
      // typed password (which it leaves alone).
      await page.fill('#password', 'typed');
      await page.locator('#candidates tr').first().locator('button').click();
      const got = await saveResult(page);
      assert.ok(got.bytes.equals(c.plain));
      assert.equal(got.name, c.name);
      assert.match(await statusText(page), /its shift was used in place of the password/);
      assert.equal(await page.inputValue('#password'), 'typed');
      assert.equal(await page.textContent('#check'), '', 'nothing said of the password the job did not use');
    });
  }
});

// A stored ZIP archive of one file, as any zip tool writes it.
function zipOf(name, data) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  let crc = 0xffffffff;
  for (const byte of data) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  crc = (crc ^ 0xffffffff) >>> 0;
  const fileName = Buffer.from(name);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt32LE(crc, 14);
  local.writeUInt32LE(data.length, 18);
  local.writeUInt32LE(data.length, 22);
  local.writeUInt16LE(fileName.length, 26);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt32LE(crc, 16);
  central.writeUInt32LE(data.length, 20);
  central.writeUInt32LE(data.length, 24);
  central.writeUInt16LE(fileName.length, 28);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(46 + fileName.length, 12);
  end.writeUInt32LE(30 + fileName.length + data.length, 16);
  return Buffer.concat([local, fileName, data, central, fileName, end]);
}

// Several files at once, dropped: each its own result, each as the CLI's.
test('three files dropped at once give three results', async () => {
  const inputs = [['one.txt', 100, 1], ['two.bin', 5001, 2], ['three', 0, 3]]
    .map(([name, size, seed]) => ({ name, bytes: randomBytes(size, seed) }));
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const { name, data } of list) transfer.items.add(new File([new Uint8Array(data)], name));
    return transfer;
  }, inputs.map(({ name, bytes }) => ({ name, data: [...bytes] })));
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer });
  // The dropped files are what the page shows, the file input too.
  assert.match(await page.textContent('#file-info'), /^3 files, /);
  assert.deepEqual(await page.evaluate(() =>
    [...document.getElementById('file').files].map((f) => f.name)), ['one.txt', 'two.bin', 'three']);
  const settings = { encrypt: true, level1: true, level2: true, password: 'Sommer' };
  await page.setChecked('#level1', true);
  await page.setChecked('#level2', true);
  await page.fill('#password', settings.password);
  await page.selectOption('#code-page', '1252');
  await page.click('#encrypt');
  await statusMatching(page, /^Done: 3 of 3 files ready to save\.$/);
  const expected = inputs.map(({ name, bytes }) => cliOutput(writeInput(name, bytes), settings));
  for (const [index, { name }] of inputs.entries()) {
    const got = await saveResult(page, index);
    assert.equal(got.name, `${name}.enc`);
    assert.ok(got.bytes.equals(expected[index]), name);
  }
});

test('Escape cancels: nothing to save, no figures of the cancelled job', async () => {
  const p = await openPage(context, server.url);
  const file = writeInput('long.bin', randomBytes(96 * 1024 * 1024, 8));
  await setUp(p, file, { level1: true });
  await p.click('#encrypt');
  // The first figures are in; then Escape, wherever the focus is.
  await p.waitForFunction(() => /^\d+ %, /.test(document.getElementById('progress-text').textContent));
  await p.keyboard.press('Escape');
  assert.equal(await statusMatching(p, /^Cancelled/), 'Cancelled; nothing was saved.');
  assert.equal(await p.textContent('#progress-text'), '');
  assert.equal(await p.locator('#results a.save').count(), 0);
  assert.equal(await p.evaluate(() => document.activeElement.id), 'encrypt');
  await p.close();
});

test('a dropped file is the file shown', async () => {
  const bytes = randomBytes(3001, 5);
  await setUp(page, writeInput('chosen-before.bin', Buffer.from('x')), { level1: true });
  const dataTransfer = await page.evaluateHandle((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'dropped.bin'));
    return transfer;
  }, [...bytes]);
  await page.click('#encrypt');
  await page.waitForSelector('#results a.save');
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer });
  assert.match(await page.textContent('#file-info'), /^dropped\.bin, /);
  // A new file clears the last job's figures and results.
  assert.equal(await page.textContent('#progress-text'), '');
  assert.equal(await page.locator('#results a.save').count(), 0);
  assert.equal(await page.evaluate(() => document.getElementById('file').files[0].name),
    'dropped.bin');
  await page.setChecked('#level1', true);
  await page.setChecked('#level2', false);
  await page.click('#encrypt');
  const got = await saveResult(page);
  assert.equal(got.name, 'dropped.bin.enc');
  const file = writeInput('dropped.bin', bytes);
  assert.ok(got.bytes.equals(cliOutput(file, { encrypt: true, level1: true })));
});

test('keyboard alone: choose, Level 1, Encrypt, save', async () => {
  const p = await openPage(context, server.url);
  const file = writeInput('keys.bin', randomBytes(777, 3));
  const focused = () => p.evaluate(() => document.activeElement.id || document.activeElement.className);
  // Playwright starts intercepting the chooser when the first listener is
  // added, without waiting: listening a few round trips before the key
  // keeps a busy machine from opening the chooser before that.
  const chooserShown = p.waitForEvent('filechooser');
  await p.keyboard.press('Tab');
  assert.equal(await focused(), 'file');
  const [chooser] = await Promise.all([chooserShown, p.keyboard.press('Space')]);
  await chooser.setFiles(file);
  for (const next of ['folder-button', 'level1']) {
    await p.keyboard.press('Tab');
    assert.equal(await focused(), next);
  }
  await p.keyboard.press('Space');
  for (let i = 0; i < 4; ++i) await p.keyboard.press('Tab'); // level2, password, code-page, encrypt
  assert.equal(await focused(), 'encrypt');
  await p.keyboard.press('Enter');
  await p.waitForSelector('#results a.save');
  assert.equal(await focused(), 'save');
  const [download] = await Promise.all([p.waitForEvent('download'), p.keyboard.press('Enter')]);
  const got = readFileSync(await download.path());
  assert.ok(got.equals(cliOutput(file, { encrypt: true, level1: true })));
  assert.equal(await p.textContent('#progress-text').then((t) => t.startsWith('100 %')), true);
  await p.close();
});

describe('a file changed or removed after it was chosen', () => {
  const change = (file) => writeInput(path.basename(file), randomBytes(3000, 29));
  // From file:// the result is kept another way, so its failure is too.
  const cases = [
    ['changed', change, () => server.url],
    ['removed', (file) => rmSync(file), () => server.url],
    ['changed from file://', change, () => pathToFileURL(pageFile).href],
  ];
  for (const [what, change, url] of cases) {
    test(`${what}: one plain sentence, nothing to save`, async () => {
      const p = await openPage(context, url());
      const file = writeInput(`${what.split(' ')[0]}.bin`, randomBytes(2000, 23));
      await setUp(p, file, { level1: true });
      change(file);
      await p.click('#encrypt');
      assert.equal(await statusMatching(p, /^Failed: /), `Failed: ${path.basename(file)} changed or was ` +
        'removed after it was chosen; choose it again. Nothing was saved.');
      assert.equal(await p.locator('#results a.save').count(), 0);
      assert.ok(await p.isEnabled('#encrypt'), 'the page takes the next job');
      await p.close();
    });
  }
});

test('opened from file:// it works', async () => {
  const p = await openPage(context, pathToFileURL(pageFile).href);
  const file = writeInput('local.bin', randomBytes(5000, 11));
  const settings = { encrypt: true, level1: true, level2: true, password: 'disk' };
  const got = await pageOutput(p, file, settings);
  assert.ok(got.bytes.equals(cliOutput(file, settings)));
  await p.close();
});

test('into the file the user picks, without a limit; where no picker, the limit said', async () => {
  const p = await openPage(context, server.url);
  await pickInto(p, 'single');
  const file = writeInput('large.bin', randomBytes(3001, 17));
  const settings = { encrypt: true, level1: true, level2: true, password: 'big' };
  await setUp(p, file, settings);
  await p.click('#encrypt');
  assert.equal(await statusMatching(p, /^Done: /), 'Done: saved as large.bin.enc, 2.9 KiB.');
  assert.ok(Buffer.from((await pickedFiles(p, 'single'))['large.bin.enc']).equals(cliOutput(file, settings)));
  assert.equal(await p.locator('#results a.save').count(), 0, 'no download offered as well');

  // A job that fails half way (the source changed) takes away the file the
  // picker made for it.
  const failing = writeInput('failing.bin', randomBytes(3001, 19));
  await p.setInputFiles('#file', failing);
  writeInput('failing.bin', randomBytes(4001, 19));
  await p.click('#encrypt');
  assert.match(await statusMatching(p, /^Failed: /), /failing\.bin changed or was removed/);
  assert.deepEqual(Object.keys(await pickedFiles(p, 'single')), ['large.bin.enc']);

  // One byte over the limit, as a sparse file: nothing of it is read.
  await p.evaluate(withoutPickers);
  const huge = path.join(work, 'huge.bin');
  writeFileSync(huge, '');
  truncateSync(huge, 2 ** 30 + 1);
  await p.setInputFiles('#file', huge);
  await p.click('#encrypt');
  const status = await statusMatching(p, /at most/);
  assert.match(status, /^huge\.bin is 1\.0 GiB\. This browser can save at most 1\.0 GiB/);
  assert.match(status, /varnholt-cli/);
  await p.close();
});

// Saving into a folder the user picks: nothing there is replaced unasked,
// no two results share a name, and the page says what went where.
describe('into a chosen folder: nothing replaced unasked, nothing collapsed', () => {
  const plain = (text) => Buffer.from(`${text}\n`.repeat(20));
  // sources: [path, bytes]; there: what the folder holds before; answer: to
  // the question, if one comes; saved: what it holds after, by path, as the
  // source whose result it is (or a Buffer that stays).
  const old = Buffer.from('the report that was there first');
  const cases = [
    { what: 'a name taken, keep both', answer: 'keep',
      sources: [['report.txt', plain('new')], ['other.txt', plain('other')]],
      there: { 'report.txt.enc': old },
      saved: { 'report.txt.enc': old, 'report (2).txt.enc': 'report.txt', 'other.txt.enc': 'other.txt' },
      status: 'Done: 2 of 2 files saved into PICKED; 1 under a new name, their own being taken; see the list.' },
    { what: 'a name taken, skip', answer: 'skip',
      sources: [['report.txt', plain('new')], ['other.txt', plain('other')]],
      there: { 'report.txt.enc': old },
      saved: { 'report.txt.enc': old, 'other.txt.enc': 'other.txt' },
      status: 'Done: 1 of 2 files saved into PICKED; 1 skipped, their names being taken; see the list.' },
    { what: 'a name taken, replace', answer: 'replace',
      sources: [['report.txt', plain('new')], ['other.txt', plain('other')]],
      there: { 'report.txt.enc': old },
      saved: { 'report.txt.enc': 'report.txt', 'other.txt.enc': 'other.txt' },
      status: 'Done: 2 of 2 files saved into PICKED.' },
    { what: 'a name taken, cancel', answer: 'cancel',
      sources: [['report.txt', plain('new')], ['other.txt', plain('other')]],
      there: { 'report.txt.enc': old }, saved: { 'report.txt.enc': old }, status: 'Nothing saved.' },
    { what: 'two results of one name', sources: [['a/report.txt', plain('a')], ['b/report.txt', plain('b')]],
      saved: { 'report.txt.enc': 'a/report.txt', 'report (2).txt.enc': 'b/report.txt' },
      status: 'Done: 2 of 2 files saved into PICKED; 1 under a new name, their own being taken; see the list.' },
    { what: 'a folder keeps its paths, sorted, a leading dot too', folder: true,
      sources: [['ünï/x.txt', plain('u')], ['a b/x.txt', plain('ab')], ['.profile', plain('dot')],
        ['a b/c/x.txt', plain('c')]],
      saved: { 'a b/x.txt.enc': 'a b/x.txt', 'a b/c/x.txt.enc': 'a b/c/x.txt', '.profile.enc': '.profile',
        'ünï/x.txt.enc': 'ünï/x.txt' },
      order: ['.profile', 'a b/c/x.txt', 'a b/x.txt', 'ünï/x.txt'],
      status: 'Done: 4 of 4 files saved into PICKED.' },
  ];
  for (const [n, c] of cases.entries()) {
    test(c.what, async () => {
      const p = await openPage(context, server.url);
      const picked = `picked-${n}`;
      await pickInto(p, picked);
      await p.evaluate(async ({ folder, there }) => {
        const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder, { create: true });
        for (const [name, bytes] of Object.entries(there)) {
          const writable = await (await dir.getFileHandle(name, { create: true })).createWritable();
          await writable.write(new Uint8Array(bytes));
          await writable.close();
        }
      }, { folder: picked, there: Object.fromEntries(Object.entries(c.there || {}).map(([k, v]) => [k, [...v]])) });
      const top = mkdtempSync(path.join(work, 'tree-'));
      const sourceOf = {};
      for (const [name, bytes] of c.sources) {
        const file = path.join(top, 'chosen', name);
        mkdirSync(path.dirname(file), { recursive: true });
        writeFileSync(file, bytes);
        sourceOf[name] = file;
      }
      const settings = { encrypt: true, level1: true, level2: true, password: 'Sommer' };
      await setUp(p, [], settings);
      if (c.folder) await p.setInputFiles('#folder', path.join(top, 'chosen'));
      else await p.setInputFiles('#file', c.sources.map(([name]) => sourceOf[name]));
      if (c.order) {
        await p.waitForFunction(() => /^4 files from chosen, [^:]*: \.profile, a b\/c\/x\.txt, a b\/x\.txt and 1 more$/
          .test(document.getElementById('file-info').textContent));
      }
      await p.click('#encrypt');
      if (c.answer) {
        await p.locator('#ask[open]').waitFor();
        assert.match(await p.textContent('#ask-text'), /report\.txt\.enc/);
        await p.click(`#ask button[value="${c.answer}"]`);
      }
      assert.equal(await statusMatching(p, /^(Done|Nothing|Failed|Cancelled)/),
        c.status.replace('PICKED', picked));
      if (c.order) {
        assert.deepEqual(await p.locator('#results .name').allTextContents(), c.order);
      }
      const got = await pickedFiles(p, picked);
      assert.deepEqual(Object.keys(got).sort(), Object.keys(c.saved).sort());
      for (const [name, from] of Object.entries(c.saved)) {
        const want = Buffer.isBuffer(from) ? from : cliOutput(sourceOf[from], settings);
        assert.ok(Buffer.from(got[name]).equals(want), name);
      }
      // Each result's line says where it went.
      for (const line of await p.locator('#results .line').allTextContents())
        assert.match(line, new RegExp(`^(saved as ${picked}/|skipped: ${picked}/)`), line);
      await p.close();
    });
  }
});

// Every file of the origin's private file system, as another page of the
// origin reads it; true where one holds these bytes.
function readableFrom(p, needle) {
  return p.evaluate(async (bytes) => {
    const wanted = new Uint8Array(bytes);
    const holds = (data) => {
      outer: for (let i = 0; i + wanted.length <= data.length; ++i) {
        for (let j = 0; j < wanted.length; ++j) if (data[i + j] !== wanted[j]) continue outer;
        return true;
      }
      return false;
    };
    const found = [];
    let count = 0;
    // What goes while it is read (the page's next opening clears up) was not readable.
    const gone = (error) => { if (error.name !== 'NotFoundError') throw error; };
    const walk = async (dir, at) => {
      for await (const [name, handle] of dir.entries()) {
        if (handle.kind === 'directory') await walk(handle, `${at}${name}/`).catch(gone);
        else {
          ++count;
          const data = await handle.getFile().then((f) => f.arrayBuffer()).catch(gone);
          if (data && holds(new Uint8Array(data))) found.push(at + name);
        }
      }
    };
    await walk(await navigator.storage.getDirectory(), '');
    return { found, count };
  }, [...needle]);
}

describe('no result is readable in the origin\'s storage, from another page of it', () => {
  const cases = [
    ['while the page is open', async () => {}],
    ['after close', (p) => p.close()],
    ['after reload', (p) => p.reload()],
    ['after navigation', (p) => p.goto(new URL('/other.html', server.url).href)],
    ['after a crash', (p) => p.goto('chrome://crash').catch(() => {})],
  ];
  for (const [n, [what, leave]] of cases.entries()) {
    test(what, async () => {
      const p = await openPage(context, server.url);
      const file = writeInput(`kept-${n}.bin`, randomBytes(300000, 60 + n));
      const settings = { encrypt: true, level1: true };
      await setUp(p, file, settings);
      await p.click('#encrypt');
      await p.locator('#results a.save').waitFor();
      const result = cliOutput(file, settings);
      await leave(p);
      const other = await context.newPage();
      await other.goto(new URL('/other.html', server.url).href);
      // A piece from its middle: neither the result nor any part of it.
      const { found, count } = await readableFrom(other, result.subarray(150000, 150064));
      assert.deepEqual(found, []);
      if (n === 0) assert.ok(count > 0, 'the page keeps its result in the storage');
      // Where the tab ended and the browser let it, not even the sealed files stay.
      if (n > 0 && n < 4) {
        await other.waitForFunction(async () => {
          for await (const [name, dir] of (await navigator.storage.getDirectory()).entries()) {
            if (!name.startsWith('varnholt-results-')) continue;
            for await (const file of dir.keys()) if (file) return false;
          }
          return true;
        }, null, { timeout: 60000, polling: 200 });
      }
      await other.close();
      if (!p.isClosed()) await p.close();
    });
  }
});

describe('the same file chosen again after a change works', () => {
  for (const button of ['#encrypt', '#recover']) {
    test(button.slice(1), async () => {
      const p = await openPage(context, server.url);
      const file = writeInput(`again-${button.slice(1)}.txt`, Buffer.from('first words\n'.repeat(50)));
      // Listening a round trip before the click, as in the keyboard test.
      const choose = async () => {
        const shown = p.waitForEvent('filechooser');
        await p.evaluate(() => 0);
        await p.click('#file');
        await (await shown).setFiles(file);
      };
      await p.setChecked('#level1', true);
      await choose();
      writeInput(path.basename(file), Buffer.from('other words, longer\n'.repeat(50)));
      await p.click(button);
      assert.match(await statusMatching(p, /^Failed: /), /choose it again/);
      await choose();
      await p.click(button);
      if (button === '#encrypt') {
        const got = await saveResult(p);
        assert.ok(got.bytes.equals(cliOutput(file, { encrypt: true, level1: true })));
      } else {
        await p.locator('#candidates tr').first().waitFor();
      }
      await p.close();
    });
  }
});

// The password is a secret: no character of it appears in the page's text,
// its labels or its live regions, whatever the page says of it.
describe('no password character appears in the page', () => {
  const cases = [
    { what: 'enciphering refused', password: 'Жук', codePage: 1252, encrypt: true,
      said: "the password's 1st, 2nd and 3rd characters are not in windows-1252" },
    { what: 'deciphering with a character taken as ?', password: 'Grüße Жук€', codePage: 1251,
      encrypt: false, said: "password's 3rd and 4th characters are not in windows-1251" },
    { what: 'a job that runs', password: 'Ωμέγα', codePage: 1253, encrypt: true, said: '' },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const p = await openPage(context, server.url);
      const file = writeInput('secret.txt', Buffer.from('some words\n'));
      await setUp(p, file, { level1: true, level2: true, ...c });
      await p.click(c.encrypt ? '#encrypt' : '#decrypt');
      await statusMatching(p, /^(Done|Encrypt refused|Decrypt refused)/);
      const text = await p.evaluate(() => [document.body.innerText, document.title,
        ...[...document.querySelectorAll('[aria-label], [title], [aria-valuetext]')].map((e) =>
          `${e.getAttribute('aria-label')} ${e.title} ${e.getAttribute('aria-valuetext')}`)].join('\n'));
      if (c.said) assert.ok(text.includes(c.said), text);
      for (const ch of new Set(c.password.replace(/[ -~]/g, '')))
        assert.ok(!text.includes(ch), `${ch} shown`);
      await p.close();
    });
  }
});

// The flow as a user meets it: what greets the first load, a long list,
// recover's list and the jobs after it.
describe('the flow', () => {
  test('the first load says nothing is wrong before anything is chosen', async () => {
    const p = await openPage(context, server.url);
    assert.equal(await p.textContent('#check'), '');
    assert.equal(await p.textContent('#status'), 'Ready.');
    await p.setInputFiles('#file', writeInput('first.txt', Buffer.from('x')));
    await p.waitForFunction(() => document.getElementById('check').textContent !== '');
    assert.match(await p.textContent('#check'), /^Nothing to do/);
    await p.close();
  });

  test('200 files: a short file line, the list numbered in full', async () => {
    const p = await openPage(context, server.url);
    const names = Array.from({ length: 200 }, (_, i) => `file-${String(i + 1).padStart(3, '0')}.txt`);
    await p.setInputFiles('#file', names.map((name) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(name) })));
    const line = await p.textContent('#file-info');
    assert.match(line, /^200 files, .*: file-001\.txt, file-002\.txt, file-003\.txt and 197 more$/);
    await setUp(p, [], { level1: true });
    await p.click('#encrypt');
    await statusMatching(p, /^Done: 200 of 200 files ready to save\.$/);
    // The marker of item 200 fits left of the list's text.
    const room = await p.evaluate(() => parseFloat(getComputedStyle(document.getElementById('results')).paddingLeft));
    const width = await p.evaluate(() => {
      const probe = document.createElement('span');
      probe.textContent = '200.';
      document.getElementById('results').lastElementChild.append(probe);
      const w = probe.getBoundingClientRect().width;
      probe.remove();
      return w;
    });
    assert.ok(room > width + 4, `${room} px for a ${width} px number`);
    await p.close();
  });

  test("recover's table is in view after it, and a running job covers no control", async () => {
    const p = await openPage(context, server.url);
    await p.setViewportSize({ width: 800, height: 600 });
    const text = Buffer.from('Plain words of a letter, written to be read again later.\n'.repeat(60));
    const enciphered = writeInput('letter.txt.enc', cliOutput(writeInput('letter.txt', text),
      { encrypt: true, level1: true }));
    await p.setInputFiles('#file', enciphered);
    await p.click('#recover');
    await p.locator('#candidates tr').first().waitFor();
    assert.equal(await p.evaluate(() => document.activeElement.id), 'candidates-heading');
    const inView = await p.evaluate(() => {
      const heading = document.getElementById('candidates-heading').getBoundingClientRect();
      const first = document.querySelector('#candidates tr').getBoundingClientRect();
      return heading.top >= 0 && first.bottom <= innerHeight;
    });
    assert.ok(inView, 'the heading and the first candidate on screen');

    await setUp(p, writeInput('long-running.bin', randomBytes(256 * 1024 * 1024, 9)), { level1: true });
    await p.click('#encrypt');
    await p.waitForFunction(() => /^\d+ %, /.test(document.getElementById('progress-text').textContent));
    for (const id of ['password', 'level1', 'code-page']) {
      const free = await p.evaluate((control) => {
        const element = document.getElementById(control);
        element.scrollIntoView({ block: 'end' }); // where a panel kept in view would lie
        const box = element.getBoundingClientRect();
        return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === element;
      }, id);
      assert.ok(free, `${id} is covered while the job runs`);
    }
    await p.keyboard.press('Escape');
    await statusMatching(p, /^Cancelled/);
    await p.close();
  });

  // Escape as a small job ends, whichever comes first: the words and the
  // Save links agree.
  test('Escape as the job ends: never "Cancelled" beside a Save link', async () => {
    const p = await openPage(context, server.url);
    await setUp(p, writeInput('quick.bin', randomBytes(5000, 71)), { level1: true });
    for (let round = 0; round < 5; ++round) {
      await p.click('#encrypt', { noWaitAfter: true });
      for (let i = 0; i < round; ++i) await p.keyboard.press('Escape');
      await p.keyboard.press('Escape');
      const status = await statusMatching(p, /^(Done|Cancelled)/);
      const links = await p.locator('#results a.save').count();
      assert.equal(links, status.startsWith('Cancelled') ? 0 : 1, status);
      assert.doesNotMatch(status, /1 of 1/);
    }
    await p.close();
  });

  test("recover's list keeps every file's button after one is deciphered; a new job hides the table", async () => {
    const p = await openPage(context, server.url);
    const text = Buffer.from('The quick brown fox jumps over the lazy dog, again and again.\n'.repeat(60));
    const sources = ['one.txt', 'two.txt'].map((name) => {
      const plainFile = writeInput(name, text);
      return writeInput(`${name}.enc`, cliOutput(plainFile, { encrypt: true, level1: true }));
    });
    await p.setInputFiles('#file', sources);
    await p.click('#recover');
    await statusMatching(p, /^Recover looked at 2 files\.$/);
    assert.equal(await p.locator('#results button').count(), 2);
    // Each file in turn, the second after the first's result is there.
    for (const index of [0, 1]) {
      await p.locator('#results button').nth(index).click();
      await p.locator('#candidates tr').first().locator('button').click();
      const got = await saveResult(p, index);
      assert.ok(got.bytes.equals(text));
      assert.equal(await p.locator('#results button', { hasText: 'Show settings' }).count(), 2);
    }
    await p.click('#encrypt');
    await statusMatching(p, /^Done: 2 of 2 files ready to save\.$/);
    assert.ok(await p.isHidden('#candidates-section'));
    await p.close();
  });
});

// Last: covers every page load and job above.

// A ZIP's files by name, read (and their CRCs checked) by Python's zipfile.
function unzip(file) {
  const run = spawnSync('python3', ['-c', 'import json, sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1])\n' +
    'print(json.dumps({i.filename: z.read(i).hex() for i in z.infolist()}))', file]);
  assert.equal(run.status, 0, run.stderr.toString());
  return Object.fromEntries(Object.entries(JSON.parse(run.stdout)).map(([k, v]) => [k, Buffer.from(v, 'hex')]));
}

// Every file under dir by its path there.
function tree(dir, at = '') {
  const files = {};
  for (const entry of readdirSync(path.join(dir, at), { withFileTypes: true })) {
    const name = at ? `${at}/${entry.name}` : entry.name;
    if (entry.isDirectory()) Object.assign(files, tree(dir, name));
    else files[name] = readFileSync(path.join(dir, name));
  }
  return files;
}

// The names of results and the order of files are the command line's: a
// chosen folder's files as `varnholt-cli -r` takes them, each result named
// as its batch with --suffix .enc names it, and all of them saved as one
// archive holding the tree the batch writes.
describe("the page's names and order are the command line's", () => {
  const names = ['a.txt', 'a b', 'a/b', 'x.ENC', 'y.enc', '.enc', 'ünï.enc', 'B', 'd/e/z.enc', 'Z.txt'];
  for (const encrypt of [true, false]) {
    test(encrypt ? 'enciphering' : 'deciphering', async () => {
      const top = mkdtempSync(path.join(work, 'names-'));
      const folder = path.join(top, 'names');
      for (const [i, name] of names.entries()) {
        mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
        writeFileSync(path.join(folder, name), randomBytes(1000 + i, 70 + i));
      }
      const order = spawnSync(cliPath, ['recover', '-r', '--json', folder]).stdout.toString().trim()
        .split('\n').map((line) => JSON.parse(line).file.slice(folder.length + 1));
      const out = path.join(top, 'out');
      mkdirSync(out);
      if (encrypt) {
        // The command line enciphers no tree: each file as its batch names it in its folder.
        for (const name of names) {
          mkdirSync(path.join(out, path.dirname(name)), { recursive: true });
          cli(cliPath, ['encrypt', '-1', '--suffix', '.enc', path.join(folder, name), '--output-dir',
            path.join(out, path.dirname(name))]);
        }
      } else {
        cli(cliPath, ['decrypt', '-1', '-r', '--suffix', '.enc', folder, '--output-dir', out]);
      }
      const expected = tree(out);

      const p = await openPage(context, server.url);
      await setUp(p, [], { level1: true });
      await p.setInputFiles('#folder', folder);
      await p.waitForFunction(() => /^10 files from names/.test(document.getElementById('file-info').textContent));
      await p.click(encrypt ? '#encrypt' : '#decrypt');
      await statusMatching(p, /^Done: 10 of 10 files ready to save\.$/);
      assert.deepEqual(await p.locator('#results .name').allTextContents(), order);
      assert.deepEqual((await p.locator('#results a.save').allTextContents()).map((t) => t.replace(/^Save /, '')).sort(),
        Object.keys(expected).sort());
      const [download] = await Promise.all([p.waitForEvent('download'), p.click('#save-all')]);
      assert.equal(download.suggestedFilename(), 'names.zip');
      const archive = unzip(await download.path());
      assert.deepEqual(Object.keys(archive).sort(), Object.keys(expected).sort());
      for (const [name, bytes] of Object.entries(expected)) assert.ok(archive[name].equals(bytes), name);
      await p.close();
    });
  }
});

// Each dialog and each way back, by keyboard.
describe('keyboard: Escape in the dialog, and Back', () => {
  test('Escape cancels the names dialog, and nothing else happens', async () => {
    const p = await openPage(context, server.url);
    await pickInto(p, 'escape');
    await p.evaluate(async () => {
      const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('escape', { create: true });
      await dir.getFileHandle('one.txt.enc', { create: true });
    });
    const files = [writeInput('one.txt', randomBytes(500, 81)), writeInput('two.txt', randomBytes(600, 82))];
    await setUp(p, files, { level1: true });
    await p.click('#encrypt');
    await p.locator('#ask[open]').waitFor();
    await p.keyboard.press('Escape');
    assert.equal(await statusMatching(p, /^Nothing saved\.$/), 'Nothing saved.');
    assert.equal(await p.locator('#ask[open]').count(), 0);
    assert.deepEqual(Object.keys(await pickedFiles(p, 'escape')), ['one.txt.enc']);
    // The next job is not cancelled by that Escape.
    await p.click('#encrypt');
    await p.locator('#ask[open]').waitFor();
    await p.keyboard.press('Tab'); // from Keep both, which has the focus, to Replace
    assert.equal(await p.evaluate(() => document.activeElement.value), 'replace');
    await p.keyboard.press('Shift+Tab');
    await p.keyboard.press('Enter');
    assert.match(await statusMatching(p, /^Done/), /^Done: 2 of 2 files saved into escape; 1 under a new name/);
    // Replace, which destroys, does not look like Keep both.
    const look = (value) => p.evaluate((v) => getComputedStyle(document.querySelector(`#ask button[value="${v}"]`))
      .backgroundColor, value);
    assert.notEqual(await look('replace'), await look('keep'));
    await p.close();
  });

  test('after Back the page says what the browser restored, and acts on it', async () => {
    const p = await openPage(context, server.url);
    const file = writeInput('back.bin', randomBytes(900, 83));
    await setUp(p, file, { level1: true });
    await p.goto(new URL('/other.html', server.url).href);
    await p.goBack();
    await p.waitForSelector('body[data-ready="true"]');
    const restored = await p.evaluate(() => document.getElementById('file').files.length);
    const info = await p.textContent('#file-info');
    if (restored) {
      assert.equal(info, 'back.bin, 900 bytes');
      assert.ok(await p.isEnabled('#encrypt'));
      await p.setChecked('#level1', true);
      await p.click('#encrypt');
      const got = await saveResult(p);
      assert.ok(got.bytes.equals(cliOutput(file, { encrypt: true, level1: true })));
    } else {
      assert.equal(info, 'No file chosen.');
      assert.ok(!(await p.isEnabled('#encrypt')));
    }
    await p.close();
  });
});

// A result's name longer than a name may be: the command line's words,
// nothing made; and the page still fits a phone's width.
describe('a name too long to be a name', () => {
  const long = `${'n'.repeat(251)}.txt`; // 255 bytes: its result's name is 259
  for (const picked of [false, true]) {
    test(picked ? 'into a picked folder' : 'kept', async () => {
      const p = await openPage(context, server.url);
      await p.setViewportSize({ width: 375, height: 700 });
      if (picked) await pickInto(p, 'long');
      const files = [writeInput(long, randomBytes(300, 84)), writeInput('short.txt', randomBytes(300, 85))];
      await setUp(p, picked ? files : files[0], { level1: true });
      await p.click('#encrypt');
      if (picked) {
        assert.equal(await statusMatching(p, /^Done/), 'Done: 1 of 2 files saved into long; 1 failed; see the list.');
        assert.equal(await p.locator('#results .failed .line').textContent(), `failed: ${long}.enc: File name too long`);
        assert.deepEqual(Object.keys(await pickedFiles(p, 'long')), ['short.txt.enc']);
      } else {
        assert.equal(await statusMatching(p, /^Failed/), `Failed: ${long}.enc: File name too long. Nothing was saved.`);
      }
      assert.ok(await p.evaluate(() => document.documentElement.scrollWidth <= 375),
        'the long name wraps');
      await p.close();
    });
  }
});

test('no network request and no error, from any test above', async () => {
  const foreign = requests.filter((url) =>
    url !== server.url && url !== new URL('/other.html', server.url).href && !url.startsWith('blob:') && !url.startsWith('data:') &&
    url !== pathToFileURL(pageFile).href);
  assert.deepEqual(foreign, []);
  assert.deepEqual(consoleErrors, []);
  assert.ok(requests.length >= 2, 'the recorder saw the page loads');
  // And the page's policy refuses one, even to where the page came from.
  const before = requests.length;
  assert.equal(await page.evaluate(() => fetch(location.href).then(() => 'fetched', () => 'refused')),
    'refused');
  assert.equal(requests.length, before);
});

// The browser page in a real browser: its bytes against varnholt-cli's,
// recover, drop, keyboard, file://, and not one network request.
//   VARNHOLT_CLI=build/cli/varnholt-cli VARNHOLT_PAGE=build-web/varnholt-web.html \
//     node --test tests/web/
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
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

async function saveResult(p) {
  await p.waitForSelector('#result:not([hidden])');
  const [download] = await Promise.all([p.waitForEvent('download'), p.click('#save')]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// One job through the page's controls, as a user does it; the saved bytes.
async function pageOutput(p, file, settings) {
  await p.setInputFiles('#file', file);
  await p.setChecked('#level1', !!settings.level1);
  await p.setChecked('#level2', !!settings.level2);
  await p.fill('#password', settings.password || '');
  await p.selectOption('#code-page', String(settings.codePage || 1252));
  await p.click(settings.encrypt ? '#encrypt' : '#decrypt');
  return saveResult(p);
}

before(async () => {
  context = await launch({ locale: 'en-US' });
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
  const mixes = [
    { level1: false, level2: false }, { level1: true, level2: false },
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
        }
      }
    });
  }

  test('a non-ASCII password counts in the chosen code page', async () => {
    const file = writeInput('text.txt', Buffer.from('Dear diary, the key is under the mat.\n'));
    const outputs = [];
    for (const codePage of [1252, 1251]) {
      const settings = { encrypt: true, level2: true, password: 'Grüße Жук€', codePage };
      const got = await pageOutput(page, file, settings);
      // varnholt-cli refuses such a password when enciphering, and counts
      // the missing letters as the window does when deciphering: it must
      // turn the page's copy back.
      const copy = writeInput(`text.txt.${codePage}.enc`, got.bytes);
      const back = cliOutput(copy, { ...settings, encrypt: false });
      assert.ok(back.equals(readFileSync(file)), `code page ${codePage}`);
      outputs.push(got.bytes);
    }
    // Each page drops the other's letters, so the two shifts differ.
    assert.ok(!outputs[0].equals(outputs[1]));
  });

  test("the password's code page follows the browser's language", async () => {
    const english = await openPage(context, server.url);
    assert.equal(await english.inputValue('#code-page'), '1252');
    await english.close();
    const russian = await launch({ locale: 'ru-RU' });
    try {
      const p = await openPage(russian, server.url);
      assert.equal(await p.inputValue('#code-page'), '1251');
    } finally {
      await russian.close();
    }
  });

  test('the result is named after the source', async () => {
    const file = writeInput('letter.txt', Buffer.from('abc'));
    assert.equal((await pageOutput(page, file, { encrypt: true })).name, 'letter.txt.enc');
    const enciphered = writeInput('letter.txt.enc', Buffer.from('bac'));
    assert.equal((await pageOutput(page, enciphered, { encrypt: false })).name, 'letter.txt');
  });
});

describe('recover', () => {
  const png = Buffer.concat([
    Buffer.from('89504e470d0a1a0a0000000d49484452000001000000010008060000005c72a866', 'hex'),
    randomBytes(4000, 99)]);
  const text = Buffer.from(
    'It was the best of times, it was the worst of times, it was the age of wisdom, ' +
    'it was the age of foolishness, it was the epoch of belief, it was the epoch of ' +
    'incredulity, it was the season of Light, it was the season of Darkness.\n'.repeat(40));
  const cases = [
    { name: 'picture.png', plain: png, level1: true, level2: true, password: 'alpha',
      kind: 'PNG image', levels: 'Level 1 + Level 2' },
    { name: 'notes.txt', plain: text, level1: false, level2: true, password: 'zebra',
      kind: 'ASCII text', levels: 'Level 2' },
  ];
  for (const c of cases) {
    test(`ranks ${c.kind} first and one click deciphers it`, async () => {
      const plain = writeInput(c.name, c.plain);
      const enciphered = writeInput(`${c.name}.enc`,
        cliOutput(plain, { encrypt: true, ...c }));
      await page.setInputFiles('#file', enciphered);
      await page.click('#recover');
      const first = page.locator('#candidates tr').first();
      await first.waitFor();
      const cells = await first.locator('td').allInnerTexts();
      assert.match(cells[0], new RegExp(`^${c.kind}`));
      assert.equal(cells[1], c.levels);
      const shift = [...Buffer.from(c.password)].reduce((a, b) => a + b, 0) % 255;
      assert.equal(cells[2], String(shift));
      await first.locator('button').click();
      const got = await saveResult(page);
      assert.ok(got.bytes.equals(c.plain));
      assert.equal(got.name, c.name);
    });
  }
});

test('a dropped file is taken', async () => {
  const bytes = randomBytes(3001, 5);
  const dataTransfer = await page.evaluateHandle((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'dropped.bin'));
    return transfer;
  }, [...bytes]);
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer });
  assert.match(await page.textContent('#file-info'), /^dropped\.bin, /);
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
  const focused = () => p.evaluate(() => document.activeElement.id);
  await p.keyboard.press('Tab');
  assert.equal(await focused(), 'file');
  const [chooser] = await Promise.all([p.waitForEvent('filechooser'), p.keyboard.press('Space')]);
  await chooser.setFiles(file);
  await p.keyboard.press('Tab');
  assert.equal(await focused(), 'level1');
  await p.keyboard.press('Space');
  for (const next of ['level2', 'password', 'code-page', 'encrypt'])
    await p.keyboard.press('Tab');
  assert.equal(await focused(), 'encrypt');
  await p.keyboard.press('Enter');
  await p.waitForSelector('#result:not([hidden])');
  assert.equal(await focused(), 'save');
  const [download] = await Promise.all([p.waitForEvent('download'), p.keyboard.press('Enter')]);
  const got = readFileSync(await download.path());
  assert.ok(got.equals(cliOutput(file, { encrypt: true, level1: true })));
  assert.equal(await p.textContent('#progress-text').then((t) => t.startsWith('100 %')), true);
  await p.close();
});

test('a file changed after it was chosen fails plainly and offers nothing to save', async () => {
  const p = await openPage(context, server.url);
  const file = writeInput('changing.bin', randomBytes(2000, 23));
  await p.setInputFiles('#file', file);
  writeInput('changing.bin', randomBytes(3000, 29));
  await p.click('#encrypt');
  await p.waitForFunction(() => /^Failed: /.test(document.getElementById('status').textContent));
  assert.match(await p.textContent('#status'), /Nothing was saved\.$/);
  assert.ok(await p.isHidden('#result'));
  assert.ok(await p.isEnabled('#encrypt'), 'the page takes the next job');
  await p.close();
});

test('opened from file:// it works', async () => {
  const p = await openPage(context, pathToFileURL(pageFile).href);
  const file = writeInput('local.bin', randomBytes(5000, 11));
  const settings = { encrypt: true, level1: true, level2: true, password: 'disk' };
  const got = await pageOutput(p, file, settings);
  assert.ok(got.bytes.equals(cliOutput(file, settings)));
  await p.close();
});

test('beyond the download limit: a streamed save where offered, else the limit said', async () => {
  const p = await openPage(context, server.url);
  const file = writeInput('large.bin', randomBytes(3001, 17));
  const settings = { encrypt: true, level1: true, level2: true, password: 'big' };
  await p.evaluate(() => {
    document.documentElement.dataset.downloadLimit = '1000';
    // The save dialog, answered with a file of the origin's private storage.
    window.showSaveFilePicker = async ({ suggestedName }) =>
      (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
  });
  await p.setInputFiles('#file', file);
  await p.setChecked('#level1', true);
  await p.setChecked('#level2', true);
  await p.fill('#password', settings.password);
  await p.click('#encrypt');
  await p.waitForFunction(() => /^Done: large\.bin\.enc saved/.test(
    document.getElementById('status').textContent));
  const saved = await p.evaluate(async () => [...new Uint8Array(await (await (
    await navigator.storage.getDirectory()).getFileHandle('large.bin.enc')).getFile()
    .then((f) => f.arrayBuffer()))]);
  assert.ok(Buffer.from(saved).equals(cliOutput(file, settings)));
  assert.ok(await p.isHidden('#result'), 'no download offered as well');

  await p.evaluate(() => {
    delete window.showSaveFilePicker;
    delete Window.prototype.showSaveFilePicker;
  });
  await p.click('#encrypt');
  const status = await p.textContent('#status');
  assert.match(status, /at most 1000 bytes/);
  assert.match(status, /varnholt-cli/);
  await p.close();
});

// Last: covers every page load and job above.
test('no network request and no error, from any test above', async () => {
  const foreign = requests.filter((url) =>
    url !== server.url && !url.startsWith('blob:') && !url.startsWith('data:') &&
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

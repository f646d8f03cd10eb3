// The page's pure modules in Node: the plan for a chosen folder, other
// names, the archive of kept results (read back by Python's zipfile).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { archiveEntries, otherName, planFolder } from '../../web/naming.mjs';
import { crc32, zipParts } from '../../web/zip.mjs';

describe('a chosen folder: no result replaces unasked, no two share a name', () => {
  // there: what the folder holds, by name (a folder that ignores case sees
  // each name in any case).
  const cases = [
    { what: 'free names go as they are', wanted: ['a.enc', 'd/b.enc'], there: [], answer: 'keep',
      plan: [{ path: 'a.enc', renamed: false, replaces: false }, { path: 'd/b.enc', renamed: false, replaces: false }] },
    { what: 'keep: the next free other name, past those taken too', wanted: ['a.enc'], there: ['a.enc', 'a (2).enc'],
      answer: 'keep', plan: [{ path: 'a (3).enc', renamed: true, replaces: false }] },
    { what: 'replace: only the name asked about', wanted: ['a.enc', 'b.enc'], there: ['a.enc'], answer: 'replace',
      plan: [{ path: 'a.enc', renamed: false, replaces: true }, { path: 'b.enc', renamed: false, replaces: false }] },
    { what: 'skip', wanted: ['a.enc', 'b.enc'], there: ['a.enc'], answer: 'skip',
      plan: [{ path: 'a.enc', skip: true }, { path: 'b.enc', renamed: false, replaces: false }] },
    { what: 'two results whose names differ in case only', wanted: ['A.enc', 'a.enc'], there: [], answer: 'keep',
      plan: [{ path: 'A.enc', renamed: false, replaces: false }, { path: 'a (2).enc', renamed: true, replaces: false }] },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const there = new Set(c.there.map((p) => p.toLowerCase()));
      assert.deepEqual(await planFolder(c.wanted, async (p) => there.has(p.toLowerCase()), c.answer), c.plan);
    });
  }

  test('other names go before the first dot past the first character', () => {
    assert.deepEqual(['d/report.txt.enc', '.profile.enc', 'noext', 'a.b/c'].map((p) => otherName(p, 2)),
      ['d/report (2).txt.enc', '.profile (2).enc', 'noext (2)', 'a.b/c (2)']);
  });
});

describe('the archive of kept results', () => {
  test('a standard ZIP: names of every length, folders, empty and binary files', async () => {
    const entries = [
      { name: 'ab', data: Buffer.from('two') }, // a name of 2, 4 and 8 bytes as well
      { name: 'abcd', data: Buffer.alloc(0) },
      { name: 'abcdefgh', data: Buffer.from([0, 255, 1, 254]) },
      { name: 'd/e/ünï.txt', data: Buffer.from('x'.repeat(70000)) },
    ].map((e) => ({ ...e, size: e.data.length, crc: crc32(e.data) }));
    const { parts, size } = zipParts(entries.map((e) => ({ ...e, data: new Blob([e.data]) })), new Date(2024, 5, 1, 12, 30));
    const bytes = Buffer.from(await new Blob(parts).arrayBuffer());
    assert.equal(bytes.length, size);
    const file = path.join(mkdtempSync(path.join(tmpdir(), 'varnholt-zip-')), 'a.zip');
    writeFileSync(file, bytes);
    const run = spawnSync('python3', ['-c', 'import json, sys, zipfile\n' +
      'z = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n' +
      'print(json.dumps([[i.filename, z.read(i).hex(), list(i.date_time)] for i in z.infolist()]))', file]);
    assert.equal(run.status, 0, run.stderr.toString());
    assert.deepEqual(JSON.parse(run.stdout), entries.map((e) => [e.name, e.data.toString('hex'), [2024, 6, 1, 12, 30, 0]]));
  });

  test('CRC-32 as zip tools compute it, continued across chunks', () => {
    const bytes = Buffer.from('123456789');
    assert.equal(crc32(bytes), 0xcbf43926);
    assert.equal(crc32(bytes.subarray(4), crc32(bytes.subarray(0, 4))), 0xcbf43926);
  });

  test('a name the batch gave once is not given again', () => {
    const { kept, left } = archiveEntries([{ path: 'a' }, { path: 'b' }, { path: 'a' }]);
    assert.deepEqual(kept.map((k) => k.path), ['a', 'b']);
    assert.deepEqual(left, ['a']);
  });
});

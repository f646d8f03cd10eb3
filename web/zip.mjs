// One ZIP archive of several results, stored without compression: the
// parts of a Blob, each entry's bytes as given (a Blob or bytes), so the
// browser streams the archive as it saves it. ZIP64 fields where a size or
// an offset does not fit in 32 bits.

const Table = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// The CRC-32 of bytes continued from crc (0 to start).
export function crc32(bytes, crc = 0) {
  let c = ~crc >>> 0;
  for (let i = 0; i < bytes.length; ++i) c = Table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

const Limit32 = 0xffffffff;
const Limit16 = 0xffff;

// A little-endian record of fields: [width, number] (2, 4 or 8 bytes) or
// bytes as they are.
function record(fields) {
  const widthOf = (field) => (field instanceof Uint8Array ? field.length : field[0]);
  const bytes = new Uint8Array(fields.reduce((sum, field) => sum + widthOf(field), 0));
  const view = new DataView(bytes.buffer);
  let at = 0;
  for (const field of fields) {
    if (field instanceof Uint8Array) bytes.set(field, at);
    else if (field[0] === 2) view.setUint16(at, field[1], true);
    else if (field[0] === 4) view.setUint32(at, field[1], true);
    else view.setBigUint64(at, BigInt(field[1]), true);
    at += widthOf(field);
  }
  return bytes;
}

// The MS-DOS time and date of a Date.
function dosTime(date) {
  const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const day = ((Math.max(date.getFullYear(), 1980) - 1980) << 9) | ((date.getMonth() + 1) << 5) |
    date.getDate();
  return [time, day];
}

// entries: [{ name ('/'-separated path), size, crc, data (Blob or bytes) }].
// Gives the archive's parts in order, and its size.
export function zipParts(entries, date = new Date()) {
  const [time, day] = dosTime(date);
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  const push = (part, size) => {
    parts.push(part);
    offset += size;
  };
  for (const entry of entries) {
    const name = encoder.encode(entry.name);
    const big = entry.size >= Limit32;
    const localExtra = big ? record([[2, 1], [2, 16], [8, entry.size], [8, entry.size]]) : new Uint8Array(0);
    const at = offset;
    const local = record([
      [4, 0x04034b50], [2, big ? 45 : 20], [2, 0x0800], [2, 0], [2, time], [2, day],
      [4, entry.crc], [4, big ? Limit32 : entry.size], [4, big ? Limit32 : entry.size],
      [2, name.length], [2, localExtra.length], name, localExtra,
    ]);
    push(local, local.length);
    push(entry.data, entry.size);
    const farAt = at >= Limit32;
    const wide = [];
    if (big) wide.push([8, entry.size], [8, entry.size]);
    if (farAt) wide.push([8, at]);
    const extra = wide.length ? record([[2, 1], [2, wide.length * 8], ...wide]) : new Uint8Array(0);
    central.push(record([
      [4, 0x02014b50], [2, (3 << 8) | 45], [2, big || farAt ? 45 : 20], [2, 0x0800], [2, 0],
      [2, time], [2, day], [4, entry.crc], [4, big ? Limit32 : entry.size],
      [4, big ? Limit32 : entry.size], [2, name.length], [2, extra.length], [2, 0], [2, 0], [2, 0],
      [4, (0o100644 << 16) >>> 0], [4, farAt ? Limit32 : at], name, extra,
    ]));
  }
  const start = offset;
  for (const c of central) push(c, c.length);
  const size = offset - start;
  const count = entries.length;
  if (count >= Limit16 || size >= Limit32 || start >= Limit32) {
    const end64 = offset;
    const z64 = record([[4, 0x06064b50], [8, 44], [2, (3 << 8) | 45], [2, 45], [4, 0], [4, 0],
      [8, count], [8, count], [8, size], [8, start]]);
    push(z64, z64.length);
    const locator = record([[4, 0x07064b50], [4, 0], [8, end64], [4, 1]]);
    push(locator, locator.length);
  }
  const end = record([[4, 0x06054b50], [2, 0], [2, 0], [2, Math.min(count, Limit16)],
    [2, Math.min(count, Limit16)], [4, Math.min(size, Limit32)], [4, Math.min(start, Limit32)], [2, 0]]);
  push(end, end.length);
  return { parts, size: offset };
}

// The worker's sealing helper: the browser seals on the thread that asks,
// so several of these seal a job's chunks at once. With a folder of the
// origin's private file system each writes what it sealed into a part file
// of its own; without one it hands the sealed bytes back.
const open = new Map(); // part name -> promise of { access, at }

async function opened(folder, name) {
  const handle = await folder.getFileHandle(name, { create: true });
  const access = await handle.createSyncAccessHandle();
  access.truncate(0);
  return { access, at: 0 };
}

self.onmessage = async ({ data: m }) => {
  try {
    if (m.close) {
      const opening = open.get(m.close);
      open.delete(m.close);
      const part = opening && await opening.catch(() => null);
      if (part) {
        part.access.flush();
        part.access.close();
      }
      self.postMessage({ n: m.n });
      return;
    }
    const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv: m.iv }, m.key, m.bytes));
    // The plain chunk is not needed again: cleared before it goes.
    new Uint8Array(m.bytes.buffer, m.bytes.byteOffset, m.bytes.byteLength).fill(0);
    if (!m.folder) {
      self.postMessage({ n: m.n, sealed }, [sealed.buffer]);
      return;
    }
    // Chunks come faster than a file opens: the second must wait for the first's handle.
    if (!open.has(m.part)) open.set(m.part, opened(m.folder, m.part));
    const part = await open.get(m.part);
    const written = part.access.write(sealed, { at: part.at });
    if (written !== sealed.length) throw new Error('not enough space for the result');
    self.postMessage({ n: m.n, at: part.at, length: written });
    part.at += written;
  } catch (error) {
    self.postMessage({ n: m.n, error: String(error && error.message) });
  }
};

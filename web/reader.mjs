// The worker's reading helper: fills chunks of a file and hands them over
// (transferred, not copied), at most as many ahead as the worker allows,
// so reading, the core and storing overlap.
import { chunkReader, nextChunk } from './chunks.mjs';

let job = 0;
let credit = 0;
let wake = null;
const poke = () => {
  if (wake) {
    const w = wake;
    wake = null;
    w();
  }
};

self.onmessage = async ({ data: m }) => {
  if (m.more || m.stop) {
    if (m.job === job) {
      if (m.stop) job = 0;
      else credit += m.more;
    }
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
      if (filled > 0) self.postMessage({ job: mine, buffer, filled }, [buffer]);
      if (done) {
        self.postMessage({ job: mine, done: true });
        return;
      }
    }
  } catch (error) {
    if (job === mine) self.postMessage({ job: mine, error: String(error && error.message) });
  } finally {
    if (source) source.reader.cancel().catch(() => {});
  }
};

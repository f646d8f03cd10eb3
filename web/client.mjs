// The page's side of the worker: messages posted, and the worker's last
// word on each, by id.
import { FromWorker } from './protocol.mjs';

// listeners: { [FromWorker type]: fn(message) } for the messages that are
// not the last word on a job (ready, checked, progress).
export function createClient(worker, listeners) {
  let nextId = 1;
  const waiting = new Map(); // job id -> resolve
  worker.onmessage = (event) => {
    const m = event.data;
    const listener = listeners[m.type];
    if (listener) {
      listener(m);
      return;
    }
    const resolve = waiting.get(m.id);
    waiting.delete(m.id);
    if (resolve) resolve(m);
  };
  return {
    post: (message) => worker.postMessage(message),
    // Posts one message; resolves with the worker's last word on it.
    run(message) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        worker.postMessage({ ...message, id });
      });
    },
  };
}

export { FromWorker };

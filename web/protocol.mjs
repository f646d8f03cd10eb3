// The messages between the page and its worker, spelled once for both.
// Page to worker: a job's messages carry the page's id for it, and the
// worker's last word on a job carries the same id.
export const ToWorker = Object.freeze({
  Check: 'check', // settings typed: the core's verdict for both directions, at once
  Verdict: 'verdict', // a job's settings, asked before it starts
  Names: 'names', // chosen paths: their order and their results' names
  Job: 'job', // encipher or decipher one file
  Recover: 'recover', // recover's report on one file
  Open: 'open', // a kept result, plain, for its download
  Archive: 'archive', // kept results, plain, as one ZIP for its download
  Cancel: 'cancel', // stop the running job, at once
  Forget: 'forget', // drop kept results (with key: the sealing key too)
});

export const FromWorker = Object.freeze({
  Ready: 'ready', // the core is running and earlier sessions' leftovers are gone
  Checked: 'checked',
  Verdict: 'verdict',
  Names: 'names',
  Progress: 'progress',
  Done: 'done',
  Refused: 'refused',
  Candidates: 'candidates',
  Opened: 'opened',
  Cancelled: 'cancelled',
  Error: 'error',
});

// How the page keeps a result where it cannot write into a picked file.
export const Keeping = Object.freeze({
  SealedOnDisk: 'sealed-on-disk', // the origin's private file system, enciphered
  SealedInMemory: 'sealed-in-memory', // the tab's memory, enciphered
  Plain: 'plain', // no WebCrypto: the tab's memory as it is
});

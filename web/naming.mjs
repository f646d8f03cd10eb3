// The page's words and its plan for a chosen folder, free of the page and
// the worker, so Node tests them. The names of results and the order of
// files are not here: they are the core's, the command line's own.

// The suffix the page's results take when enciphered, and lose again.
export const ResultSuffix = '.enc';
// How many names a line lists before it says how many more.
export const NamesShown = 3;

export const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);
export const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function sizeText(bytes) {
  const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    ++unit;
  }
  if (unit === 0) return bytes === 1 ? '1 byte' : `${bytes} bytes`;
  return `${value.toFixed(1)} ${units[unit]}`;
}

export function timeText(seconds) {
  if (seconds < 0) return '…';
  if (seconds < 1) return 'under a second';
  return seconds < 60 ? `${seconds} s` : `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
}

// "a, b, c and 4 more".
export function someNames(names) {
  const shown = names.slice(0, NamesShown).join(', ');
  return names.length > NamesShown ? `${shown} and ${names.length - NamesShown} more` : shown;
}

// The line under the file chooser: what was chosen.
export function fileLine(paths, total, folderName = '') {
  if (paths.length === 1) return `${paths[0]}, ${sizeText(total)}`;
  return `${paths.length} files${folderName ? ` from ${folderName}` : ''}, ${sizeText(total)}: ` +
    someNames(paths);
}

// The figures of a running job, and of one finished.
export function progressLine({ percent, done, total, rate, secondsLeft }) {
  return `${percent} %, ${sizeText(done)} of ${sizeText(total)}, ${sizeText(rate)}/s, ` +
    (done >= total ? 'done' : `${timeText(secondsLeft)} left`);
}
export const finishedLine = (percent, what) => `${percent} %, ${what}, done`;

// The n-th other name for a path: "report (2).txt", before the first dot
// that is not the name's first character, as a browser's downloads do.
export function otherName(path, n) {
  const slash = path.lastIndexOf('/');
  const name = path.slice(slash + 1);
  const dot = name.indexOf('.', 1);
  const stem = dot < 0 ? name : name.slice(0, dot);
  return `${path.slice(0, slash + 1)}${stem} (${n})${dot < 0 ? '' : name.slice(dot)}`;
}

// The question when results' names are taken in the chosen folder.
export function takenQuestion(folderName, taken) {
  return `${taken.length === 1 ? 'One result\'s name is' : `${taken.length} results' names are`} ` +
    `already taken in ${folderName}: ${someNames(taken)}. Keep both (the results get new ` +
    'names), replace what is there, or skip those results?';
}

// Where each result goes in a chosen folder: wanted holds the results'
// paths, taken(path) says whether a path is used there already, answer is
// the user's ("keep", "replace" or "skip") for the paths taken. Gives one
// entry per result: { path, skip } or { path, renamed, replaces }. Two
// results never share a path, also on a folder that ignores case.
export async function planFolder(wanted, taken, answer) {
  const key = (path) => path.toLowerCase();
  const there = new Set();
  for (const path of wanted) if (await taken(path)) there.add(key(path));
  const used = new Set();
  const plan = [];
  for (const path of wanted) {
    if (there.has(key(path)) && answer === 'skip') {
      plan.push({ path, skip: true });
      continue;
    }
    const free = async (p) => !used.has(key(p)) &&
      (p === path ? !there.has(key(p)) || answer === 'replace' : !(await taken(p)));
    let dest = path;
    for (let n = 2; !(await free(dest)); ++n) dest = otherName(path, n);
    used.add(key(dest));
    plan.push({ path: dest, renamed: dest !== path, replaces: dest === path && there.has(key(path)) });
  }
  return plan;
}

// The results of a batch for one archive: the command line's batch writes
// a name once, so a later result of a name it has is left out. Gives the
// results kept and the paths left out.
export function archiveEntries(results) {
  const seen = new Set();
  const kept = [];
  const left = [];
  for (const r of results) {
    if (seen.has(r.path)) left.push(r.path);
    else {
      seen.add(r.path);
      kept.push(r);
    }
  }
  return { kept, left };
}

// The status line after a batch: counts of { saved, renamed, skipped,
// failed } of n files, where ("into NAME", or "" for kept results).
export function batchSummary(counts, n, folderName, how = '') {
  const parts = [];
  if (counts.renamed) parts.push(`${counts.renamed} under a new name, their own being taken`);
  if (counts.skipped) parts.push(`${counts.skipped} skipped, their names being taken`);
  if (counts.failed) parts.push(`${counts.failed} failed`);
  return `Done${how}: ${counts.saved} of ${n} files ` +
    `${folderName ? `saved into ${folderName}` : 'ready to save'}` +
    (parts.length ? `; ${parts.join('; ')}; see the list` : '') + '.';
}

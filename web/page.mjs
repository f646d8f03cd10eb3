// The page: the desktop program's controls on top of a worker that runs the
// C++ core. It only presents: the refusals, the names and order of results,
// the progress figures, the words of a setting and recover's report all
// come from the core through the worker.
import { createClient } from './client.mjs';
import { createJobs } from './jobs.mjs';
import { FromWorker, Keeping, ToWorker } from './protocol.mjs';
import { createRecoverView } from './recover-view.mjs';
import { capital, fileLine, progressLine, ResultSuffix } from './naming.mjs';

const CodePageNames = {
  874: 'Thai', 1250: 'Central European', 1251: 'Cyrillic', 1252: 'Western European',
  1253: 'Greek', 1254: 'Turkish', 1255: 'Hebrew', 1256: 'Arabic', 1257: 'Baltic',
  1258: 'Vietnamese',
};

const $ = (id) => document.getElementById(id);
const el = {
  fileInput: $('file'), folderInput: $('folder'), folderButton: $('folder-button'),
  dropZone: $('drop-zone'), fileInfo: $('file-info'), level1: $('level1'), level2: $('level2'),
  password: $('password'), codePage: $('code-page'), encrypt: $('encrypt'), decrypt: $('decrypt'),
  recover: $('recover'), cancel: $('cancel'), checkLine: $('check'), progress: $('progress'),
  progressText: $('progress-text'), status: $('status'), warning: $('warning'),
  resultsList: $('results'), saveAll: $('save-all'), candidatesSection: $('candidates-section'),
  candidates: $('candidates'), candidatesHeading: $('candidates-heading'), recoverVerdict: $('recover-verdict'), ask: $('ask'),
  askText: $('ask-text'), keeping: $('keeping'),
};

// The page's state, shared with the job loop and the recover view.
const state = {
  // The chosen files: { file, path }, path being what the page shows and
  // saves under: a folder's files keep their place in it, others their name.
  files: [],
  folderName: '',
  ready: false,
  busy: false,
  stopping: false,
  pending: false, // a job was asked for: its settings checked, its destination picked
  touched: false, // a setting was changed or files chosen: the check speaks
  rows: [], // per file: { entry, li, line, result }
  urls: [], // the Save links' object URLs, revoked with their batch
  keeping: Keeping.SealedInMemory,
};

let checkId = 0;
const client = createClient(new Worker(URL.createObjectURL(
  new Blob([$('worker-source').textContent], { type: 'text/javascript' }))), {
  [FromWorker.Ready]: onReady,
  [FromWorker.Checked]: showCheck,
  [FromWorker.Progress]: (m) => { if (!state.stopping) app.showProgress(m); },
});

// Where the browser writes a result straight into a file or folder the
// user picks, nothing is kept by the page at all.
const canPick = () => typeof window.showSaveFilePicker === 'function' &&
  typeof window.showDirectoryPicker === 'function';

const app = {
  el, state, client, canPick,
  suffix: ResultSuffix,
  say(text, isError = false) {
    el.status.textContent = text;
    el.status.classList.toggle('error', isError);
  },
  warn(text) { el.warning.textContent = text; },
  setBusy(value) {
    state.busy = value;
    document.body.classList.toggle('busy', value);
    for (const b of [el.encrypt, el.decrypt, el.recover]) b.disabled = value || !state.ready || state.files.length === 0;
    el.cancel.hidden = !value;
    el.fileInput.disabled = value;
    el.folderInput.disabled = value;
    el.folderButton.disabled = value;
    app.showSaveAll();
  },
  // Clears the last job's figures, so nothing on screen speaks of it.
  clearFigures() {
    el.progress.value = 0;
    el.progress.removeAttribute('aria-valuetext');
    el.progressText.textContent = '';
    app.warn('');
  },
  setProgress(percent, text) {
    el.progress.value = percent;
    el.progress.setAttribute('aria-valuetext', `${percent} %`);
    el.progressText.textContent = text;
  },
  showProgress(m) { app.setProgress(m.percent, progressLine(m)); },
  forgetResults() {
    for (const url of state.urls) URL.revokeObjectURL(url);
    state.urls = [];
    state.rows = [];
    el.resultsList.replaceChildren();
    el.resultsList.hidden = true;
    app.showSaveAll();
    client.post({ type: ToWorker.Forget });
  },
  // One save for all where more than one result is kept.
  showSaveAll() {
    const kept = state.rows.filter((r) => r.result && r.result.stored !== undefined);
    el.saveAll.hidden = state.busy || kept.length < 2;
  },
  typedSettings() {
    return {
      level1: el.level1.checked, level2: el.level2.checked,
      password: Uint32Array.from(Array.from(el.password.value, (c) => c.codePointAt(0))),
      codePage: Number(el.codePage.value),
    };
  },
  // The core's verdict on the settings, beside the buttons, as they change;
  // it speaks once the user has set something.
  askCheck() {
    client.post({ type: ToWorker.Check, id: ++checkId, ...app.typedSettings() });
  },
  // Settings set by the page itself (recover's table): the check is quiet
  // until the user changes one.
  quietCheck() {
    state.touched = false;
    el.checkLine.textContent = '';
  },
  // The order and result names of paths, from the core.
  names: (paths, encrypt) => client.run({ type: ToWorker.Names, paths, suffix: ResultSuffix, encrypt }),
};

function showCheck(m) {
  if (m.id !== checkId) return;
  const { encrypt, decrypt } = m;
  let text = '';
  if (encrypt.refusal && encrypt.refusal === decrypt.refusal) text = `${capital(encrypt.refusal)}.`;
  else if (encrypt.refusal) text = `Encrypt: ${encrypt.refusal}.`;
  if (!text && decrypt.warning) text = `Decrypt: ${decrypt.warning}.`;
  else if (decrypt.warning) text += ` Decrypt: ${decrypt.warning}.`;
  el.checkLine.textContent = state.touched ? text : '';
}

const jobs = createJobs(app);
const recoverView = createRecoverView(app, jobs);

// What the page does with files, above the fold, as this browser lets it.
function sayKeeping() {
  el.keeping.textContent = canPick()
    ? 'Encrypt and Decrypt first ask where the result goes (a file, or a folder for several) ' +
      'and write it straight there; the page keeps nothing.'
    : 'This browser cannot write into a file you pick: each result is kept in this tab, ' +
      (state.keeping === Keeping.Plain ? 'as it is (this browser cannot encipher it), '
        : 'enciphered with a key only this tab knows, ') +
      'until you save it (at most 1 GiB each). Saving, the browser holds the plain result for ' +
      'the download in memory, or for a large one in its own storage on this computer, until ' +
      'the tab is closed (after a crash, until the browser starts again).';
}

async function chooseFiles(chosen, folderName = '') {
  if (state.busy || chosen.length === 0) return;
  let files = [...chosen];
  // A folder's files in the order the command line's -r takes them.
  if (folderName) {
    const { order } = await app.names(files.map((e) => e.path), true);
    files = order.map((i) => files[i]);
  }
  state.files = files;
  state.folderName = folderName;
  state.touched = true;
  const total = files.reduce((sum, e) => sum + e.file.size, 0);
  el.fileInfo.textContent = fileLine(files.map((e) => e.path), total, folderName);
  app.forgetResults();
  app.clearFigures();
  el.candidatesSection.hidden = true;
  app.setBusy(false);
  app.askCheck();
  app.say(files.length === 1 ? `Chose ${files[0].path}.` : `Chose ${files.length} files.`);
}

const loose = (list) => [...list].map((file) => ({ file, path: file.name }));
// A chosen folder's files by their path under it.
function underFolder(list) {
  const entries = [...list].map((file) => {
    const parts = (file.webkitRelativePath || file.name).split('/');
    return { file, path: parts.length > 1 ? parts.slice(1).join('/') : parts[0], top: parts[0] };
  });
  return { entries, folderName: entries.length ? entries[0].top : '' };
}
const takeFolderInput = () => {
  const { entries, folderName } = underFolder(el.folderInput.files);
  return chooseFiles(entries, folderName);
};

function onReady(m) {
  // Chosen by the core from the browser's language, as the desktop by its locale.
  for (const page of m.codePages) {
    el.codePage.append(new Option(`Windows-${page} (${CodePageNames[page] || 'code page'})`,
      String(page), false, page === m.preferred));
  }
  state.keeping = m.keeping;
  state.ready = true;
  sayKeeping();
  // After Back the browser gives the inputs their files and boxes again:
  // the page takes them as chosen.
  if (el.folderInput.files.length) takeFolderInput();
  else if (el.fileInput.files.length) chooseFiles(loose(el.fileInput.files));
  app.setBusy(false);
  app.askCheck();
  document.body.dataset.ready = 'true';
}

// Picking the same file again is a new choice too (its bytes may have
// changed): the input forgets its value as it opens, and gets it back
// when the picker is cancelled.
for (const input of [el.fileInput, el.folderInput]) {
  let before = null;
  input.addEventListener('click', () => {
    before = input.files;
    input.value = '';
  });
  input.addEventListener('cancel', () => {
    if (before && input.files.length === 0) input.files = before;
  });
}
el.fileInput.addEventListener('change', () => chooseFiles(loose(el.fileInput.files)));
el.folderInput.addEventListener('change', takeFolderInput);
el.folderButton.addEventListener('click', () => el.folderInput.click());
if ('webkitdirectory' in el.folderInput) $('folder-choice').hidden = false;
for (const control of [el.level1, el.level2, el.password, el.codePage]) {
  const changed = () => {
    state.touched = true;
    app.askCheck();
  };
  control.addEventListener('input', changed);
  control.addEventListener('change', changed);
}
el.encrypt.addEventListener('click', () => jobs.start(true));
el.decrypt.addEventListener('click', () => jobs.start(false));
el.recover.addEventListener('click', () => recoverView.recoverAll());
el.saveAll.addEventListener('click', () => jobs.saveAll());
el.cancel.addEventListener('click', () => jobs.stop());
document.addEventListener('keydown', (event) => {
  // A dialog's Escape is the dialog's own: it cancels the dialog alone.
  if (event.key === 'Escape' && !el.ask.open && (state.busy || state.pending)) {
    event.preventDefault();
    jobs.stop();
  }
});
// What the page keeps goes with it: the worker forgets its key and files.
window.addEventListener('pagehide', () => {
  for (const url of state.urls) URL.revokeObjectURL(url);
  state.urls = [];
  state.rows = [];
  el.resultsList.replaceChildren();
  el.resultsList.hidden = true;
  client.post({ type: ToWorker.Forget, key: true });
});
window.addEventListener('pageshow', (event) => {
  if (event.persisted && !state.busy) {
    app.setBusy(false);
    app.say('Ready. Nothing of an earlier job was kept.');
  }
});

// Every file under a dropped entry, with its path under at.
async function entryFiles(entry, at) {
  if (entry.isFile) {
    const file = await new Promise((ok, fail) => entry.file(ok, fail));
    return [{ file, path: at + entry.name }];
  }
  const reader = entry.createReader();
  const entries = [];
  for (;;) {
    const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
    if (batch.length === 0) break;
    entries.push(...batch);
  }
  const found = [];
  for (const child of entries) found.push(...await entryFiles(child, `${at}${entry.name}/`));
  return found;
}

// A file dropped anywhere is taken, so a near miss never opens it in the tab.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  el.dropZone.classList.add('over');
});
document.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) el.dropZone.classList.remove('over');
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  el.dropZone.classList.remove('over');
  const transfer = event.dataTransfer;
  if (state.busy || !transfer) return;
  const entries = [...transfer.items || []].map((item) =>
    item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  let dropped = loose(transfer.files);
  let folderName = '';
  if (entries.some((entry) => entry.isDirectory)) {
    dropped = [];
    for (const entry of entries) dropped.push(...await entryFiles(entry, '').catch(() => []));
    // One folder alone: its files by their place in it, as the command line's -r.
    if (entries.length === 1) {
      folderName = entries[0].name;
      for (const e of dropped) e.path = e.path.slice(folderName.length + 1);
    } else {
      const { order } = await app.names(dropped.map((e) => e.path), true);
      dropped = order.map((i) => dropped[i]);
    }
  }
  if (dropped.length === 0) return;
  // The file input shows what was dropped, not what was chosen before.
  const shown = new DataTransfer();
  for (const e of dropped) shown.items.add(e.file);
  el.fileInput.files = shown.files;
  chooseFiles(dropped, folderName);
});

app.setBusy(false);

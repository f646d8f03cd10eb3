// The page: the desktop program's controls on top of a worker that runs the
// C++ core. It only presents: the refusals, the progress figures, the words
// of a setting and recover's report all come from the core through the worker.
'use strict';
(() => {
  // The largest result this page hands to the browser as one download (1 GiB
  // unless the host sets less); where the browser writes to a chosen file
  // there is no limit.
  const downloadLimit = () => Number(document.documentElement.dataset.downloadLimit) || 2 ** 30;
  const CodePageNames = {
    874: 'Thai', 1250: 'Central European', 1251: 'Cyrillic', 1252: 'Western European',
    1253: 'Greek', 1254: 'Turkish', 1255: 'Hebrew', 1256: 'Arabic', 1257: 'Baltic',
    1258: 'Vietnamese',
  };
  // How many names the file line lists before it says how many more.
  const NamesShown = 3;

  const $ = (id) => document.getElementById(id);
  const fileInput = $('file');
  const folderInput = $('folder');
  const dropZone = $('drop-zone');
  const fileInfo = $('file-info');
  const level1 = $('level1');
  const level2 = $('level2');
  const password = $('password');
  const codePage = $('code-page');
  const buttons = ['encrypt', 'decrypt', 'recover'].map($);
  const cancel = $('cancel');
  const checkLine = $('check');
  const progress = $('progress');
  const progressText = $('progress-text');
  const status = $('status');
  const warning = $('warning');
  const resultsList = $('results');
  const candidatesSection = $('candidates-section');
  const candidates = $('candidates');
  const ask = $('ask');

  // The chosen files: { file, path }, path being what the page shows and
  // saves under: a folder's files keep their place in it, others their name.
  let files = [];
  let busy = false;
  let stopping = false;
  let pending = false; // a job was asked for: its settings checked, its destination picked
  let touched = false; // a setting was changed or files chosen: the check speaks
  let nextId = 1;
  let rows = []; // per file: { entry, li, line, result }
  let urls = []; // the Save links' object URLs, revoked with their batch
  const waiting = new Map(); // job id -> resolve, for the worker's last word on it

  const worker = new Worker(URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' })));

  function say(text, isError = false) {
    status.textContent = text;
    status.classList.toggle('error', isError);
  }

  const warn = (text) => { warning.textContent = text; };
  const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

  function sizeText(bytes) {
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

  function timeText(seconds) {
    if (seconds < 0) return '…';
    if (seconds < 1) return 'under a second';
    return seconds < 60 ? `${seconds} s` : `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
  }

  // Where the browser writes a result straight into a file or folder the
  // user picks, nothing is kept by the page at all.
  const canPick = () => typeof window.showSaveFilePicker === 'function' &&
    typeof window.showDirectoryPicker === 'function';

  function setBusy(value) {
    busy = value;
    document.body.classList.toggle('busy', value);
    for (const b of buttons) b.disabled = value || files.length === 0;
    cancel.hidden = !value;
    fileInput.disabled = value;
    folderInput.disabled = value;
  }

  // Clears the last job's figures, so nothing on screen speaks of it.
  function clearFigures() {
    progress.value = 0;
    progress.removeAttribute('aria-valuetext');
    progressText.textContent = '';
    warn('');
  }

  function forgetResults() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
    rows = [];
    resultsList.replaceChildren();
    resultsList.hidden = true;
    worker.postMessage({ type: 'forget' });
  }

  // Paths in name order, folder by folder, as a listing shows them.
  function byPath(a, b) {
    const x = a.path.split('/');
    const y = b.path.split('/');
    for (let i = 0; i < Math.min(x.length, y.length); ++i) {
      if (x[i] !== y[i]) {
        // A file sorts before a folder's contents at the same level only by name.
        return x[i] < y[i] ? -1 : 1;
      }
    }
    return x.length - y.length;
  }

  function chooseFiles(chosen, folderName = '') {
    if (busy || chosen.length === 0) return;
    files = folderName ? [...chosen].sort(byPath) : [...chosen];
    touched = true;
    const total = files.reduce((sum, e) => sum + e.file.size, 0);
    const names = files.slice(0, NamesShown).map((e) => e.path).join(', ');
    const more = files.length > NamesShown ? ` and ${files.length - NamesShown} more` : '';
    fileInfo.textContent = files.length === 1 ? `${files[0].path}, ${sizeText(total)}`
      : `${files.length} files${folderName ? ` from ${folderName}` : ''}, ${sizeText(total)}: ` +
        `${names}${more}`;
    forgetResults();
    clearFigures();
    candidatesSection.hidden = true;
    setBusy(false);
    askCheck();
    say(files.length === 1 ? `Chose ${files[0].path}.` : `Chose ${files.length} files.`);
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

  // The name of the result: the command line's rule is the user's choice of
  // name, so the page follows the usual one: ".enc" added, and taken off again.
  function resultName(name, encrypt) {
    if (encrypt) return `${name}.enc`;
    if (/\.enc$/i.test(name) && name.length > 4) return name.slice(0, -4);
    const dot = name.lastIndexOf('.');
    return dot > 0 ? `${name.slice(0, dot)} (plain)${name.slice(dot)}`
      : `${name} (plain)`;
  }

  // A result's path: its source's folder, its own name.
  function resultPath(path, encrypt) {
    const slash = path.lastIndexOf('/');
    return path.slice(0, slash + 1) + resultName(path.slice(slash + 1), encrypt);
  }

  // The n-th other name for a path: "report (2).txt", before the first dot
  // that is not the name's first character, as a browser's downloads do.
  function otherName(path, n) {
    const slash = path.lastIndexOf('/');
    const name = path.slice(slash + 1);
    const dot = name.indexOf('.', 1);
    const stem = dot < 0 ? name : name.slice(0, dot);
    return `${path.slice(0, slash + 1)}${stem} (${n})${dot < 0 ? '' : name.slice(dot)}`;
  }

  function typedSettings() {
    return {
      level1: level1.checked, level2: level2.checked,
      password: Uint32Array.from(Array.from(password.value, (c) => c.codePointAt(0))),
      codePage: Number(codePage.value),
    };
  }

  // The core's verdict on the settings, beside the buttons, as they change;
  // it speaks once there is something to speak of.
  let checkId = 0;
  function askCheck() {
    worker.postMessage({ type: 'check', id: ++checkId, ...typedSettings() });
  }
  function showCheck(m) {
    if (m.id !== checkId) return;
    const { encrypt, decrypt } = m;
    let text = '';
    if (encrypt.refusal && encrypt.refusal === decrypt.refusal) text = `${capital(encrypt.refusal)}.`;
    else if (encrypt.refusal) text = `Encrypt: ${encrypt.refusal}.`;
    if (!text && decrypt.warning) text = `Decrypt: ${decrypt.warning}.`;
    else if (decrypt.warning) text += ` Decrypt: ${decrypt.warning}.`;
    checkLine.textContent = touched ? text : '';
  }

  function row(entry) {
    const li = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = entry.path;
    const line = document.createElement('span');
    line.className = 'line';
    line.textContent = 'waiting';
    li.append(name, ' ', line);
    resultsList.append(li);
    return { entry, li, line, result: null };
  }

  function showProgress(m) {
    progress.value = m.percent;
    progress.setAttribute('aria-valuetext', `${m.percent} %`);
    progressText.textContent = `${m.percent} %, ${sizeText(m.done)} of ${sizeText(m.total)}, ` +
      `${sizeText(m.rate)}/s, ${m.done >= m.total ? 'done' : `${timeText(m.secondsLeft)} left`}`;
  }

  // Posts one message to the worker; resolves with its last word on it.
  function run(message) {
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      worker.postMessage({ ...message, id });
    });
  }

  function failure(m, entry) {
    if (m.changed) return `${entry.path} changed or was removed after it was chosen; choose it again`;
    return m.message.replace(/\.+$/, '');
  }

  // A Save link for a result the page keeps; a kept result is opened (its
  // bytes deciphered from the page's storage) only when it is saved.
  function offer(r, name, m) {
    const link = document.createElement('a');
    link.className = 'save';
    link.href = '#';
    // The browser's downloads take no folders, and drop a leading dot.
    link.download = name.slice(name.lastIndexOf('/') + 1);
    link.textContent = `Save ${name}`;
    let url = '';
    const give = (blob) => {
      url = URL.createObjectURL(blob);
      urls.push(url);
      link.href = url;
    };
    if (m.file) give(m.file);
    link.addEventListener('click', async (event) => {
      if (url) return;
      event.preventDefault();
      const opened = await run({ type: 'open', stored: m.stored });
      if (opened.type !== 'opened') {
        r.line.textContent = `not saved: ${opened.message}`;
        return;
      }
      give(opened.file);
      link.click();
    });
    r.result = { name, size: m.size };
    r.li.append(' ', link);
    return link;
  }

  // Asks once what to do with results whose names are taken in the chosen
  // folder: "keep", "replace", "skip" or "cancel".
  function askAboutTaken(folderName, taken) {
    const shown = taken.slice(0, NamesShown).join(', ');
    const more = taken.length > NamesShown ? ` and ${taken.length - NamesShown} more` : '';
    $('ask-text').textContent = `${taken.length === 1 ? 'One result\'s name is'
      : `${taken.length} results' names are`} already taken in ${folderName}: ${shown}${more}. ` +
      'Keep both (the results get new names), replace what is there, or skip those results?';
    return new Promise((resolve) => {
      const done = (answer) => {
        ask.removeEventListener('click', onClick);
        ask.removeEventListener('cancel', onCancel);
        ask.close();
        resolve(answer);
      };
      const onClick = (event) => {
        const button = event.target.closest('button');
        if (button) done(button.value);
      };
      const onCancel = (event) => {
        event.preventDefault();
        done('cancel');
      };
      ask.addEventListener('click', onClick);
      ask.addEventListener('cancel', onCancel);
      ask.showModal();
    });
  }

  // The folder handle for a path's folder under top, made where missing.
  async function folderOf(top, path, create) {
    let folder = top;
    const parts = path.split('/').slice(0, -1);
    for (const part of parts) folder = await folder.getDirectoryHandle(part, { create });
    return folder;
  }

  // Whether path names something in top already (a folder too).
  async function takenIn(top, path) {
    let folder;
    try {
      folder = await folderOf(top, path, false);
    } catch (error) {
      return error.name === 'TypeMismatchError'; // a file stands where a folder would
    }
    const name = path.slice(path.lastIndexOf('/') + 1);
    try {
      await folder.getFileHandle(name);
      return true;
    } catch (error) {
      return error.name !== 'NotFoundError';
    }
  }

  // Where each result goes in the chosen folder: its path (two results never
  // share one), or null to skip it; and which came under another name.
  // null: the user cancelled.
  async function planFolder(top, list, encrypt) {
    const wanted = list.map((e) => resultPath(e.path, encrypt));
    const key = (path) => path.toLowerCase(); // folders that ignore case must not collapse two
    const taken = [];
    for (const path of wanted) if (await takenIn(top, path)) taken.push(path);
    let answer = 'keep';
    if (taken.length) answer = await askAboutTaken(top.name, taken);
    if (answer === 'cancel') return null;
    const there = new Set(taken.map(key));
    const used = new Set();
    const plan = [];
    for (const path of wanted) {
      if (there.has(key(path)) && answer === 'skip') {
        plan.push({ path, skip: true });
        continue;
      }
      let dest = path;
      const free = async (p) => !used.has(key(p)) &&
        (p === path ? !there.has(key(p)) || answer === 'replace' : !(await takenIn(top, p)));
      for (let n = 2; !(await free(dest)); ++n) dest = otherName(path, n);
      used.add(key(dest));
      plan.push({ path: dest, renamed: dest !== path, replaces: dest === path && there.has(key(path)) });
    }
    return plan;
  }

  // Enciphers or deciphers every chosen file in turn; settings, when given,
  // are recover's (a shift, not a password), and only is the one file.
  async function start(encrypt, settings, only) {
    if (busy || pending || files.length === 0) return;
    pending = true;
    stopping = false;
    // The last job's words go as the next is asked for.
    say('');
    try {
      await startJob(encrypt, settings, only);
    } finally {
      pending = false;
    }
  }

  async function startJob(encrypt, settings, only) {
    const origin = encrypt ? $('encrypt') : $('decrypt');
    const job = settings || typedSettings();
    const list = only ? [only] : files;
    const verdict = await run({ type: 'verdict', encrypt, ...job });
    if (verdict.refusal) {
      clearFigures();
      say(`${encrypt ? 'Encrypt' : 'Decrypt'} refused: ${verdict.refusal}. Nothing was saved.`, true);
      origin.focus();
      return;
    }
    // Where the results go: straight into the file or folder the user picks
    // where the browser allows it, else kept for a download.
    let top = null;
    let plan;
    if (canPick()) {
      try {
        if (list.length === 1) {
          const handle = await window.showSaveFilePicker(
            { suggestedName: resultName(list[0].path.split('/').pop(), encrypt) });
          // An empty file is the picker's own: a failed job takes it away again.
          const empty = (await handle.getFile()).size === 0;
          plan = [{ path: handle.name, handle, empty }];
        } else {
          top = await window.showDirectoryPicker({ mode: 'readwrite' });
        }
      } catch (error) {
        say(error.name === 'AbortError' ? `Nothing saved: no ${list.length === 1 ? 'file' : 'folder'} chosen to save into.`
          : `Nothing saved: ${error.message}`);
        return;
      }
      if (top) {
        plan = await planFolder(top, list, encrypt);
        if (!plan) {
          say('Nothing saved.');
          return;
        }
      }
    } else {
      const large = list.find((e) => e.file.size > downloadLimit());
      if (large) {
        say(`${large.path} is ${sizeText(large.file.size)}. This browser can save at most ` +
          `${sizeText(downloadLimit())} from a page, and cannot write to a file you choose. Use a ` +
          'browser that can (Chrome, Edge) or the desktop programs Varnholt or varnholt-cli.', true);
        return;
      }
      plan = list.map((e) => ({ path: resultPath(e.path, encrypt) }));
    }

    // Escape before the first file began: nothing starts, and no result of
    // the job before stands beside the words.
    if (stopping) {
      if (!only) forgetResults();
      say('Cancelled; nothing was saved.');
      origin.focus();
      return;
    }
    // A file deciphered from recover's list stays in that list.
    const kept = only && rows.find((x) => x.entry === only);
    let batch;
    if (kept) {
      kept.li.querySelector('a.save')?.remove();
      batch = [kept];
    } else {
      forgetResults();
      candidatesSection.hidden = !only;
      rows = list.map(row);
      batch = rows;
    }
    clearFigures();
    resultsList.hidden = false;
    setBusy(true);
    cancel.focus();
    const verb = encrypt ? 'Encrypting' : 'Decrypting';
    const counts = { saved: 0, renamed: 0, skipped: 0, failed: 0, left: 0 };
    let firstLink = null;
    let lastFailure = '';
    let bytes = 0;
    const where = (path) => (top ? `${top.name}/${path}` : path);
    for (const [index, r] of batch.entries()) {
      const dest = plan[index];
      if (stopping) {
        r.line.textContent = 'not started';
        ++counts.left;
        continue;
      }
      if (dest.skip) {
        r.line.textContent = `skipped: ${where(dest.path)} is there already`;
        ++counts.skipped;
        continue;
      }
      clearFigures();
      say(list.length === 1 ? `${verb} ${r.entry.path}…`
        : `${verb} ${r.entry.path}, ${index + 1} of ${list.length}…`);
      r.line.textContent = `${encrypt ? 'encrypting' : 'decrypting'}…`;
      let handle = dest.handle || null;
      let made = null; // the folder and name of a file this job made
      const began = performance.now();
      let m;
      try {
        if (top) {
          const folder = await folderOf(top, dest.path, true);
          const name = dest.path.slice(dest.path.lastIndexOf('/') + 1);
          handle = await folder.getFileHandle(name, { create: true });
          if (!dest.replaces) made = { folder, name };
        }
        m = await run({ type: 'job', file: r.entry.file, encrypt, handle, ...job });
      } catch (error) {
        m = { type: 'error', message: error.message };
      }
      if (m.type !== 'done') {
        // Nothing half written stays: a file made for this job goes again.
        if (made) await made.folder.removeEntry(made.name).catch(() => {});
        else if (dest.empty && handle.remove) await handle.remove().catch(() => {});
      }
      if (m.type === 'done') {
        progress.value = m.percent;
        progress.setAttribute('aria-valuetext', `${m.percent} %`);
        progressText.textContent = `${m.percent} %, ${sizeText(m.size)}, done`;
        window.varnholtLastJob = {
          bytes: m.size, seconds: (performance.now() - began) / 1000, ...m.times };
        if (m.warning) warn(`Warning: ${m.warning}.`);
        bytes += m.size;
        if (handle) {
          r.line.textContent = `saved as ${where(dest.path)}, ${sizeText(m.size)}` +
            (dest.renamed ? ' (its own name was taken)' : dest.replaces ? ', replacing what was there' : '');
          if (dest.renamed) ++counts.renamed;
          r.result = { name: dest.path, size: m.size };
        } else {
          r.line.textContent = `done, ${sizeText(m.size)}`;
          const link = offer(r, dest.path, m);
          firstLink = firstLink || link;
        }
        ++counts.saved;
      } else if (m.type === 'cancelled') {
        r.line.textContent = 'cancelled, nothing saved';
        ++counts.left;
      } else {
        lastFailure = failure(m, r.entry);
        r.line.textContent = `failed: ${lastFailure}`;
        r.li.classList.add('failed');
        ++counts.failed;
        // The same file chosen again must count as a new choice.
        if (m.changed) fileInput.value = '';
      }
    }
    setBusy(false);
    const n = batch.length;
    const into = top ? ` into ${top.name}` : '';
    if (counts.left) {
      clearFigures();
      const what = top || plan[0].handle ? 'saved' : 'ready to save';
      say(counts.saved ? `Cancelled: ${counts.saved} of ${plural(n, 'file')} ${what}${into}, ` +
        'the rest not saved.' : 'Cancelled; nothing was saved.');
      origin.focus();
      return;
    }
    if (n === 1 && counts.failed) {
      clearFigures();
      say(`Failed: ${lastFailure}. Nothing was saved.`, true);
      origin.focus();
      return;
    }
    const how = settings ? ` with recover's settings (${settings.levels}); its shift was used ` +
      'in place of the password' : '';
    if (n === 1) {
      const r = batch[0];
      say(plan[0].handle ? `Done${how}: saved as ${plan[0].path}, ${sizeText(r.result.size)}.`
        : `Done${how}: ${r.result.name} is ready to save, ${sizeText(r.result.size)}.`);
    } else {
      if (!counts.failed) progressText.textContent = `100 %, ${plural(counts.saved, 'file')}, ${sizeText(bytes)}, done`;
      const parts = [];
      if (counts.renamed) parts.push(`${counts.renamed} under a new name, their own being taken`);
      if (counts.skipped) parts.push(`${counts.skipped} skipped, their names being taken`);
      if (counts.failed) parts.push(`${counts.failed} failed`);
      say(`Done${how}: ${counts.saved} of ${n} files ${top ? `saved into ${top.name}` : 'ready to save'}` +
        (parts.length ? `; ${parts.join('; ')}; see the list` : '') + '.', counts.failed > 0);
    }
    (firstLink || status).focus();
  }

  // report: recover's report on the file, as varnholt-cli recover --json gives it.
  // Only the candidates recover itself offers get a Decrypt button.
  const offered = (report) => (report.candidates || []).filter((c) => c.offered);

  function showCandidates(report, entry) {
    candidates.replaceChildren();
    candidatesSection.hidden = false;
    const list = offered(report);
    if (list.length === 0) {
      const tr = candidates.insertRow();
      const cell = tr.insertCell();
      cell.colSpan = 6;
      cell.textContent = capital(`cannot tell: ${report.cannot_tell || report.error || ''}`);
      say(`Recover cannot name settings for ${entry.path}: ${report.cannot_tell}.`);
      return;
    }
    list.forEach((c, index) => {
      const tr = candidates.insertRow();
      tr.className = 'candidate';
      tr.dataset.score = c.score.toFixed(1);
      const kind = tr.insertCell();
      kind.textContent = c.kind;
      const why = document.createElement('div');
      why.className = 'why';
      why.textContent = c.why;
      kind.append(why);
      const cell = (label, text) => {
        const td = tr.insertCell();
        td.dataset.label = label;
        td.textContent = text;
        return td;
      };
      cell('Levels', [c.level1 && 'Level 1', c.level2 && 'Level 2'].filter(Boolean).join(' + ') || 'none');
      cell('Shift', c.level2 ? String(c.shift) : '–');
      cell('Confidence', confidenceOf(c));
      cell('Example password', c.password || '–');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Decrypt';
      button.setAttribute('aria-label', `Decrypt ${entry.path} as ${c.kind}, candidate ${index + 1}`);
      button.addEventListener('click', () => {
        level1.checked = c.level1;
        level2.checked = c.level2;
        askCheck();
        start(false, {
          level1: c.level1, level2: c.level2, shift: c.shift, password: new Uint32Array(0),
          codePage: Number(codePage.value), levels: levelsOf(c),
        }, entry);
      });
      tr.insertCell().append(button);
    });
    say(`Recover: ${entry.path}: ${list[0].kind}, ${levelsOf(list[0])}, ` +
      `${confidenceOf(list[0])}` + (report.sure ? '.' : `; not sure: ${report.unsure}.`));
    // The heading at the top of the view, the table below it in sight.
    const heading = $('candidates-heading');
    heading.focus({ preventScroll: true });
    candidatesSection.scrollIntoView({ block: 'start' });
  }

  // The command line's words for a candidate's setting, from the core.
  const levelsOf = (c) => c.levels;

  // How sure recover is of a candidate, in the report's words.
  const confidenceOf = (c) => c.confidence;

  async function recoverAll() {
    if (busy || files.length === 0) return;
    forgetResults();
    clearFigures();
    candidatesSection.hidden = true;
    setBusy(true);
    stopping = false;
    cancel.focus();
    if (files.length > 1) {
      rows = files.map(row);
      resultsList.hidden = false;
    }
    const batch = rows;
    let shown = null;
    let looked = 0;
    for (const [index, entry] of files.entries()) {
      if (stopping) break;
      say(files.length === 1 ? `Looking for the settings of ${entry.path}…`
        : `Looking for the settings of ${entry.path}, ${index + 1} of ${files.length}…`);
      const m = await run({ type: 'recover', file: entry.file });
      if (m.type !== 'candidates') {
        const text = m.type === 'error' ? failure(m, entry) : 'cancelled';
        if (m.changed) fileInput.value = '';
        if (files.length === 1) {
          setBusy(false);
          say(`Failed: ${text}.`, true);
          return;
        }
        batch[index].line.textContent = `failed: ${text}`;
        batch[index].li.classList.add('failed');
        continue;
      }
      ++looked;
      if (files.length === 1) {
        setBusy(false);
        showCandidates(m.report, entry);
        return;
      }
      const r = m.report;
      const best = offered(r)[0];
      batch[index].line.textContent = best
        ? `${best.kind}, ${levelsOf(best)}: ${confidenceOf(best)}`
        : `cannot tell: ${r.cannot_tell}`;
      if (best) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = 'Show settings';
        button.setAttribute('aria-label', `Show settings of ${entry.path}`);
        button.addEventListener('click', () => showCandidates(r, entry));
        batch[index].li.append(' ', button);
        shown = shown || button;
      }
    }
    setBusy(false);
    say(stopping ? `Cancelled: recover looked at ${looked} of ${files.length} files.`
      : `Recover looked at ${files.length} files.`);
    (shown || status).focus();
  }

  worker.onmessage = (event) => {
    const m = event.data;
    switch (m.type) {
      case 'ready': {
        // Chosen by the core from the browser's language, as the desktop by its locale.
        for (const page of m.codePages) {
          codePage.append(new Option(`Windows-${page} (${CodePageNames[page] || 'code page'})`,
            String(page), false, page === m.preferred));
        }
        askCheck();
        document.body.dataset.ready = 'true';
        break;
      }
      case 'checked': showCheck(m); break;
      case 'progress': if (!stopping) showProgress(m); break;
      default: {
        const resolve = waiting.get(m.id);
        waiting.delete(m.id);
        if (resolve) resolve(m);
      }
    }
  };
  worker.onerror = (event) => {
    setBusy(false);
    say(`The page's engine failed to start: ${event.message || 'unknown error'}.`, true);
  };

  function stop() {
    if (!busy && !pending) return;
    stopping = true;
    clearFigures();
    worker.postMessage({ type: 'cancel' });
  }

  // Picking the same file again is a new choice too (its bytes may have
  // changed): the input forgets its value as it opens, and gets it back
  // when the picker is cancelled.
  for (const input of [fileInput, folderInput]) {
    let before = null;
    input.addEventListener('click', () => {
      before = input.files;
      input.value = '';
    });
    input.addEventListener('cancel', () => {
      if (before && input.files.length === 0) input.files = before;
    });
  }
  fileInput.addEventListener('change', () => chooseFiles(loose(fileInput.files)));
  folderInput.addEventListener('change', () => {
    const { entries, folderName } = underFolder(folderInput.files);
    chooseFiles(entries, folderName);
  });
  if ('webkitdirectory' in folderInput) $('folder-choice').hidden = false;
  for (const control of [level1, level2, password, codePage]) {
    const changed = () => {
      touched = true;
      askCheck();
    };
    control.addEventListener('input', changed);
    control.addEventListener('change', changed);
  }
  $('encrypt').addEventListener('click', () => start(true));
  $('decrypt').addEventListener('click', () => start(false));
  $('recover').addEventListener('click', recoverAll);
  cancel.addEventListener('click', stop);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && (busy || pending)) {
      event.preventDefault();
      stop();
    }
  });
  // What the page keeps goes with it: the worker forgets its key and files.
  window.addEventListener('pagehide', () => {
    forgetResults();
    worker.postMessage({ type: 'forget', key: true });
  });
  window.addEventListener('pageshow', (event) => {
    if (event.persisted && rows.length === 0 && !busy) say('Ready. Nothing of an earlier job was kept.');
  });

  // Every file under a dropped entry, in name order, with its path under at.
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
    entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const found = [];
    for (const child of entries) found.push(...await entryFiles(child, `${at}${entry.name}/`));
    return found;
  }

  // A file dropped anywhere is taken, so a near miss never opens it in the tab.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) dropZone.classList.remove('over');
  });
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    const transfer = event.dataTransfer;
    if (busy || !transfer) return;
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
      }
    }
    if (dropped.length === 0) return;
    // The file input shows what was dropped, not what was chosen before.
    const shown = new DataTransfer();
    for (const e of dropped) shown.items.add(e.file);
    fileInput.files = shown.files;
    chooseFiles(dropped, folderName);
  });

  setBusy(false);
})();

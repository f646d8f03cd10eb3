// The page: the window's controls on top of a worker that runs the C++ core.
// It only presents: the refusals, the progress figures and recover's report
// all come from the core through the worker.
'use strict';
(() => {
  // The largest result this page hands to the browser as one download (1 GiB
  // unless the host sets less); above it the browser's streamed save is needed.
  const downloadLimit = () => Number(document.documentElement.dataset.downloadLimit) || 2 ** 30;
  const CodePageNames = {
    874: 'Thai', 1250: 'Central European', 1251: 'Cyrillic', 1252: 'Western European',
    1253: 'Greek', 1254: 'Turkish', 1255: 'Hebrew', 1256: 'Arabic', 1257: 'Baltic',
    1258: 'Vietnamese',
  };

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
  const saveAllLine = $('save-all-line');
  const candidatesSection = $('candidates-section');
  const candidates = $('candidates');

  let files = [];
  let busy = false;
  let stopping = false;
  let nextId = 1;
  let rows = []; // per file: { file, li, line, result: { name, file } | null }
  let urls = []; // the Save links' object URLs, revoked with their batch
  const waiting = new Map(); // job id -> resolve, for the worker's last word on it

  const worker = new Worker(URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' })));

  function say(text, isError = false) {
    status.textContent = text;
    status.classList.toggle('error', isError);
  }

  function warn(text) {
    warning.textContent = text;
    warning.hidden = !text;
  }

  const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);

  function sizeText(bytes) {
    const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
    let value = bytes;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      ++unit;
    }
    return unit === 0 ? `${bytes} bytes` : `${value.toFixed(1)} ${units[unit]}`;
  }

  function timeText(seconds) {
    if (seconds < 0) return '…';
    if (seconds < 1) return 'under a second';
    return seconds < 60 ? `${seconds} s` : `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
  }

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
    saveAllLine.hidden = true;
  }

  function chooseFiles(chosen) {
    if (busy) return;
    files = [...chosen];
    if (files.length === 0) return;
    const total = files.reduce((sum, f) => sum + f.size, 0);
    fileInfo.textContent = files.length === 1 ? `${files[0].name}, ${sizeText(total)}`
      : `${files.length} files, ${sizeText(total)}: ${files.map((f) => f.name).join(', ')}`;
    forgetResults();
    clearFigures();
    candidatesSection.hidden = true;
    setBusy(false);
    say(files.length === 1 ? `Chose ${files[0].name}.` : `Chose ${files.length} files.`);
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

  function typedSettings() {
    return {
      level1: level1.checked, level2: level2.checked,
      password: Uint32Array.from(Array.from(password.value, (c) => c.codePointAt(0))),
      codePage: Number(codePage.value),
    };
  }

  // The core's verdict on the settings, beside the buttons, as they change.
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
    checkLine.textContent = text;
  }

  function row(file) {
    const li = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = file.name;
    const line = document.createElement('span');
    line.className = 'line';
    line.textContent = 'waiting';
    li.append(name, ' ', line);
    resultsList.append(li);
    return { file, li, line, result: null };
  }

  function showProgress(m) {
    progress.value = m.percent;
    progress.setAttribute('aria-valuetext', `${m.percent} %`);
    progressText.textContent = `${m.percent} %, ${sizeText(m.done)} of ${sizeText(m.total)}, ` +
      `${sizeText(m.rate)}/s, ${m.done >= m.total ? 'done' : `${timeText(m.secondsLeft)} left`}`;
  }

  // Posts one job to the worker; resolves with its last message.
  function run(message) {
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      worker.postMessage({ ...message, id });
    });
  }

  function failure(m, file) {
    if (m.changed) return `${file.name} changed or was removed after it was chosen; choose it again`;
    return m.message.replace(/\.+$/, '');
  }

  function offer(r, name, blob) {
    const url = URL.createObjectURL(blob);
    urls.push(url);
    const link = document.createElement('a');
    link.className = 'save';
    link.href = url;
    link.download = name;
    link.textContent = `Save ${name}`;
    r.result = { name, file: blob };
    r.li.append(' ', link);
    return link;
  }

  // Enciphers or deciphers every chosen file in turn; settings, when given,
  // are recover's (a shift, not a password).
  async function start(encrypt, settings, only) {
    if (busy || files.length === 0) return;
    const origin = encrypt ? $('encrypt') : $('decrypt');
    const job = settings || typedSettings();
    const list = only ? [only] : files;
    // The streamed save for a result the browser cannot take as one download.
    const handles = new Map();
    for (const file of list) {
      if (file.size <= downloadLimit()) continue;
      if (!window.showSaveFilePicker) {
        say(`${file.name} is ${sizeText(file.size)}. This browser can save at most ` +
          `${sizeText(downloadLimit())} from ` +
          'a page, and offers no streamed save. Use a browser that does (Chrome, Edge) or the ' +
          'desktop programs, the Varnholt window or varnholt-cli.', true);
        return;
      }
      try {
        handles.set(file, await window.showSaveFilePicker(
          { suggestedName: resultName(file.name, encrypt) }));
      } catch (error) {
        say('Nothing saved: no destination chosen.');
        return;
      }
    }
    forgetResults();
    clearFigures();
    rows = list.map(row);
    resultsList.hidden = false;
    setBusy(true);
    stopping = false;
    cancel.focus();
    const verb = encrypt ? 'Encrypting' : 'Decrypting';
    let saved = 0;
    let failed = 0;
    let firstLink = null;
    let lastFailure = '';
    for (const [index, r] of rows.entries()) {
      if (stopping) {
        r.line.textContent = 'not started';
        continue;
      }
      const name = resultName(r.file.name, encrypt);
      const handle = handles.get(r.file) || null;
      clearFigures();
      say(list.length === 1 ? `${verb} ${r.file.name}…`
        : `${verb} ${r.file.name}, ${index + 1} of ${list.length}…`);
      r.line.textContent = `${encrypt ? 'encrypting' : 'decrypting'}…`;
      const began = performance.now();
      const m = await run({ type: 'job', file: r.file, encrypt, handle, fresh: index === 0, ...job });
      if (m.type === 'refused') {
        clearFigures();
        setBusy(false);
        forgetResults();
        say(`${encrypt ? 'Encrypt' : 'Decrypt'} refused: ${m.reason}. Nothing was saved.`, true);
        origin.focus();
        return;
      }
      if (m.type === 'done') {
        progress.value = m.percent;
        progress.setAttribute('aria-valuetext', `${m.percent} %`);
        progressText.textContent = `${m.percent} %, ${sizeText(m.size)}, done`;
        window.varnholtLastJob = {
          bytes: m.size, seconds: (performance.now() - began) / 1000, ...m.times };
        if (m.warning) warn(`Warning: ${m.warning}.`);
        if (handle) {
          r.line.textContent = `saved as ${name}, ${sizeText(m.size)}`;
        } else {
          r.line.textContent = `done, ${sizeText(m.size)}`;
          const link = offer(r, name, m.file);
          firstLink = firstLink || link;
        }
        ++saved;
      } else if (m.type === 'cancelled') {
        r.line.textContent = 'cancelled';
      } else {
        lastFailure = failure(m, r.file);
        r.line.textContent = `failed: ${lastFailure}`;
        r.li.classList.add('failed');
        ++failed;
      }
    }
    setBusy(false);
    if (stopping) {
      clearFigures();
      say(saved ? `Cancelled; ${saved} of ${list.length} finished, the rest not saved.`
        : 'Cancelled; nothing was saved.');
      origin.focus();
      return;
    }
    if (list.length === 1 && failed) {
      clearFigures();
      say(`Failed: ${lastFailure}. Nothing was saved.`, true);
      origin.focus();
      return;
    }
    const only1 = list.length === 1;
    const name = resultName(list[0].name, encrypt);
    const how = settings ? ` with recover's settings (${settings.levels}); its shift was used ` +
      'in place of the password' : '';
    if (only1) {
      say(handles.size ? `Done${how}: ${name} saved, ${sizeText(list[0].size)}.`
        : `Done${how}: ${name} is ready to save, ${sizeText(list[0].size)}.`);
    } else {
      const bytes = rows.reduce((sum, x) => sum + (x.result ? x.result.file.size : 0), 0);
      if (!failed) progressText.textContent = `100 %, ${saved} files, ${sizeText(bytes)}, done`;
      say(`Done${how}: ${saved} of ${list.length} files` +
        (failed ? `; ${failed} failed, see the list` : '') + '.', failed > 0);
      if (window.showDirectoryPicker && rows.some((x) => x.result)) saveAllLine.hidden = false;
    }
    (firstLink || status).focus();
  }

  // All results into one folder the user picks, where the browser offers it.
  async function saveAll() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ mode: 'readwrite' });
    } catch (error) {
      say('Nothing saved: no folder chosen.');
      return;
    }
    let count = 0;
    for (const r of rows) {
      if (!r.result) continue;
      let writable = null;
      try {
        const handle = await folder.getFileHandle(r.result.name, { create: true });
        writable = await handle.createWritable();
        await r.result.file.stream().pipeTo(writable);
        r.line.textContent = `saved into ${folder.name}`;
        ++count;
      } catch (error) {
        if (writable) await writable.abort().catch(() => {});
        r.line.textContent = `not saved: ${error.message}`;
      }
    }
    say(`Saved ${count} file${count === 1 ? '' : 's'} into ${folder.name}.`);
  }

  // report: recover's report on the file, as varnholt-cli recover --json gives it.
  // Only candidates with the evidence recover itself asks for (bar) are offered.
  function showCandidates(report, bar, file) {
    candidates.replaceChildren();
    candidatesSection.hidden = false;
    const list = (report.candidates || []).filter((c) => c.score >= bar);
    if (list.length === 0) {
      const tr = candidates.insertRow();
      const cell = tr.insertCell();
      cell.colSpan = 6;
      cell.textContent = capital(`cannot tell: ${report.cannot_tell || report.error || ''}`);
      say(`Recover cannot name settings for ${file.name}: ${report.cannot_tell}.`);
      return;
    }
    list.forEach((c, index) => {
      const tr = candidates.insertRow();
      tr.className = 'candidate';
      tr.dataset.score = c.score.toFixed(1);
      const levels = [c.level1 && 'Level 1', c.level2 && 'Level 2'].filter(Boolean).join(' + ');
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
      cell('Levels', levels || 'none');
      cell('Shift', c.level2 ? String(c.shift) : '–');
      cell('Confidence', confidence(report, c, index));
      cell('Example password', c.password || '–');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Decrypt';
      button.setAttribute('aria-label', `Decrypt as ${c.kind}, candidate ${index + 1}`);
      button.addEventListener('click', () => {
        level1.checked = c.level1;
        level2.checked = c.level2;
        askCheck();
        start(false, {
          level1: c.level1, level2: c.level2, shift: c.shift, password: new Uint32Array(0),
          codePage: Number(codePage.value), levels: levelsText(c),
        }, file);
      });
      tr.insertCell().append(button);
    });
    say(`Recover: ${list[0].kind}, ${levelsText(list[0])} ` +
      `(${report.score.toFixed(1)} bits, ${report.margin.toFixed(1)} ahead)` +
      (report.sure ? '.' : `; not sure: ${report.unsure}.`));
    $('candidates-heading').focus();
  }

  // The command line's words for a setting: "Level 1 on, Level 2 on, shift 81".
  const levelsText = (c) => `Level 1 ${c.level1 ? 'on' : 'off'}, Level 2 ` +
    (c.level2 ? `on, shift ${c.shift}` : 'off');

  // The margin in plain words; the figures are the core's.
  function confidence(report, c, index) {
    if (index > 0) return `less likely (${c.score.toFixed(1)} bits)`;
    const figures = `${c.score.toFixed(1)} bits, ${report.margin.toFixed(1)} ahead of the next`;
    return report.sure ? `very likely (${figures})` : `likely but not sure (${figures})`;
  }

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
    let shown = null;
    for (const [index, file] of files.entries()) {
      if (stopping) break;
      say(`Looking for the settings of ${file.name}…`);
      const m = await run({ type: 'recover', file });
      if (m.type !== 'candidates') {
        const text = m.type === 'error' ? failure(m, file) : 'cancelled';
        if (files.length === 1) {
          setBusy(false);
          say(`Failed: ${text}.`, true);
          return;
        }
        rows[index].line.textContent = `failed: ${text}`;
        continue;
      }
      if (files.length === 1) {
        setBusy(false);
        showCandidates(m.report, m.bar, file);
        return;
      }
      const r = m.report;
      const best = (r.candidates || []).filter((c) => c.score >= m.bar)[0];
      rows[index].line.textContent = best
        ? `${best.kind}, ${levelsText(best)}: ${confidence(r, best, 0)}`
        : `cannot tell: ${r.cannot_tell}`;
      if (best) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = 'Show settings';
        button.addEventListener('click', () => showCandidates(r, m.bar, file));
        rows[index].li.append(' ', button);
        shown = shown || button;
      }
    }
    setBusy(false);
    say(stopping ? 'Cancelled.' : `Recover looked at ${files.length} files.`);
    (shown || status).focus();
  }

  worker.onmessage = (event) => {
    const m = event.data;
    switch (m.type) {
      case 'ready': {
        // Chosen by the core from the browser's language, as the window by the locale.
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
    if (!busy) return;
    stopping = true;
    clearFigures();
    worker.postMessage({ type: 'cancel' });
  }

  fileInput.addEventListener('change', () => chooseFiles(fileInput.files));
  folderInput.addEventListener('change', () => chooseFiles(folderInput.files));
  if ('webkitdirectory' in folderInput) $('folder-choice').hidden = false;
  for (const control of [level1, level2, password, codePage]) {
    control.addEventListener('input', askCheck);
    control.addEventListener('change', askCheck);
  }
  $('encrypt').addEventListener('click', () => start(true));
  $('decrypt').addEventListener('click', () => start(false));
  $('recover').addEventListener('click', recoverAll);
  $('save-all').addEventListener('click', saveAll);
  cancel.addEventListener('click', stop);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && busy) {
      event.preventDefault();
      stop();
    }
  });
  // The origin's private copies of the results go with the page.
  window.addEventListener('pagehide', () => worker.postMessage({ type: 'forget' }));

  // Every file under a dropped folder, in name order.
  async function entryFiles(entry) {
    if (entry.isFile) return [await new Promise((ok, fail) => entry.file(ok, fail))];
    const reader = entry.createReader();
    const entries = [];
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) break;
      entries.push(...batch);
    }
    entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const found = [];
    for (const child of entries) found.push(...await entryFiles(child));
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
    let dropped = [...transfer.files];
    if (entries.some((entry) => entry.isDirectory)) {
      dropped = [];
      for (const entry of entries) dropped.push(...await entryFiles(entry).catch(() => []));
    }
    if (dropped.length === 0) return;
    // The file input shows what was dropped, not what was chosen before.
    const shown = new DataTransfer();
    for (const file of dropped) shown.items.add(file);
    fileInput.files = shown.files;
    chooseFiles(dropped);
  });

  setBusy(false);
})();

// The page: the window's controls on top of a worker that runs the C++ core.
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
  const dropZone = $('drop-zone');
  const fileInfo = $('file-info');
  const level1 = $('level1');
  const level2 = $('level2');
  const password = $('password');
  const codePage = $('code-page');
  const buttons = ['encrypt', 'decrypt', 'recover'].map($);
  const cancel = $('cancel');
  const progress = $('progress');
  const progressText = $('progress-text');
  const status = $('status');
  const result = $('result');
  const save = $('save');
  const candidatesSection = $('candidates-section');
  const candidates = $('candidates');

  let file = null;
  let busy = false;
  let job = null; // { size, started, name }
  let saveUrl = null;

  const worker = new Worker(URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' })));

  function say(text, isError = false) {
    status.textContent = text;
    status.classList.toggle('error', isError);
  }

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
    if (!isFinite(seconds)) return '…';
    if (seconds < 1) return 'under a second';
    const s = Math.round(seconds);
    return s < 60 ? `${s} s` : `${Math.floor(s / 60)} min ${s % 60} s`;
  }

  function setBusy(value) {
    busy = value;
    for (const b of buttons) b.disabled = value || !file;
    cancel.hidden = !value;
    fileInput.disabled = value;
  }

  function chooseFile(chosen) {
    if (busy || !chosen) return;
    file = chosen;
    fileInfo.textContent = `${file.name}, ${sizeText(file.size)}`;
    result.hidden = true;
    candidatesSection.hidden = true;
    setBusy(false);
    say(`Chose ${file.name}.`);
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

  async function start(encrypt, settings) {
    if (busy || !file) return;
    const name = resultName(file.name, encrypt);
    let handle = null;
    if (file.size > downloadLimit()) {
      if (!window.showSaveFilePicker) {
        say(`${file.name} is ${sizeText(file.size)}. This browser can save at most ` +
          `${sizeText(downloadLimit())} from ` +
          'a page, and offers no streamed save. Use a browser that does (Chrome, Edge) or the ' +
          'desktop programs, the Varnholt window or varnholt-cli.', true);
        return;
      }
      try {
        handle = await window.showSaveFilePicker({ suggestedName: name });
      } catch (error) {
        say('Nothing saved: no destination chosen.');
        return;
      }
    }
    const codePoints = Uint32Array.from(Array.from(password.value, (c) => c.codePointAt(0)));
    if (saveUrl) URL.revokeObjectURL(saveUrl);
    saveUrl = null;
    result.hidden = true;
    job = { size: file.size, started: performance.now(), name, encrypt, streamed: !!handle };
    showProgress(0);
    setBusy(true);
    say(`${encrypt ? 'Encrypting' : 'Decrypting'} ${file.name}…`);
    worker.postMessage({
      type: 'job', file, encrypt, handle,
      level1: settings ? settings.level1 : level1.checked,
      level2: settings ? settings.level2 : level2.checked,
      shift: settings ? settings.shift : undefined,
      password: codePoints, codePage: Number(codePage.value),
    });
  }

  function showProgress(done) {
    const percent = job.size ? Math.floor((done / job.size) * 100) : 100;
    progress.value = percent;
    progress.setAttribute('aria-valuetext', `${percent} %`);
    const seconds = (performance.now() - job.started) / 1000;
    const rate = seconds > 0 ? done / seconds : 0;
    const left = rate > 0 ? (job.size - done) / rate : Infinity;
    progressText.textContent = done === 0 ? '0 %'
      : `${percent} %, ${sizeText(done)} of ${sizeText(job.size)}, ` +
        `${sizeText(rate)}/s, ${done >= job.size ? 'done' : timeText(left) + ' left'}`;
  }

  function finished(message) {
    showProgress(message.size);
    const seconds = (performance.now() - job.started) / 1000;
    window.varnholtLastJob = { bytes: message.size, seconds, ...message.times };
    setBusy(false);
    if (job.streamed) {
      say(`Done: ${job.name} saved, ${sizeText(message.size)}.`);
      return;
    }
    saveUrl = URL.createObjectURL(message.blob);
    save.href = saveUrl;
    save.download = job.name;
    save.textContent = `Save ${job.name}`;
    result.hidden = false;
    say(`Done: ${job.name} is ready to save, ${sizeText(message.size)}.`);
    save.focus();
  }

  // report: recover's report on the file, as varnholt-cli recover --json gives it.
  function showCandidates(report) {
    const list = report.candidates || [];
    candidates.replaceChildren();
    candidatesSection.hidden = false;
    if (list.length === 0) {
      const row = candidates.insertRow();
      const cell = row.insertCell();
      cell.colSpan = 6;
      cell.textContent = 'No setting gives anything that looks like a known kind of file or text.';
      say('Recover found no plausible settings.');
      return;
    }
    list.forEach((c, index) => {
      const row = candidates.insertRow();
      row.className = 'candidate';
      const levels = [c.level1 && 'Level 1', c.level2 && 'Level 2'].filter(Boolean).join(' + ');
      const kind = row.insertCell();
      kind.textContent = c.kind;
      const why = document.createElement('div');
      why.className = 'why';
      why.textContent = c.why;
      kind.append(why);
      const cell = (label, text) => {
        const td = row.insertCell();
        td.dataset.label = label;
        td.textContent = text;
      };
      cell('Levels', levels || 'none');
      cell('Shift', c.level2 ? String(c.shift) : '–');
      // Scores are bits of evidence against random bytes; what counts is how
      // far the best stands above the next, the core's margin.
      const ahead = index === 0 && list.length > 1
        ? `, ${report.margin.toFixed(1)} ahead of the next` : '';
      cell('Confidence', `${c.score.toFixed(1)} bits${ahead}`);
      cell('Example password', c.password || '–');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Decrypt';
      button.setAttribute('aria-label', `Decrypt as ${c.kind}, candidate ${index + 1}`);
      button.addEventListener('click', () => {
        level1.checked = c.level1;
        level2.checked = c.level2;
        password.value = c.password;
        start(false, { level1: c.level1, level2: c.level2, shift: c.shift });
      });
      row.insertCell().append(button);
    });
    say(`Recover found ${list.length} plausible setting${list.length > 1 ? 's' : ''}, ` +
      `best first: ${list[0].kind}.`);
    $('candidates-heading').focus();
  }

  worker.onmessage = (event) => {
    const m = event.data;
    switch (m.type) {
      case 'ready': {
        // Chosen by the core from the browser's language, as the window by the locale.
        const preferred = m.preferred;
        for (const page of m.codePages) {
          const option = new Option(`Windows-${page} (${CodePageNames[page] || 'code page'})`,
            String(page), false, page === preferred);
          codePage.append(option);
        }
        document.body.dataset.ready = 'true';
        break;
      }
      case 'progress': showProgress(m.done); break;
      case 'done': finished(m); break;
      case 'candidates':
        setBusy(false);
        showCandidates(m.report);
        break;
      case 'cancelled':
        setBusy(false);
        say('Cancelled; nothing was saved.');
        break;
      case 'error':
        setBusy(false);
        say(`Failed: ${m.message.replace(/\.+$/, '')}. Nothing was saved.`, true);
        break;
    }
  };
  worker.onerror = (event) => {
    setBusy(false);
    say(`The page's engine failed to start: ${event.message || 'unknown error'}.`, true);
  };

  fileInput.addEventListener('change', () => chooseFile(fileInput.files[0]));
  $('encrypt').addEventListener('click', () => start(true));
  $('decrypt').addEventListener('click', () => start(false));
  $('recover').addEventListener('click', () => {
    if (busy || !file) return;
    setBusy(true);
    say(`Looking for the settings of ${file.name}…`);
    worker.postMessage({ type: 'recover', file });
  });
  cancel.addEventListener('click', () => worker.postMessage({ type: 'cancel' }));

  // A file dropped anywhere is taken, so a near miss never opens it in the tab.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) dropZone.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    if (event.dataTransfer && event.dataTransfer.files.length) chooseFile(event.dataTransfer.files[0]);
  });

  setBusy(false);
})();

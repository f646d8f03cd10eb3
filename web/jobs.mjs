// The job loop: where results go (a picked file or folder, or kept by the
// page), each chosen file enciphered or deciphered in turn, and the words
// and links of the batch.
import { FromWorker, ToWorker } from './protocol.mjs';
import { archiveEntries, batchSummary, finishedLine, planFolder, plural, sizeText, takenQuestion } from './naming.mjs';

// The largest result this page hands to the browser as one download; where
// the browser writes to a chosen file there is no limit.
const DownloadLimit = 2 ** 30;

// The folder handle for a path's folder under top, made where missing.
async function folderOf(top, path, create) {
  let folder = top;
  for (const part of path.split('/').slice(0, -1)) folder = await folder.getDirectoryHandle(part, { create });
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
  try {
    await folder.getFileHandle(path.slice(path.lastIndexOf('/') + 1));
    return true;
  } catch (error) {
    return error.name !== 'NotFoundError';
  }
}

const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
// A name no result has, for a result on its way: a crash leaves nothing
// under the result's name.
const partName = () => `.varnholt-${Math.random().toString(36).slice(2, 10)}.part`;

// A file written under a part name goes under its own name: moved where the
// browser can, else copied and the part removed.
async function putInPlace(folder, part, name) {
  try {
    await part.move(name);
    return part;
  } catch (error) {
    if (error.name !== 'NotSupportedError' && !(error instanceof TypeError)) throw error;
  }
  const handle = await folder.getFileHandle(name, { create: true });
  await (await part.getFile()).stream().pipeTo(await handle.createWritable());
  await folder.removeEntry(part.name);
  return handle;
}

export function createJobs(app) {
  const { el, state, client } = app;
  const ask = el.ask;

  function markFailed(r, text) {
    r.line.textContent = `failed: ${text}`;
    r.li.classList.add('failed');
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
    el.resultsList.append(li);
    return { entry, li, line, result: null };
  }

  function failure(m, entry) {
    if (m.changed) return `${entry.path} changed or was removed after it was chosen; choose it again`;
    return m.message.replace(/\.+$/, '');
  }

  const download = (blob, name) => {
    const url = URL.createObjectURL(blob);
    state.urls.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    return url;
  };

  // A Save link for a result the page keeps; a kept result is opened (its
  // bytes deciphered from the page's storage) only when it is saved.
  function offer(r, name, m) {
    const link = document.createElement('a');
    link.className = 'save';
    // The browser's downloads take no folders, and drop a leading dot.
    link.download = baseName(name);
    link.textContent = `Save ${name}`;
    link.href = '#';
    if (m.file) {
      link.href = URL.createObjectURL(m.file);
      state.urls.push(link.href);
    }
    link.addEventListener('click', async (event) => {
      if (!link.href.endsWith('#')) return;
      event.preventDefault();
      const opened = await client.run({ type: ToWorker.Open, stored: m.stored });
      if (opened.type !== FromWorker.Opened) {
        r.line.textContent = `not saved: ${opened.message}`;
        return;
      }
      link.href = URL.createObjectURL(opened.file);
      state.urls.push(link.href);
      link.click();
    });
    r.result = { name, size: m.size, stored: m.stored };
    r.li.append(' ', link);
    return link;
  }

  // All kept results as one ZIP, their paths as the command line's batch
  // gives them.
  async function saveAll() {
    const { kept, left } = archiveEntries(state.rows.filter((r) => r.result && r.result.stored !== undefined)
      .map((r) => ({ path: r.result.name, stored: r.result.stored })));
    app.say(`Putting ${plural(kept.length, 'result')} into one archive…`);
    const m = await client.run({ type: ToWorker.Archive, list: kept.map((k) => ({ stored: k.stored, name: k.path })) });
    if (m.type !== FromWorker.Opened) {
      app.say(`Not saved: ${m.message}.`, true);
      return;
    }
    download(m.file, `${state.folderName || 'results'}.zip`);
    app.say(`Saving ${plural(kept.length, 'result')} as ${state.folderName || 'results'}.zip, ` +
      `${sizeText(m.file.size)}` + (left.length ? `; left out, their names being taken by an ` +
      `earlier result: ${left.join(', ')}` : '') + '.');
  }

  // Asks once what to do with results whose names are taken in the chosen
  // folder: "keep", "replace", "skip" or "cancel". Escape is "cancel".
  function askAboutTaken(folderName, taken) {
    el.askText.textContent = takenQuestion(folderName, taken);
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

  // Enciphers or deciphers every chosen file in turn; settings, when given,
  // are recover's (a shift, not a password), and only is the one file.
  async function start(encrypt, settings, only) {
    if (state.busy || state.pending || state.files.length === 0) return;
    state.pending = true;
    state.stopping = false;
    // The last job's words go as the next is asked for.
    app.say('');
    try {
      await startJob(encrypt, settings, only);
    } finally {
      state.pending = false;
    }
  }

  // Where each result goes, or null when nothing is to run (said).
  async function destinations(list, encrypt, named) {
    const wanted = list.map((e, i) => ({ path: named.results[i], tooLong: named.tooLong[i] }));
    if (list.length === 1 && wanted[0].tooLong) {
      app.say(`Failed: ${wanted[0].path}: ${named.tooLongText}. Nothing was saved.`, true);
      return null;
    }
    if (!app.canPick()) {
      const large = list.find((e) => e.file.size > DownloadLimit);
      if (large) {
        app.say(`${large.path} is ${sizeText(large.file.size)}. This browser can save at most ` +
          `${sizeText(DownloadLimit)} from a page, and cannot write to a file you choose. Use a ` +
          'browser that can (Chrome, Edge) or the desktop programs Varnholt or varnholt-cli.', true);
        return null;
      }
      return { top: null, plan: wanted };
    }
    try {
      if (list.length === 1) {
        const handle = await window.showSaveFilePicker({ suggestedName: baseName(wanted[0].path) });
        // An empty file is the picker's own: a failed job takes it away again.
        const empty = (await handle.getFile()).size === 0;
        return { top: null, plan: [{ path: handle.name, handle, empty }] };
      }
      const top = await window.showDirectoryPicker({ mode: 'readwrite' });
      const fits = wanted.filter((w) => !w.tooLong).map((w) => w.path);
      const taken = [];
      for (const path of fits) if (await takenIn(top, path)) taken.push(path);
      const answer = taken.length ? await askAboutTaken(top.name, taken) : 'keep';
      if (answer === 'cancel') {
        app.say('Nothing saved.');
        return null;
      }
      const planned = await planFolder(fits, (p) => takenIn(top, p), answer);
      const plan = wanted.map((w) => (w.tooLong ? w : planned.shift()));
      return { top, plan };
    } catch (error) {
      app.say(error.name === 'AbortError' ? `Nothing saved: no ${list.length === 1 ? 'file' : 'folder'} chosen to save into.`
        : `Nothing saved: ${error.message}`);
      return null;
    }
  }

  // One file into its destination: the worker's last word.
  async function runOne(r, dest, top, encrypt, job) {
    let handle = dest.handle || null;
    let made = null; // the folder and name of a file this job made
    let name = '';
    try {
      if (top) {
        const folder = await folderOf(top, dest.path, true);
        name = baseName(dest.path);
        if (dest.replaces) handle = await folder.getFileHandle(name);
        else {
          handle = await folder.getFileHandle(partName(), { create: true });
          made = { folder, name: handle.name };
        }
      }
      const m = await client.run({ type: ToWorker.Job, file: r.entry.file, encrypt, handle, ...job });
      if (m.type === FromWorker.Done && made) {
        await putInPlace(made.folder, handle, name);
        made = null;
      }
      return m;
    } catch (error) {
      return { type: FromWorker.Error, message: error.message };
    } finally {
      // Nothing half written stays: a file made for this job goes again.
      if (made) await made.folder.removeEntry(made.name).catch(() => {});
    }
  }

  async function startJob(encrypt, settings, only) {
    const origin = encrypt ? el.encrypt : el.decrypt;
    const job = settings || app.typedSettings();
    const list = only ? [only] : state.files;
    const verdict = await client.run({ type: ToWorker.Verdict, encrypt, ...job });
    if (verdict.refusal) {
      app.clearFigures();
      const earlier = el.resultsList.hidden ? '' : ' The list below is the previous job\'s.';
      app.say(`${encrypt ? 'Encrypt' : 'Decrypt'} refused: ${verdict.refusal}. Nothing was saved.${earlier}`, true);
      origin.focus();
      return;
    }
    const named = await app.names(list.map((e) => e.path), encrypt);
    const where = await destinations(list, encrypt, named);
    if (!where) {
      origin.focus();
      return;
    }
    const { top, plan } = where;
    // Escape before the first file began: nothing starts, and no result of
    // the job before stands beside the words.
    if (state.stopping) {
      if (!only) app.forgetResults();
      app.say('Cancelled; nothing was saved.');
      origin.focus();
      return;
    }
    // A file deciphered from recover's list stays in that list.
    const kept = only && state.rows.find((x) => x.entry === only);
    let batch;
    if (kept) {
      kept.li.querySelector('a.save')?.remove();
      kept.li.classList.remove('failed');
      batch = [kept];
    } else {
      app.forgetResults();
      el.candidatesSection.hidden = !only;
      state.rows = list.map(row);
      batch = state.rows;
    }
    app.clearFigures();
    el.resultsList.hidden = false;
    app.setBusy(true);
    el.cancel.focus();
    const verb = encrypt ? 'Encrypting' : 'Decrypting';
    const counts = { saved: 0, renamed: 0, skipped: 0, failed: 0, left: 0 };
    let firstLink = null;
    let lastFailure = '';
    let bytes = 0;
    const at = (path) => (top ? `${top.name}/${path}` : path);
    for (const [index, r] of batch.entries()) {
      const dest = plan[index];
      if (state.stopping) {
        r.line.textContent = 'not started';
        ++counts.left;
        continue;
      }
      if (dest.skip) {
        r.line.textContent = `skipped: ${at(dest.path)} is there already`;
        ++counts.skipped;
        continue;
      }
      if (dest.tooLong) {
        lastFailure = `${dest.path}: ${named.tooLongText}`;
        markFailed(r, lastFailure);
        ++counts.failed;
        continue;
      }
      app.clearFigures();
      app.say(list.length === 1 ? `${verb} ${r.entry.path}…`
        : `${verb} ${r.entry.path}, ${index + 1} of ${list.length}…`);
      r.line.textContent = `${encrypt ? 'encrypting' : 'decrypting'}…`;
      const m = await runOne(r, dest, top, encrypt, job);
      if (m.type !== FromWorker.Done && dest.empty && dest.handle.remove) await dest.handle.remove().catch(() => {});
      if (m.type === FromWorker.Done) {
        app.setProgress(m.percent, finishedLine(m.percent, sizeText(m.size)));
        if (m.warning) app.warn(`Warning: ${m.warning}.`);
        bytes += m.size;
        if (top || dest.handle) {
          r.line.textContent = `saved as ${at(dest.path)}, ${sizeText(m.size)}` +
            (dest.renamed ? ' (its own name was taken)' : dest.replaces ? ', replacing what was there' : '');
          if (dest.renamed) ++counts.renamed;
          r.result = { name: dest.path, size: m.size };
        } else {
          r.line.textContent = `done, ${sizeText(m.size)}`;
          const link = offer(r, dest.path, m);
          firstLink = firstLink || link;
        }
        ++counts.saved;
      } else if (m.type === FromWorker.Cancelled) {
        r.line.textContent = 'cancelled, nothing saved';
        ++counts.left;
      } else {
        lastFailure = failure(m, r.entry);
        markFailed(r, lastFailure);
        ++counts.failed;
        // The same file chosen again must count as a new choice.
        if (m.changed) el.fileInput.value = '';
      }
    }
    app.setBusy(false);
    const n = batch.length;
    if (counts.left) {
      app.clearFigures();
      const what = top || plan[0].handle ? 'saved' : 'ready to save';
      app.say(counts.saved ? `Cancelled: ${counts.saved} of ${plural(n, 'file')} ${what}` +
        `${top ? ` into ${top.name}` : ''}, the rest not saved.` : 'Cancelled; nothing was saved.');
      origin.focus();
      return;
    }
    if (n === 1 && counts.failed) {
      app.clearFigures();
      app.say(`Failed: ${lastFailure}. Nothing was saved.`, true);
      origin.focus();
      return;
    }
    const how = settings ? ` with recover's settings (${settings.levels}); its shift was used ` +
      'in place of the password' : '';
    if (n === 1) {
      const r = batch[0];
      app.say(plan[0].handle ? `Done${how}: saved as ${plan[0].path}, ${sizeText(r.result.size)}.`
        : `Done${how}: ${r.result.name} is ready to save, ${sizeText(r.result.size)}.`);
    } else {
      if (!counts.failed) app.setProgress(100, finishedLine(100, `${plural(counts.saved, 'file')}, ${sizeText(bytes)}`));
      app.say(batchSummary(counts, n, top ? top.name : '', how), counts.failed > 0);
    }
    (firstLink || el.status).focus();
  }

  function stop() {
    if (!state.busy && !state.pending) return;
    state.stopping = true;
    app.clearFigures();
    client.post({ type: ToWorker.Cancel });
  }

  return { start, stop, saveAll, row, markFailed, failure };
}

// Recover's view: the report of each chosen file as varnholt-cli recover
// --json gives it, a table of the settings recover offers, and a Decrypt
// for each.
import { FromWorker, ToWorker } from './protocol.mjs';
import { capital, plural } from './naming.mjs';

// Only the candidates recover itself offers get a Decrypt button.
const offered = (report) => (report.candidates || []).filter((c) => c.offered);

export function createRecoverView(app, jobs) {
  const { el, state, client } = app;

  function showCandidates(report, entry) {
    el.candidates.replaceChildren();
    el.candidatesSection.hidden = false;
    const list = offered(report);
    app.quietCheck();
    if (list.length === 0) {
      const tr = el.candidates.insertRow();
      const cell = tr.insertCell();
      cell.colSpan = 6;
      cell.textContent = capital(`cannot tell: ${report.cannot_tell || report.error || ''}`);
      el.recoverVerdict.textContent = '';
      app.say(`Recover cannot name settings for ${entry.path}.`);
      return;
    }
    list.forEach((c, index) => {
      const tr = el.candidates.insertRow();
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
      cell('Confidence', c.confidence);
      cell('Example password', c.password || '–');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Decrypt';
      button.setAttribute('aria-label', `Decrypt ${entry.path} as ${c.kind}, candidate ${index + 1}`);
      button.addEventListener('click', () => {
        el.level1.checked = c.level1;
        el.level2.checked = c.level2;
        // The boxes now show recover's levels; the password plays no part.
        app.quietCheck();
        jobs.start(false, {
          level1: c.level1, level2: c.level2, shift: c.shift, password: new Uint32Array(0),
          codePage: Number(el.codePage.value), levels: c.levels,
        }, entry);
      });
      tr.insertCell().append(button);
    });
    el.recoverVerdict.textContent = report.sure ? '' : `Not sure: ${report.unsure}.`;
    app.say(`Recover: ${plural(list.length, 'setting')} for ${entry.path}, the likeliest first.`);
    // The heading at the top of the view, the table below it in sight.
    el.candidatesHeading.focus({ preventScroll: true });
    el.candidatesSection.scrollIntoView({ block: 'start' });
  }

  async function recoverAll() {
    if (state.busy || state.files.length === 0) return;
    const files = state.files;
    app.forgetResults();
    app.clearFigures();
    app.quietCheck();
    el.candidatesSection.hidden = true;
    app.setBusy(true);
    state.stopping = false;
    el.cancel.focus();
    if (files.length > 1) {
      state.rows = files.map(jobs.row);
      el.resultsList.hidden = false;
    }
    const batch = state.rows;
    let shown = null;
    let looked = 0;
    for (const [index, entry] of files.entries()) {
      if (state.stopping) break;
      app.say(files.length === 1 ? `Looking for the settings of ${entry.path}…`
        : `Looking for the settings of ${entry.path}, ${index + 1} of ${files.length}…`);
      const m = await client.run({ type: ToWorker.Recover, file: entry.file });
      if (m.type !== FromWorker.Candidates) {
        const text = m.type === FromWorker.Error ? jobs.failure(m, entry) : 'cancelled';
        if (m.changed) el.fileInput.value = '';
        if (files.length === 1) {
          app.setBusy(false);
          app.say(`Failed: ${text}.`, true);
          return;
        }
        jobs.markFailed(batch[index], text);
        continue;
      }
      ++looked;
      if (files.length === 1) {
        app.setBusy(false);
        showCandidates(m.report, entry);
        return;
      }
      const r = m.report;
      const best = offered(r)[0];
      batch[index].line.textContent = best ? `${best.kind}, ${best.levels}: ${best.confidence}`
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
    app.setBusy(false);
    app.say(state.stopping ? `Cancelled: recover looked at ${looked} of ${files.length} files.`
      : `Recover looked at ${files.length} files.`);
    (shown || el.status).focus();
  }

  return { recoverAll, showCandidates };
}

// Putting edited files back into the disk file shown, or applying a sector
// patch to it, as ruraza-put does: the module decides and makes everything
// (put/in_memory.h) and words its report in the page's language
// (docs/put-report.md, the page's report). This keeps the files chosen,
// draws the report and offers what the module made: the new disk file (two
// files when two were chosen, each cut back at its own end), the sector
// patch and the BPS patch.

import { $, bytesText, code, download, el, fill } from './dom.js';
import { codeTitle, outcomeText } from './put_words.js';
import { restartModule } from './restart.js';
import { state, UserError } from './state.js';
import { setStatus, showError } from './status.js';
import { decoder, dropDisk, withCString } from './wasm.js';
import { tr, trn, withNodes } from './words.js';

const EDITED = /^KUV0([1-5])\.BIN$/i;
const PATCH = /\.rzp$/i;

// The files chosen to put back: an edited copy of each output file (or
// null), or a sector patch; each {name, bytes}.
export function noEdits() {
  return { files: [null, null, null, null, null], patch: null };
}

function anyEdits() {
  return Boolean(state.edits.patch) || state.edits.files.some(Boolean);
}

// The chosen files sorted: disk files, edited output files (with their
// index) and sector patches.
export function sortChoice(files) {
  const choice = { disks: [], edited: [], patches: [] };
  for (const file of files) {
    const match = EDITED.exec(file.name);
    if (match) choice.edited.push({ index: Number(match[1]) - 1, file });
    else if (PATCH.test(file.name)) choice.patches.push(file);
    else choice.disks.push(file);
  }
  return choice;
}

// "game-patched.d88" for "game.d88".
function patchedName(name) {
  return name.replace(/(\.[^.]*)?$/, (ext) => '-patched' + (ext || '.d88'));
}

async function bytesOf(file) {
  return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
}

// Takes edited files or a patch for the disk shown (a patch replaces the
// edited files, and edited files a patch), then plans anew.
export async function chooseEdits(edited, patches) {
  if (state.shown && !state.shown.report.looks_like_d88) {
    // The report leads with the verdict; nothing is put into such a file.
    const name = state.disk.name;
    state.edits = noEdits();
    state.put = null;
    renderPut();
    setStatus(() => tr('%1$s does not look like a D88 disk image: the page puts nothing back ' +
      'into it.', name));
    document.body.dataset.putShown = String(Date.now());
    return;
  }
  try {
    if (patches.length > 1) {
      const count = patches.length;
      throw new UserError(() => trn('Choose one sector patch at a time. %1$s was given.',
        'Choose one sector patch at a time. %1$s were given.', count, count));
    }
    const disk = state.disk;
    const read = await Promise.all([...edited.map((item) => bytesOf(item.file)),
      ...patches.map(bytesOf)]);
    if (state.disk !== disk) return;
    if (patches.length === 1) {
      state.edits = noEdits();
      state.edits.patch = read[read.length - 1];
    } else {
      state.edits.patch = null;
      edited.forEach((item, at) => { state.edits.files[item.index] = read[at]; });
    }
    planPut(state.language);
  } catch (error) {
    state.put = { error: error instanceof UserError ? error.text
      : () => tr('The page could not read %1$s: %2$s.', listNames(edited, patches),
        error.message) };
  }
  renderPut();
  showOutcome();
  document.body.dataset.putShown = String(Date.now());
}

// The put's outcome on the status line, and the plan brought into view
// where it is out of sight or low on the screen (the files were dropped at
// the top of the page, say): the user sees what came of the choice.
function showOutcome() {
  setStatus(() => (state.put ? outcomeText(state.put, state.edits.patch && state.edits.patch.name)
    : tr('Nothing is chosen to put back.')));
  const lead = $('put-plan').querySelector('.put-lead');
  if (!lead) return;
  const where = lead.getBoundingClientRect();
  if (where.top < 0 || where.top > window.innerHeight * 0.5) lead.scrollIntoView({ block: 'start' });
}

function listNames(edited, patches) {
  return [...edited.map((item) => item.file.name), ...patches.map((file) => file.name)]
    .join(tr(', '));
}

function removeEdit(index) {
  if (index < 0) state.edits.patch = null;
  else state.edits.files[index] = null;
  planPut(state.language);
  renderPut();
  showOutcome();
}

// Runs the module on the disk shown and the files chosen, in `language`:
// state.put is its report and what it made, or null without files.
export function planPut(language) {
  if (!state.disk || !anyEdits()) {
    state.put = null;
    return;
  }
  try {
    state.put = runModule(language);
  } catch (error) {
    state.put = { error: () => tr('The page could not put the files back: %1$s.', error.message) };
    if (error instanceof WebAssembly.RuntimeError) {
      // The module stopped (out of memory, say), and the disk with it.
      const name = state.disk.name;
      restartModule();
      dropDisk();
      setStatus(null);
      showError(() => tr('The page could not read %1$s: %2$s.', name, error.message));
    }
  }
}

function runModule(language) {
  const module = state.module;
  const disk = state.disk;
  const edits = state.edits;
  const outputs = disk.files.map((file) => patchedName(file.name));
  const taken = [];
  const copy = (bytes) => {
    const pointer = module._malloc(Math.max(bytes.length, 1)) >>> 0;
    if (!pointer) throw new Error(tr('the page has not enough memory'));
    taken.push(pointer);
    module.HEAPU8.set(bytes, pointer);
    return pointer;
  };
  try {
    const call = (body) => withCString(disk.name, (name) => withCString(outputs.join(' + '),
      (output) => withCString(language, (words) => body(name, output, words))));
    let result;
    if (edits.patch) {
      const patch = copy(edits.patch.bytes);
      result = call((name, output, words) => withCString(edits.patch.name, (patchName) =>
        module._RurazaApply(disk.pointer, disk.size, name, output, words, patch,
          edits.patch.bytes.length, patchName)));
    } else {
      const numbers = new Uint32Array(10);
      edits.files.forEach((file, index) => {
        if (!file) return;
        numbers[2 * index] = copy(file.bytes);
        numbers[2 * index + 1] = file.bytes.length;
      });
      const table = copy(new Uint8Array(numbers.buffer));
      result = call((name, output, words) =>
        module._RurazaPut(disk.pointer, disk.size, name, output, words, table));
    }
    result >>>= 0;
    try {
      const start = module._RurazaPutReport(result) >>> 0;
      const size = module._RurazaPutReportSize(result) >>> 0;
      const report = JSON.parse(decoder.decode(module.HEAPU8.subarray(start, start + size)));
      const [bytes, sectorPatch, bps] = [0, 1, 2].map((which) => {
        const at = module._RurazaPutMade(result, which) >>> 0;
        return module.HEAPU8.slice(at, at + (module._RurazaPutMadeSize(result, which) >>> 0));
      });
      return { report, outputs, bytes, sectorPatch, bps };
    } finally {
      module._RurazaPutFree(result);
    }
  } finally {
    for (const pointer of taken) module._free(pointer);
  }
}

// The section: its texts, the files chosen, and the plan.
export function renderPut() {
  fill('put-title', tr('Put edited files back'));
  fill('put-help', withNodes(tr('Choose or drop edited copies of the five files (%1$s to %2$s) ' +
    'to write them back into the sectors of this disk file they were read from, or a sector ' +
    'patch (%3$s) to apply it. The page shows what changes, checks the new disk file by ' +
    'extracting again, and offers it with a sector patch and a BPS patch.'),
  code('KUV01.BIN'), code('KUV05.BIN'), code('.rzp')));
  fill('put-choose-button', tr('Choose edited files or a patch…'));
  fill('put-patch-button', tr('Apply a patch'));
  const chosen = $('put-chosen');
  chosen.replaceChildren();
  const items = state.edits.files.map((file, index) => [file, index]).filter(([file]) => file);
  if (state.edits.patch) items.push([state.edits.patch, -1]);
  for (const [file, index] of items) {
    const button = el('button', { type: 'button', text: tr('Remove'),
      'aria-label': tr('Remove %1$s', file.name) });
    button.addEventListener('click', () => removeEdit(index));
    chosen.append(el('li', {}, code(file.name), ' ' + bytesText(file.bytes.length), button));
  }
  chosen.hidden = items.length === 0;
  fill('put-plan', state.put ? drawPlan(state.put) : []);
}

// The plan: its outcome first (as the status line says it), then the files,
// the refusals each under its worded code, or the sectors changed and what
// was made.
function drawPlan(put) {
  const lead = el('p', { class: 'put-lead', text: outcomeText(put,
    state.edits.patch && state.edits.patch.name) });
  if (put.error) {
    lead.classList.add('refused');
    return [lead];
  }
  const { report } = put;
  const nodes = [lead];
  if (report.patch_problem) {
    lead.classList.add('refused');
    nodes.push(el('p', { class: 'refused', text: tr('%1$s cannot be applied: %2$s.',
      state.edits.patch.name, report.patch_problem) }));
    return nodes;
  }
  if (report.result === 'refused') lead.classList.add('refused');
  for (const warning of report.warnings || []) {
    const item = el('p', { class: 'warning put-warning' },
      el('strong', { text: codeTitle(warning.code, true) }), ': ' + warning.text);
    item.dataset.code = warning.code;
    nodes.push(item);
  }
  if (report.lists_files) {
    nodes.push(el('ul', { class: 'put-files' }, report.files.map((file) => {
      const item = el('li', { text: file.text });
      item.dataset.file = file.file;
      return item;
    })));
  }
  if (report.result === 'refused') {
    nodes.push(el('p', { class: 'refused', text: report.summary }));
    nodes.push(el('ul', { class: 'put-refusals' }, report.refusals.map((refusal) => {
      const item = el('li', {}, el('strong', { text: codeTitle(refusal.code, false) }),
        ': ' + refusal.text);
      item.dataset.code = refusal.code;
      return item;
    })));
    return nodes;
  }
  if (report.result !== 'written' && report.result !== 'plan') {
    nodes.push(el('p', { class: 'put-summary', text: report.summary }));
    return nodes;
  }
  if (report.apply) {
    for (const sector of report.apply.sectors) {
      if (sector.state === 'already_applied') nodes.push(el('p', { text: sector.text }));
    }
  }
  nodes.push(el('p', { text: report.sectors_heading }),
    el('ul', { class: 'put-sectors' }, report.sectors.map((sector) => el('li', { text: sector.text }))),
    el('p', { class: 'put-summary', text: report.summary }),
    el('p', { class: 'sum-line', text: report.before_text }));
  if (report.result !== 'written') {
    nodes.push(el('p', { class: 'refused', text: report.failure }));
    return nodes;
  }
  nodes.push(el('p', { class: 'sum-line', text: report.after_text }),
  el('p', { class: 'made', text: tr('The new disk file is made and verified: extracting again ' +
    'from it gives the five files as planned.') }),
  el('div', { class: 'put-downloads' }, downloads(put)));
  return nodes;
}

// A button for each file made: the new disk file (each chosen disk file
// anew, cut at its own end), the sector patch and the BPS patch.
function downloads(put) {
  const disk = state.disk;
  const stem = disk.files[0].name.replace(/\.[^.]*$/, '') || 'disk';
  const files = [];
  let from = 0;
  disk.files.forEach((file, index) => {
    files.push([put.outputs[index], put.bytes.subarray(from, from + file.size)]);
    from += file.size;
  });
  files.push([stem + '.rzp', put.sectorPatch], [stem + '.bps', put.bps]);
  return files.map(([name, bytes]) => {
    const button = el('button', { type: 'button', class: 'put-download',
      text: tr('Download %1$s', name) });
    button.addEventListener('click', () => download(name, bytes));
    return button;
  });
}

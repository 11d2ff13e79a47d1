// Choosing disk files: one D88 file, or two (disk A and disk B, joined as
// `cat A.d88 B.d88` joins them), read into the module and shown; or the
// sample disk from the page's own folder. Only main.js imports this: it
// calls on the other modules, never they on it.

import { computeSums } from './checksums.js';
import { $, bytesText, nextFrame } from './dom.js';
import { chooseEdits, noEdits, sortChoice } from './put.js';
import { render } from './report.js';
import { restartModule } from './restart.js';
import { state, Stale, UserError } from './state.js';
import { clearError, setStatus, showError } from './status.js';
import { dropDisk, inspectDisk, readIntoModule } from './wasm.js';
import { listText, tr, trn } from './words.js';

// The disk file lives in the module's memory while it is shown. 256 MiB is
// far above any real D88 file (64 images of a 1.2 MB disk are 82 MB) and
// well within a browser tab.
const MAX_FILE_BYTES = 256 * 1024 * 1024;

let collator = null;
// Disk A first: a number or disk letter in the names decides, case does not
// ("Game.d88" before "Game (Disk 2).d88", "disk_a" before "Disk_B").
export function diskOrder(a, b) {
  collator = collator || new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
  const stem = (name) => name.replace(/\.[^.]*$/, '');
  return collator.compare(stem(a.name), stem(b.name)) || collator.compare(a.name, b.name) ||
    (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
}

export async function readDisk(files, edits) {
  const run = ++state.runCount;
  const started = performance.now();
  const input = $('files');
  clearError();
  if (files.length === 0) return;
  const refuse = (text) => {
    input.value = '';
    setStatus(null);
    showError(text);
  };
  if (!state.module) {
    refuse(() => tr('The page is still loading: choose the file again in a moment.'));
    return;
  }
  if (files.length > 2) {
    const count = files.length;
    refuse(() => trn('Choose one D88 file, or two: disk A and disk B. %1$s file was given.',
      'Choose one D88 file, or two: disk A and disk B. %1$s files were given.', count, count));
    return;
  }
  const total = files.reduce((sum, file) => sum + file.size, 0);
  const names = files.map((file) => file.name);
  if (total > MAX_FILE_BYTES) {
    refuse(files.length === 1
      ? () => tr('%1$s is %2$s: this page holds disk files of up to 256 MiB. ruraza and ' +
        'ruraza-inspect on the command line have no such limit.', names[0], bytesText(total))
      : () => tr('The two files are %1$s: this page holds disk files of up to 256 MiB. ' +
        'ruraza and ruraza-inspect on the command line have no such limit.', bytesText(total)));
    return;
  }
  setStatus(() => tr('Reading %1$s…', listText(names)));
  dropDisk();
  state.edits = noEdits();
  state.put = null;
  delete document.body.dataset.checksumsInMs;
  await nextFrame();
  try {
    if (run !== state.runCount) return;
    const pointer = await readIntoModule(files, total, run);
    state.disk = { files, name: names.join(' + '), pointer, size: total };
    state.shown = inspectDisk(state.language);
    state.shown.sums = { file: null, images: [], outputs: [] };
    render();
    await nextFrame();
    moveToResults();
    const elapsed = performance.now() - started;
    document.body.dataset.shownInMs = elapsed.toFixed(1);
    if (state.shown.report.looks_like_d88) {
      setStatus(() => tr('Read %1$s and showed it in %2$s ms.', listText(names),
        Math.round(elapsed)));
    } else {
      // The verdict first, here as at the top of the report.
      setStatus(() => tr('Read %1$s in %2$s ms: it does not look like a D88 disk image.',
        listText(names), Math.round(elapsed)));
    }
    input.value = '';
    if (edits && edits.edited.length + edits.patches.length > 0) {
      await chooseEdits(edits.edited, edits.patches);
      if (run !== state.runCount) return;
    }
    await computeSums(run, started);
  } catch (error) {
    if (error instanceof Stale || run !== state.runCount) return;
    input.value = '';
    if (error instanceof WebAssembly.RuntimeError) restartModule();
    dropDisk();
    setStatus(null);
    const name = names.join(' + ');
    if (error instanceof UserError) showError(error.text);
    else showError(() => tr('The page could not read %1$s: %2$s.', name, error.message));
  }
}

// On a small screen the results begin below the chooser, out of sight:
// the page moves to them, the status line at the top.
export function moveToResults() {
  const status = $('status');
  if (status.getBoundingClientRect().top > window.innerHeight * 0.75) {
    status.scrollIntoView({ block: 'start' });
  }
}

// The sample disk, from the page's own folder, shown as a chosen file.
export async function trySample() {
  const button = $('sample');
  button.disabled = true;
  clearError();
  setStatus(() => tr('Loading the sample disk…'));
  let file = null;
  try {
    const response = await fetch('sample.d88');
    if (!response.ok) throw new Error('HTTP ' + response.status);
    file = new File([await response.blob()], 'sample.d88');
  } catch (error) {
    setStatus(null);
    showError(() => tr('The page could not load its sample disk: %1$s.', error.message));
  } finally {
    button.disabled = !state.module;
  }
  if (file) readDisk([file]);
}

// Disk files, edited output files (KUV01.BIN..KUV05.BIN) and sector patches
// (.rzp), in any mix: disk files are shown, the others put back into them,
// or into the disk shown when no disk file is among them.
export function choose(files) {
  const { disks, edited, patches } = sortChoice(Array.from(files));
  if (disks.length === 0 && edited.length + patches.length > 0) {
    $('files').value = '';
    $('put-files').value = '';
    $('put-patch').value = '';
    if (!state.disk || !state.shown) {
      setStatus(null);
      showError(() => tr('Choose the disk file first, or together with the edited files.'));
      return;
    }
    chooseEdits(edited, patches);
    return;
  }
  readDisk(disks.sort(diskOrder), { edited, patches });
}

// "Apply a patch": the files chosen are sector patches, whatever their
// names, applied to the disk shown.
export function choosePatch(files) {
  const patches = Array.from(files);  // before the chooser is emptied, which empties its list
  $('put-patch').value = '';
  if (!state.disk || !state.shown) {
    setStatus(null);
    showError(() => tr('Choose the disk file first, or together with the edited files.'));
    return;
  }
  chooseEdits([], patches);
}

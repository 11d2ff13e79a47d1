// The drawing of the whole report: the warnings at the top, the file's
// facts, then each view (outputs.js, images.js, problems.js, maps.js) and
// the putting back (put.js). What the report says is read in report_data.js.

import { sumsSlot } from './checksums.js';
import { $, bytesText, code, download, el, markScrolling } from './dom.js';
import { renderImages } from './images.js';
import { renderMaps } from './maps.js';
import { renderOutputs } from './outputs.js';
import { renderProblems } from './problems.js';
import { renderPut } from './put.js';
import { imagesIn, swapSplit, wrongDisks } from './report_data.js';
import { state } from './state.js';
import { setStatus } from './status.js';
import { tr } from './words.js';

export function render() {
  const { report, outputs } = state.shown;
  renderWarnings(report);
  renderFile(report);
  renderOutputs(report, outputs);
  renderImages(report);
  renderProblems(report);
  renderMaps(report);
  renderPut();
  // Nothing is put back into a file that does not look like a D88 image.
  $('put').hidden = !report.looks_like_d88;
  $('result').hidden = false;
  requestAnimationFrame(() => markScrolling());
}

// The file's problems, first of all whether it looks like a D88 disk image.
export function renderWarnings(report) {
  const box = $('warnings');
  box.replaceChildren();
  // The file's problems that the verdict gives as its reasons stand there alone.
  const reasons = new Set(report.not_d88_reasons.map((reason) => reason.code));
  if (!report.looks_like_d88) {
    box.append(el('div', { class: 'warning verdict' },
      el('p', { class: 'verdict-title', text: report.not_d88_text }),
      el('ul', {}, report.not_d88_reasons.map((reason) => el('li', { text: reason.text })))));
  }
  const wrong = wrongDisks(report);
  for (const problem of report.problems) {
    if (reasons.has(problem.code)) continue;
    const warning = el('p', { class: 'warning' }, el('strong', { text: tr('Warning:') }), ' ',
      problem.text);
    warning.dataset.code = problem.code;
    if (problem.command) warning.append(' ', code(problem.command));
    const split = wrong && problem.code === wrong.code ? swapSplit(report, state.disk.files.length) : null;
    if (split !== null) {
      const button = el('button', { type: 'button', id: 'swap-download',
        text: tr('Swap the disks and download') });
      button.addEventListener('click', () => downloadSwapped(split));
      warning.append(' ', button);
    }
    box.append(warning);
  }
}

// The chosen file with its two images exchanged: bytes [split, end), then
// [0, split), as `tail -c +SPLIT+1` and then `head -c SPLIT` give them.
export function downloadSwapped(split) {
  if (!state.disk) return;
  const name = state.disk.files[0].name.replace(/(\.[^.]*)?$/, (ext) => '-swapped' + (ext || '.d88'));
  const from = state.disk.name;
  const bytes = state.module.HEAPU8;
  // The Blob copies the bytes when it is made.
  download(name, [bytes.subarray(state.disk.pointer + split, state.disk.pointer + state.disk.size),
    bytes.subarray(state.disk.pointer, state.disk.pointer + split)]);
  setStatus(() => tr('Gave %1$s, the disks of %2$s the other way round: choose it to see its ' +
    'five files.', name, from));
}

export function renderFile(report) {
  const facts = $('file-facts');
  facts.replaceChildren();
  const add = (term, ...value) => facts.append(el('dt', { text: term }), el('dd', {}, ...value));
  const files = state.disk.files;
  if (files.length === 2) {
    let from = 0;
    files.forEach((file, index) => {
      const images = imagesIn(report, from, from + file.size);
      from += file.size;
      add(index === 0 ? tr('Disk A') : tr('Disk B'), tr('%1$s, %2$s', file.name,
        bytesText(file.size)), images.length > 0 ? ' — ' + images.join(tr(', ')) : null);
    });
    add(tr('Joined'), bytesText(report.file_size));
  } else {
    add(tr('File'), report.file);
    add(tr('Size'), bytesText(report.file_size));
  }
  add(tr('Disk images'), String(report.images.length));
  add(tr('Checksums'), sumsSlot('file', report.file));
  $('joined').hidden = files.length !== 2;
}

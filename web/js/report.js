// What the report says of the file as a whole, and the drawing of the whole
// report: the warnings at the top, the file's facts, then each view
// (outputs.js, images.js, problems.js, maps.js).

import { sumsSlot } from './checksums.js';
import { $, bytesText, code, el, markScrolling } from './dom.js';
import { renderImages } from './images.js';
import { renderMaps } from './maps.js';
import { download, renderOutputs } from './outputs.js';
import { renderProblems } from './problems.js';
import { renderPut } from './put.js';
import { state } from './state.js';
import { setStatus } from './status.js';
import { tr } from './words.js';

// Whether ruraza writes the output at all: false for every output of a
// file that ruraza refuses.
export const isWritten = (output) => output.written;

// The report's word on ruraza's runs reading the wrong disks, or null.
export const wrongDisks = (report) => report.wrong_disks || null;

// Where one chosen file of two images in the wrong order is cut to swap
// them: the report's swap_at, image 1's offset. Null when the page offers
// no such swap (the report gives none, or two files were chosen).
export function swapSplit(report) {
  const wrong = wrongDisks(report);
  if (!wrong || wrong.swap_at === null || state.disk.files.length !== 1) return null;
  return wrong.swap_at;
}

export function render() {
  const { report, outputs } = state.shown;
  renderWarnings(report);
  renderFile(report);
  renderOutputs(report, outputs);
  renderImages(report);
  renderProblems(report);
  renderMaps(report);
  renderPut();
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
    const split = wrong && problem.code === wrong.code ? swapSplit(report) : null;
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

// The images that start in bytes [from, to) of the file, the part of it
// that one chosen file gave, as "image 0 "NAME"".
export function imagesIn(report, from, to) {
  return report.images.filter((image) => image.span.start >= from && image.span.start < to)
    .map((image) => image.label);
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

// The five files: each with its state, where its bytes come from, its
// checksums and its download; and all of them in a zip.

import { sumsSlot } from './checksums.js';
import { $, bytesText, code, download, el } from './dom.js';
import { isWritten, wrongDisks } from './report_data.js';
import { state } from './state.js';
import { setStatus } from './status.js';
import { listText, tr, trn } from './words.js';

export function renderOutputs(report, outputs) {
  const incomplete = report.outputs.filter((output) => !output.complete).length;
  const wrong = wrongDisks(report);
  const anyWritten = report.outputs.some(isWritten);
  // Nothing is offered from a file that does not look like a D88 image, even
  // where ruraza would write something from it.
  const offered = report.looks_like_d88;
  const summary = $('outputs-summary');
  if (!offered && anyWritten) {
    summary.textContent = tr('This file does not look like a D88 disk image, so the page offers ' +
      'none of the five files: see the top of the report.');
  } else if (!anyWritten) {
    summary.textContent = tr('ruraza writes none of the five files for this file, so the page ' +
      'offers none: see the warning at the top.');
  } else if (incomplete > 0) {
    summary.textContent = trn('%1$s of the five files is not complete: it carries zeros or ' +
      'bytes left over from other files, as ruraza writes it. See why below.',
    '%1$s of the five files are not complete: they carry zeros or bytes left over from ' +
      'other files, as ruraza writes them. See why below.', incomplete, incomplete);
  } else if (wrong) {
    summary.textContent = !wrong.swapped
      ? tr('All five files are complete, but read from the wrong disk: see the warning at the ' +
        'top.')
      : tr('All five files are complete, but from disks in the wrong order: see the warning ' +
        'at the top.');
  } else {
    summary.textContent = tr('All five files are complete.');
  }
  $('zip').hidden = !anyWritten || !offered;
  const list = $('outputs');
  list.replaceChildren();
  report.outputs.forEach((output, index) => {
    if (!isWritten(output) || !offered) {
      list.append(el('article', { class: 'output unwritten' },
        el('h3', {}, code(output.file)),
        el('p', { class: 'state bad', text: '✗ ' + (isWritten(output)
          ? tr('Not offered: the file does not look like a D88 disk image')
          : tr('Not written: ruraza writes nothing for this file')) })));
      return;
    }
    const card = el('article', { class: 'output' +
      (!output.complete ? ' incomplete' : wrong ? ' wrong-disk' : '') });
    const heading = el('h3', {}, code(output.file), ' ' + bytesText(output.size));
    let stateLine = el('p', { class: 'state ok', text: '✓ ' + tr('Complete') });
    if (!output.complete) {
      stateLine = el('p', { class: 'state bad',
        text: '⚠ ' + tr('Incomplete: %1$s', output.cause.text) });
      stateLine.dataset.cause = output.cause.code;
    } else if (wrong) {
      stateLine = el('p', { class: 'state wrong-disk', text: '⚠ ' + (!wrong.swapped
        ? tr('Complete, but read from the wrong disk') : tr('Complete, but from swapped disks')) });
    }
    const bar = el('div', { class: 'bar', 'aria-hidden': 'true' });
    const lines = el('ul', { class: 'pieces' });
    for (const group of output.groups) {
      const part = el('span', { class: group.kind });
      part.style.flexGrow = String(group.length);
      bar.append(part);
      lines.append(el('li', { class: group.kind, text: group.text }));
    }
    let label = tr('Download %1$s', output.file);
    if (!output.complete) label = tr('Download %1$s (incomplete)', output.file);
    else if (wrong) label = tr('Download %1$s (from the wrong disk)', output.file);
    const button = el('button', { type: 'button', class: 'download', text: label });
    button.addEventListener('click', () => download(output.file, outputs[index]));
    card.append(heading, stateLine, bar, lines, sumsSlot('output-' + index, output.file), button);
    list.append(card);
  });
}

export function downloadZip() {
  if (!state.shown) return;
  const { report, outputs } = state.shown;
  if (!report.looks_like_d88 || !report.outputs.some(isWritten)) return;
  const incomplete = report.outputs.filter((output) => isWritten(output) && !output.complete)
    .map((output) => output.file);
  const wrong = wrongDisks(report);
  if (wrong && incomplete.length === 0 && !window.confirm(tr('The five files are read from ' +
    'the wrong disks: see the warning at the top. Put them in the zip all the same?'))) {
    setStatus(() => tr('No zip was made.'));
    return;
  }
  if (incomplete.length > 0 && !window.confirm(trn(
    '%1$s is not complete: it carries zeros or bytes left over from other files. Put it in ' +
      'the zip all the same?',
    '%1$s are not complete: they carry zeros or bytes left over from other files. Put them ' +
      'in the zip all the same?', incomplete.length, listText(incomplete)))) {
    setStatus(() => tr('No zip was made.'));
    return;
  }
  const entries = {};
  report.outputs.forEach((output, index) => {
    if (isWritten(output)) entries[output.file] = [outputs[index], { level: 0 }];
  });
  const stem = state.disk.files[0].name.replace(/\.[^.]*$/, '') || 'disk';
  download(stem + '-KUV.zip', fflate.zipSync(entries), 'application/zip');
}

// The table of the disk images in the file, each with its checksums.

import { sumsSlot } from './checksums.js';
import { $, el } from './dom.js';
import { tr, trn } from './words.js';

export function renderImages(report) {
  const head = $('images-head');
  const columns = ['#', tr('Offset'), tr('Disk size'), tr('Media'), tr('Protected'), tr('Name'),
    tr('Problems')];
  head.replaceChildren(...columns.map((text) => el('th', { scope: 'col', text })));
  const body = $('images').tBodies[0];
  body.replaceChildren();
  for (const image of report.images) {
    const problems = image.problems.map((problem) => problem.text);
    const tracks = image.tracks_with_problems;
    if (tracks > 0) {
      problems.push(trn('%1$s track with problems', '%1$s tracks with problems', tracks, tracks));
    }
    body.append(el('tr', { class: 'image' },
      el('td', { text: String(image.index) }),
      el('td', { class: 'number', text: String(image.offset) }),
      el('td', { class: 'number', text: String(image.disk_size) }),
      el('td', { text: image.media_text }),
      el('td', { text: image.protected_text }),
      el('td', { class: 'name', text: image.name }),
      el('td', { text: problems.length > 0 ? problems.join(tr('; ')) : tr('none') })));
    // Its checksums on a line of their own below.
    const slot = sumsSlot('image-' + image.index, tr('image %1$s', image.index));
    slot.classList.add('inline');
    body.append(el('tr', { class: 'image-sums' }, el('td', {}),
      el('td', { colspan: String(columns.length - 1) }, slot)));
  }
}

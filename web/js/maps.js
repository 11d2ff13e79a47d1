// The track maps: one cell per cylinder and head, as the report places each
// track, with the marks of the runs that read the image; the sectors of the
// track pointed at or moved to below each map.

import { $, el, escapeMarkup, hex, markScrolling, scroller, svg } from './dom.js';
import { imageLines } from './report_data.js';
import { tr, trn } from './words.js';

const CYLINDERS_PER_BAND = 41;

export const cellKey = (cylinder, head) => cylinder + '/' + head;

// The report's marks of the runs on the image's tracks, by cell.
export function runMarks(image) {
  return new Map(image.run_marks.map((mark) => [cellKey(mark.cylinder, mark.head), mark]));
}

export function cellSummary(cell) {
  const { cylinder, head, track, mark } = cell;
  const number = track ? track.track : mark ? mark.track : null;
  const place = number === null ? tr('Cylinder %1$s head %2$s', cylinder, head)
    : tr('Track %1$s, cylinder %2$s head %3$s', number, cylinder, head);
  const facts = [track ? trn('%1$s sector', '%1$s sectors', track.sectors.length,
    track.sectors.length) : tr('absent')];
  if (track && track.problems.length > 0) {
    facts.push(trn('%1$s problem', '%1$s problems', track.problems.length,
      track.problems.length));
  }
  if (mark && mark.mark === 'stop') facts.push(tr('a run of ruraza stops here'));
  else if (mark) facts.push(tr('read by ruraza'));
  return tr('%1$s: %2$s', place, facts.join(tr(', ')));
}

export function renderMaps(report) {
  const maps = $('maps');
  maps.replaceChildren();
  for (const image of report.images) maps.append(renderMap(image, runMarks(image)));
}

export function renderMap(image, marks) {
  const section = el('section', { class: 'map' });
  const title = image.title;
  section.append(el('h3', { text: title }));
  // Where the report stopped listing the image's tracks, if it did.
  if (image.unlisted) section.append(el('p', { class: 'warning', text: image.unlisted.text }));
  const cylinders = image.cylinders;
  if (cylinders === 0) {
    section.append(el('p', { text: tr('No tracks in its track table.') }));
    return section;
  }
  const tracks = new Map(image.tracks.map((track) => [cellKey(track.cylinder, track.head), track]));
  // Head 0 above head 1, and any other head the report places a track on.
  let heads = 2;
  for (const track of image.tracks) heads = Math.max(heads, track.head + 1);
  for (const mark of marks.values()) heads = Math.max(heads, mark.head + 1);

  const details = el('div', { class: 'details', 'aria-live': 'polite' });
  const cells = []; // [head][cylinder]
  const cellOf = new WeakMap(); // node -> cell
  const CELL = 21;
  const LABEL = 60;
  const [gridHint, grid] = scroller();
  for (let from = 0; from < cylinders; from += CYLINDERS_PER_BAND) {
    const to = Math.min(cylinders - 1, from + CYLINDERS_PER_BAND - 1);
    const width = LABEL + (to - from + 1) * CELL + 2;
    const height = 16 + heads * (CELL + 8) + 2;
    const picture = svg('svg', {
      width, height, viewBox: '0 0 ' + width + ' ' + height, role: 'grid',
      'aria-label': tr('%1$s, cylinders %2$s to %3$s', title, from, to),
    });
    // Written as markup and parsed once: a map has hundreds of cells,
    // each of a few elements, and the parser makes them faster than
    // calls one element and attribute at a time.
    let markup = '<g aria-hidden="true">';
    for (let cylinder = from; cylinder <= to; ++cylinder) {
      if (cylinder % 5 === 0) {
        markup += '<text x="' + (LABEL + (cylinder - from) * CELL + CELL / 2) +
          '" y="11" class="cylinder">' + cylinder + '</text>';
      }
    }
    markup += '</g>';
    const drawn = []; // the cells, in the order of the markup
    for (let head = 0; head < heads; ++head) {
      const y = 16 + head * (CELL + 8);
      markup += '<g role="row"><text x="0" y="' + (y + CELL - 5) +
        '" class="head" aria-hidden="true">' + escapeMarkup(tr('head %1$s', head)) + '</text>';
      for (let cylinder = from; cylinder <= to; ++cylinder) {
        const key = cellKey(cylinder, head);
        const cell = { cylinder, head, track: tracks.get(key), mark: marks.get(key) };
        const { track, mark } = cell;
        const x = LABEL + (cylinder - from) * CELL;
        const state = !track ? 'absent' : track.problems.length > 0 ? 'problem' : 'track';
        const runState = mark ? ' ' + mark.mark : '';
        const label = state === 'absent' ? '·' : state === 'problem' ? '!'
          : track.sectors.length > 99 ? '*' : String(track.sectors.length);
        markup += '<g role="gridcell" class="cell ' + state + runState + '" tabindex="-1" ' +
          'aria-label="' + escapeMarkup(cellSummary(cell)) + '"><rect x="' + (x + 1) + '" y="' +
          y + '" width="' + (CELL - 2) + '" height="' + CELL + '" rx="2"/><text x="' +
          (x + CELL / 2) + '" y="' + (y + CELL - 5) + '" aria-hidden="true">' + label + '</text>';
        if (runState === ' stop') {
          markup += '<text x="' + (x + CELL / 2) + '" y="' + (y + CELL + 8) +
            '" class="stop-mark" aria-hidden="true">×</text>';
        } else if (runState === ' read') {
          markup += '<rect x="' + (x + 1) + '" y="' + (y + CELL + 2) + '" width="' +
            (CELL - 2) + '" height="4" class="read-mark" aria-hidden="true"/>';
        }
        markup += '</g>';
        drawn.push(cell);
      }
      markup += '</g>';
    }
    picture.innerHTML = markup;
    picture.querySelectorAll('.cell').forEach((node, index) => {
      const cell = drawn[index];
      cellOf.set(node, cell);
      cells[cell.head] = cells[cell.head] || [];
      cells[cell.head][cell.cylinder] = node;
    });
    grid.append(picture);
  }

  // One tab stop per map; the arrow keys move between tracks.
  cells[0][0].setAttribute('tabindex', '0');
  // The grid listens for its cells, of which a map has hundreds.
  const cellAt = (target) => (target.closest ? target.closest('.cell') : null);
  grid.addEventListener('mouseover', (event) => {
    const node = cellAt(event.target);
    if (node && !node.contains(event.relatedTarget)) showTrack(details, cellOf.get(node));
  });
  grid.addEventListener('focusin', (event) => {
    const node = cellAt(event.target);
    if (node) showTrack(details, cellOf.get(node));
  });
  grid.addEventListener('click', (event) => {
    const node = cellAt(event.target);
    if (node) node.focus();
  });
  grid.addEventListener('keydown', (event) => {
    const cell = cellOf.get(event.target);
    if (!cell) return;
    const { cylinder, head } = cell;
    const moves = {
      ArrowLeft: [cylinder - 1, head], ArrowRight: [cylinder + 1, head],
      ArrowUp: [cylinder, head - 1], ArrowDown: [cylinder, head + 1],
      Home: [0, head], End: [cylinders - 1, head],
    };
    if (!(event.key in moves)) return;
    event.preventDefault();
    const [toCylinder, toHead] = moves[event.key];
    const to = cells[toHead] && cells[toHead][toCylinder];
    if (!to) return;
    event.target.setAttribute('tabindex', '-1');
    to.setAttribute('tabindex', '0');
    to.focus();
  });

  section.append(gridHint, grid, details);
  showTrack(details, null);
  const problems = imageLines(image, true);
  if (problems.length > 0) {
    section.append(el('details', {},
      el('summary', { text: tr('Problems and notes in this image (%1$s)', problems.length) }),
      el('ul', {}, problems.map((text) => el('li', { text })))));
  }
  return section;
}

export function showTrack(details, cell) {
  details.replaceChildren();
  if (cell === null) {
    details.append(el('p', { class: 'quiet', text: tr('Point at a track to see its sectors.') }));
    return;
  }
  const { track, mark } = cell;
  details.append(el('p', { class: 'track-title', text: cellSummary(cell) }));
  if (track) {
    details.append(el('p', { text: tr('Stored at offset %1$s from the start of the image.',
      track.offset) }));
  }
  const facts = el('ul', {});
  if (track) {
    for (const problem of track.problems) {
      facts.append(el('li', { text: tr('Problem: %1$s', problem.text) }));
    }
    for (const note of track.notes) facts.append(el('li', { text: tr('Note: %1$s', note.text) }));
  }
  if (mark) {
    for (const text of mark.texts) facts.append(el('li', { text }));
  }
  if (facts.childElementCount > 0) details.append(facts);
  if (!track || track.sectors.length === 0) return;
  const table = el('table', { class: 'sectors' });
  table.append(el('caption', { text: tr('Sectors of track %1$s, in stored order', track.track) }));
  const head = el('tr', {});
  for (const name of ['C', 'H', 'R', 'N', tr('Data size'), tr('Density'), tr('Deleted'),
    tr('Status')]) {
    head.append(el('th', { scope: 'col', text: name }));
  }
  table.append(el('thead', {}, head));
  const body = el('tbody', {});
  for (const sector of track.sectors) {
    body.append(el('tr', {},
      ...[sector.c, sector.h, sector.r, sector.n, sector.data_size].map(
        (value) => el('td', { class: 'number', text: String(value) })),
      ...[sector.density, sector.deleted, sector.status].map(
        (value) => el('td', { class: 'number', text: hex(value) }))));
  }
  table.append(body);
  details.append(...scroller(table));
  markScrolling(details);
}

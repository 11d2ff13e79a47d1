// Problems: the file's, then each image's, consecutive tracks with the same
// problem on one line.

import { $, code, el } from './dom.js';
import { imageLines } from './report_data.js';
import { trn } from './words.js';

// At most this many lines in the Problems section: a crafted file can have
// thousands of tracks, each with a problem of its own.
const MAX_PROBLEM_LINES = 200;

// The file's problems, then each image's under its name; at most
// MAX_PROBLEM_LINES lines in all. A file that does not look like a D88
// image reads as tracks of noise, each with problems of its own: its
// tracks' lines are folded under their count, shown on request, below the
// file's problems and the images' own (the verdict's reasons).
export function renderProblems(report) {
  const list = $('problems');
  list.replaceChildren();
  let left = MAX_PROBLEM_LINES;
  let dropped = 0;
  for (const problem of report.problems) {
    const item = el('li', {}, problem.text);
    item.dataset.code = problem.code;
    if (problem.command) item.append(' ', code(problem.command));
    list.append(item);
    --left;
  }
  const fold = !report.looks_like_d88;
  const folded = el('ul');
  let trackProblems = 0;
  for (const image of report.images) {
    for (const track of image.tracks) trackProblems += track.problems.length;
    const lines = imageLines(image, false);
    if (lines.length === 0) continue;
    const shownLines = lines.slice(0, Math.max(left, 0));
    dropped += lines.length - shownLines.length;
    left -= shownLines.length;
    if (shownLines.length === 0) continue;
    const item = (texts) => el('li', {}, image.title,
      el('ul', {}, texts.map((text) => el('li', { text }))));
    if (!fold) {
      list.append(item(shownLines));
      continue;
    }
    // imageLines gives the image's own problems first.
    const own = shownLines.slice(0, image.problems.length);
    const tracks = shownLines.slice(image.problems.length);
    if (own.length > 0) list.append(item(own));
    if (tracks.length > 0) folded.append(item(tracks));
  }
  const more = dropped > 0 ? el('li', { class: 'quiet', text: trn('and %1$s more line: see the ' +
    'track maps.', 'and %1$s more lines: see the track maps.', dropped, dropped) }) : null;
  if (folded.childElementCount > 0) {
    if (more) folded.append(more);
    list.append(el('li', { class: 'folded' }, el('details', {},
      el('summary', { text: trn('%1$s track problem, shown on request',
        '%1$s track problems, shown on request', trackProblems, trackProblems) }), folded)));
  } else if (more) {
    list.append(more);
  }
  $('problems-none').hidden = list.childElementCount > 0;
}

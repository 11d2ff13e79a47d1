// Problems: the file's, then each image's, consecutive tracks with the same
// problem on one line.

import { $, code, el } from './dom.js';
import { imageLines } from './report_data.js';
import { trn } from './words.js';

// At most this many lines in the Problems section: a crafted file can have
// thousands of tracks, each with a problem of its own.
const MAX_PROBLEM_LINES = 200;

// The file's problems, then each image's under its name; at most
// MAX_PROBLEM_LINES lines in all.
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
  for (const image of report.images) {
    const lines = imageLines(image, false);
    if (lines.length === 0) continue;
    const shownLines = lines.slice(0, Math.max(left, 0));
    dropped += lines.length - shownLines.length;
    left -= shownLines.length;
    if (shownLines.length === 0) continue;
    list.append(el('li', {}, image.title,
      el('ul', {}, shownLines.map((text) => el('li', { text })))));
  }
  if (dropped > 0) {
    list.append(el('li', { class: 'quiet', text: trn('and %1$s more line: see the track maps.',
      'and %1$s more lines: see the track maps.', dropped, dropped) }));
  }
  $('problems-none').hidden = list.childElementCount > 0;
}

// Problems: the file's, then each image's, consecutive tracks with the same
// problem on one line.

import { $, code, el } from './dom.js';
import { tr, trn } from './words.js';

// At most this many lines in the Problems section: a crafted file can have
// thousands of tracks, each with a problem of its own.
const MAX_PROBLEM_LINES = 200;

// The problems (or, with `notes`, the notes) of the image's tracks as
// lines {first, last, text}: tracks that follow one another with the same
// code and words make one line, in the order of their first track.
export function trackLines(image, notes) {
  const lines = [];
  const open = new Map(); // code and text -> the line that may go on
  for (const track of image.tracks) {
    for (const item of notes ? track.notes : track.problems) {
      const key = item.code + '\n' + item.text;
      const line = open.get(key);
      if (line && line.last === track.track - 1) {
        line.last = track.track;
      } else {
        const started = { first: track.track, last: track.track, text: item.text };
        lines.push(started);
        open.set(key, started);
      }
    }
  }
  return lines;
}

export function trackLineText(line, note) {
  if (line.first === line.last) {
    return note ? tr('Track %1$s, note: %2$s', line.first, line.text)
      : tr('Track %1$s: %2$s', line.first, line.text);
  }
  return note ? tr('Tracks %1$s to %2$s, note: %3$s', line.first, line.last, line.text)
    : tr('Tracks %1$s to %2$s: %3$s', line.first, line.last, line.text);
}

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
    const lines = image.problems.map((problem) => tr('Image: %1$s', problem.text))
      .concat(trackLines(image, false).map((line) => trackLineText(line, false)));
    if (lines.length === 0) continue;
    const shownLines = lines.slice(0, Math.max(left, 0));
    dropped += lines.length - shownLines.length;
    left -= shownLines.length;
    if (shownLines.length === 0) continue;
    list.append(el('li', {}, tr('Image %1$s "%2$s"', image.index, image.name),
      el('ul', {}, shownLines.map((text) => el('li', { text })))));
  }
  if (dropped > 0) {
    list.append(el('li', { class: 'quiet', text: trn('and %1$s more line: see the track maps.',
      'and %1$s more lines: see the track maps.', dropped, dropped) }));
  }
  $('problems-none').hidden = list.childElementCount > 0;
}

// What the module's report (docs/json-report.md) says, read without drawing
// anything: the views and the checksums ask here, so that none of them
// needs another's module.

// Whether ruraza writes the output at all: false for every output of a
// file that ruraza refuses.
export const isWritten = (output) => output.written;

// The report's word on ruraza's runs reading the wrong disks, or null.
export const wrongDisks = (report) => report.wrong_disks || null;

// Where one chosen file of two images in the wrong order is cut to swap
// them: the report's swap_at, image 1's offset. Null when the page offers
// no such swap (the report gives none, or `fileCount` files were chosen,
// not one).
export function swapSplit(report, fileCount) {
  const wrong = wrongDisks(report);
  if (!wrong || wrong.swap_at === null || fileCount !== 1) return null;
  return wrong.swap_at;
}

// The images that start in bytes [from, to) of the file, the part of it
// that one chosen file gave, as "image 0 "NAME"".
export function imagesIn(report, from, to) {
  return report.images.filter((image) => image.span.start >= from && image.span.start < to)
    .map((image) => image.label);
}

// The image's lines, as the report gives them: its own problems, then for
// each run of tracks that say the same (its "track_runs") the problems and
// then, with `notes`, the notes of its first track, each after its label.
export function imageLines(image, notes) {
  const lines = image.problems.map((problem) => image.line_label + ' ' + problem.text);
  const tracks = new Map(image.tracks.map((track) => [track.track, track]));
  for (const run of image.track_runs) {
    const track = tracks.get(run.first);
    for (const problem of track.problems) lines.push(run.label + ' ' + problem.text);
    if (notes) for (const note of track.notes) lines.push(run.note_label + ' ' + note.text);
  }
  return lines;
}

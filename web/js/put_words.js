// The put's codes and its outcome in the page's words. A refusal's or a
// warning's code (docs/put-report.md) is the JSON's, for scripts: the page
// shows what it means in the user's language, never the code itself, and
// the refusal's own text (the module's, which says what to do) after it.

import { grouped } from './dom.js';
import { tr, trn } from './words.js';

// Each code the put reports, as a short heading.
const TITLES = {
  size_differs: () => tr('Wrong size'),
  no_home: () => tr('No sector behind the edit'),
  disagrees: () => tr('Edits that disagree'),
  flagged_sector: () => tr('A sector with a mark'),
  not_d88: () => tr('Not a D88 disk image'),
  sector_differs: () => tr('The sector differs'),
  sector_missing: () => tr('A sector is missing'),
  files_differ: () => tr('The files would differ'),
  patch_conflict: () => tr('The patch contradicts itself'),
  empty_patch: () => tr('An empty patch'),
  disk_changed: () => tr('The disk file changed'),
  disk_read_only: () => tr('The disk file is read-only'),
  edits_structure: () => tr('An edit of the disk\'s structure'),
  images_out_of_order: () => tr('Disks in the wrong order'),
  image_missing: () => tr('From an image the file lacks'),
  file_cut_short: () => tr('The disk file is cut short'),
  nothing_supplied: () => tr('None of the five files'),
  not_a_file: () => tr('Not a file'),
  mostly_different: () => tr('Mostly different'),
};

// The heading of `code`; a code this page does not know yet (a newer
// module's) is headed as what it is, a refusal or a warning.
export function codeTitle(code, isWarning) {
  const title = Object.hasOwn(TITLES, code) ? TITLES[code] : null;
  if (title) return title();
  return isWarning ? tr('A warning') : tr('A refusal');
}

// The put's outcome in one line, for the status line and the head of the
// plan: "Plan: 5 bytes change; …", "Refused: …", or the module's own
// summary (nothing to change, already applied). `put` is state.put;
// `patchName` the sector patch's name when one was chosen.
export function outcomeText(put, patchName) {
  if (put.error) return put.error();
  const { report } = put;
  if (report.patch_problem) {
    return tr('Refused: %1$s cannot be applied. Nothing is written.', patchName);
  }
  if (report.result === 'refused') {
    const first = codeTitle(report.refusals[0] ? report.refusals[0].code : '', false);
    const others = Math.max(report.refusals.length - 1, 0);
    if (others === 0) return tr('Refused: %1$s. Nothing is written.', first);
    return trn('Refused: %1$s, and %2$s other reason. Nothing is written.',
      'Refused: %1$s, and %2$s other reasons. Nothing is written.', others, first, others);
  }
  if (report.result === 'written') {
    return trn('Plan: %1$s byte changes; the new disk file is made and verified.',
      'Plan: %1$s bytes change; the new disk file is made and verified.',
      report.changed_bytes, grouped(report.changed_bytes));
  }
  if (report.result === 'plan') {
    return trn('Plan: %1$s byte changes, but the new disk file failed its check.',
      'Plan: %1$s bytes change, but the new disk file failed its check.',
      report.changed_bytes, grouped(report.changed_bytes));
  }
  return report.summary;
}

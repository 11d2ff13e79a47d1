// The page's own texts in its language, and the language switch: the
// browser's languages decide until the switch is used, which is remembered.

import { $, code, el, fill, scrollHintText } from './dom.js';
import { planPut } from './put.js';
import { render } from './report.js';
import { restartModule } from './restart.js';
import { state } from './state.js';
import { setStatus, showError } from './status.js';
import { catalogFor, dropDisk, inspectDisk } from './wasm.js';
import { setCatalog, tr, withNodes } from './words.js';

const LANGUAGES = ['en', 'ja'];
export const LANGUAGE_KEY = 'ruraza-language';

export function renderStatic() {
  document.documentElement.lang = state.language;
  document.title = tr('ruraza: the five files from a D88 disk');
  $('languages').setAttribute('aria-label', tr('Language'));
  for (const button of $('languages').querySelectorAll('button')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === state.language));
  }
  fill('intro', withNodes(tr('Takes the five files %1$s to %2$s out of a D88 floppy-disk file, ' +
    'shows what the disk holds, and where every byte of each file comes from.'),
  code('KUV01.BIN'), code('KUV05.BIN')));
  fill('private', tr('Your files stay on this computer: the page reads them here, in the ' +
    'browser, and sends them nowhere.'));
  fill('choose-title', tr('Choose the disk file'));
  fill('files-title', tr('D88 file, or two files: disk A and disk B'));
  fill('choose-button', tr('Choose files…'));
  fill('drop-hint', tr('or drop them anywhere on this page.'));
  fill('choose-help', withNodes(tr('ruraza reads two disks, A then B, from one D88 file. If ' +
    'each disk was saved to a file of its own, choose both files together: the page joins ' +
    'them into one, disk A first, ordering them by the disk number or letter in their names. ' +
    'If that is the wrong way round, use %1$s after.'),
  el('q', { text: tr('Swap disks A and B') })));
  fill('limit', tr('Files of up to 256 MiB in all.'));
  fill('sample-help', tr('No disk file at hand? The sample disk has two images whose every ' +
    'sector says where it lies.'));
  fill('sample', tr('Try the sample disk'));
  fill('problems-title', tr('Problems'));
  fill('problems-none', tr('none'));
  fill('images-hint', scrollHintText());
  fill('file-title', tr('The file'));
  fill('swap', tr('Swap disks A and B'));
  fill('outputs-title', tr('The five files'));
  fill('zip', tr('Download all five (zip)'));
  fill('images-title', tr('Disk images in the file'));
  fill('maps-title', tr('Track maps'));
  fill('maps-help', tr('Each box is a track, cylinders left to right, head 0 above head 1, ' +
    'with its number of sectors. Point at a track, or move to it with the Tab and arrow ' +
    'keys, to see its sectors.'));
  fill('legend-track', tr('a track and its sector count'));
  fill('legend-absent', tr('absent (·)'));
  fill('legend-problem', tr('a problem (!)'));
  fill('legend-read', tr('read by ruraza (bar below)'));
  fill('legend-stop', tr('a run of ruraza stops short (× below)'));
  fill('footer', withNodes(tr('The same C++ code as the %1$s and %2$s programs, compiled to ' +
    'WebAssembly. The files it gives are byte for byte the ones %1$s writes for the same disk.'),
  code('ruraza'), code('ruraza-inspect')));
}

export function preferredLanguage() {
  try {
    const saved = localStorage.getItem(LANGUAGE_KEY);
    if (LANGUAGES.includes(saved)) return saved;
  } catch (ignored) {
    // No storage (a private window, say): the browser's languages decide.
  }
  // Japanese when the browser lists Japanese before English.
  for (const tag of navigator.languages || [navigator.language || '']) {
    const primary = String(tag).toLowerCase().split(/[-_]/)[0];
    if (LANGUAGES.includes(primary)) return primary;
  }
  return 'en';
}

// Speaks `code` from now on; everything shown is written again, the
// report by the module in that language.
export function setLanguage(code) {
  state.language = code;
  setCatalog(state.module ? catalogFor(code) : { plural_forms: 2, messages: {} });
  renderStatic();
  if (state.errorText) $('error').textContent = state.errorText();
  if (state.shown && state.disk) {
    try {
      const { report, outputs } = inspectDisk(code);
      state.shown.report = report;
      state.shown.outputs = outputs;
      planPut(code);
      render();
    } catch (error) {
      const name = state.disk.name;
      if (error instanceof WebAssembly.RuntimeError) restartModule();
      dropDisk();
      setStatus(null);
      showError(() => tr('The page could not read %1$s: %2$s.', name, error.message));
    }
  }
  // After the put is planned anew: the status line may say its outcome.
  if (state.statusText) $('status').textContent = state.statusText();
}

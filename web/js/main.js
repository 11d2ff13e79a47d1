// The page: hands the chosen disk file to the WebAssembly module (ruraza's and
// ruraza-inspect's own code) and draws what it reports. Everything the page
// says about the disk comes from the module's JSON report (docs/json-report.md)
// and its texts; the five files are the module's too. The page's modules read
// and join the chosen files (choose.js), draw the report (report.js and its
// views, which read it in report_data.js), download the files, compute
// checksums of bytes (checksums.js), load the module anew after it stopped
// (restart.js), and speak the user's language with the catalog compiled into
// the module (words.js, language.js). They import one another in no circle
// (web/test/import_graph.js checks). This one wires the page's events.

import { choose, choosePatch, readDisk, trySample } from './choose.js';
import { $, markScrolling } from './dom.js';
import { LANGUAGE_KEY, preferredLanguage, setLanguage } from './language.js';
import { downloadZip } from './outputs.js';
import { enableChoice } from './restart.js';
import { state } from './state.js';
import { setStatus, showError } from './status.js';
import { loadModule } from './wasm.js';
import { tr } from './words.js';

function setUp() {
  const input = $('files');
  input.addEventListener('change', () => choose(input.files));
  const edited = $('put-files');
  edited.addEventListener('change', () => choose(edited.files));
  const patch = $('put-patch');
  patch.addEventListener('change', () => choosePatch(patch.files));
  // Files dropped anywhere on the page; the browser would otherwise open them.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop').classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) $('drop').classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop').classList.remove('over');
    if (event.dataTransfer && event.dataTransfer.files.length > 0) {
      choose(event.dataTransfer.files);
    }
  });
  $('swap').addEventListener('click', () => {
    if (state.disk && state.disk.files.length === 2) readDisk([state.disk.files[1], state.disk.files[0]]);
  });
  $('zip').addEventListener('click', downloadZip);
  $('sample').addEventListener('click', trySample);
  let resizing = false;
  window.addEventListener('resize', () => {
    if (resizing) return;
    resizing = true;
    requestAnimationFrame(() => {
      resizing = false;
      markScrolling();
    });
  });
  for (const button of $('languages').querySelectorAll('button')) {
    button.addEventListener('click', () => {
      try {
        localStorage.setItem(LANGUAGE_KEY, button.dataset.language);
      } catch (ignored) {
        // Not remembered; the page still switches.
      }
      setLanguage(button.dataset.language);
    });
  }

  state.language = preferredLanguage();
  loadModule().then(() => {
    setLanguage(state.language);
    enableChoice(true);
    setStatus(() => tr('Ready: choose a disk file.'));
  }, (error) => {
    setLanguage(state.language);
    setStatus(null);
    showError(() => tr('The page could not load its WebAssembly module (%1$s). Serve this ' +
      'folder over HTTP, for example with python3 -m http.server, and open it from there.',
    error.message));
  });
}

setUp();

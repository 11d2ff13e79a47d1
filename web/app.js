// The page: hands the chosen disk file to the WebAssembly module (ruraza's and
// ruraza-inspect's own code) and draws what it reports. Everything the page
// says about the disk comes from the module's JSON report (docs/json-report.md)
// and its texts; the five files are the module's too. This script reads and
// joins the chosen files, draws the report, downloads the files, computes
// checksums of bytes (SHA-1 by the browser's Web Crypto, CRC32 by crc32.js),
// and speaks the user's language with the catalog compiled into the module.
'use strict';

(function () {
  // The disk file lives in the module's memory while it is shown. 256 MiB is
  // far above any real D88 file (64 images of a 1.2 MB disk are 82 MB) and
  // well within a browser tab.
  const MAX_FILE_BYTES = 256 * 1024 * 1024;
  // The module stops listing tracks before its report grows past this (or
  // past its own bound for the file, if less): only a crafted file comes near.
  const MAX_REPORT_BYTES = 128 * 1024 * 1024;
  const READ_CHUNK = 64 * 1024 * 1024;
  const CRC_CHUNK = 4 * 1024 * 1024;
  const CYLINDERS_PER_BAND = 41;
  const LANGUAGES = ['en', 'ja'];
  const LANGUAGE_KEY = 'ruraza-language';
  // The problem codes that say why a file does not look like a D88 disk
  // image (the report's looks_like_d88).
  const NOT_D88_CODES = new Set(['no_image', 'media_type_unknown', 'write_protect_unknown',
    'disk_size_below_header', 'header_unreadable', 'archive_file', 'other_file_type',
    'disk_size_implausible']);
  // The problem codes that say ruraza's runs read the wrong disks, so that
  // a file the report calls complete is not the one wanted.
  const WRONG_DISK_CODES = new Set(['images_out_of_order', 'lone_second_disk']);
  // At most this many lines in the Problems section: a crafted file can have
  // thousands of tracks, each with a problem of its own.
  const MAX_PROBLEM_LINES = 200;

  const $ = (id) => document.getElementById(id);
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();

  let module = null; // the one instance of the module
  let language = 'en';
  let catalog = { plural_forms: 2, messages: {} };
  // The disk shown: its files, its name in the report, and its bytes in the
  // module's memory.
  let disk = null;
  // What the page shows of it: the report, the five files' bytes, checksums.
  let shown = null;
  let runCount = 0; // a newer choice makes an older run's work stale
  // The status line and the error, as functions: a change of language writes
  // them again.
  let statusText = null;
  let errorText = null;

  // --- Words. Every text of the page is a message of the catalog: tr() for
  // one, trn() for one whose form follows a count. %1$s..%9$s are replaced
  // by the arguments, %% by a percent sign, as the module's own texts are.

  function substitute(text, args) {
    return text.replace(/%(%|([1-9])\$s)/g, (match, what, digit) => {
      if (what === '%') return '%';
      const index = Number(digit) - 1;
      return index < args.length ? String(args[index]) : match;
    });
  }

  function tr(text, ...args) {
    const words = catalog.messages[text];
    return substitute(typeof words === 'string' ? words : text, args);
  }

  function trn(singular, plural, count, ...args) {
    const forms = catalog.messages[singular];
    let words = count === 1 ? singular : plural;
    if (Array.isArray(forms) && forms.length > 0) {
      const form = catalog.plural_forms === 1 || count === 1 ? 0 : 1;
      words = forms[Math.min(form, forms.length - 1)];
    }
    return substitute(words, args);
  }

  // A translated text whose placeholders stand for nodes (code, quotes); a
  // node that stands in two places is copied.
  function withNodes(text, ...nodes) {
    return text.split(/(%[1-9]\$s)/).map((part) => {
      const match = /^%([1-9])\$s$/.exec(part);
      return match && Number(match[1]) <= nodes.length
        ? nodes[Number(match[1]) - 1].cloneNode(true) : part;
    });
  }

  // "A", "A and B", "A, B and C" in the page's language.
  function listText(items) {
    if (items.length <= 1) return items.join('');
    return items.slice(0, -1).join(tr(', ')) + tr(' and ') + items[items.length - 1];
  }

  // --- Small helpers.

  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else node.setAttribute(key, value);
    }
    for (const child of children.flat()) {
      if (child != null) node.append(child);
    }
    return node;
  }

  const SVG = 'http://www.w3.org/2000/svg';
  function svg(tag, attributes, text) {
    const node = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
    if (text != null) node.textContent = text;
    return node;
  }

  const code = (text) => el('code', { text });

  // `text` as the text of markup or of an attribute's value in quotes.
  function escapeMarkup(text) {
    return String(text).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');
  }

  function fill(id, ...content) {
    $(id).replaceChildren(...content.flat());
  }

  // 1234567 as "1,234,567". (toLocaleString would load the browser's
  // locale data first, which costs more than reading a disk.)
  function grouped(count) {
    return String(count).replace(/\B(?=(\d{3})+$)/g, ',');
  }

  function bytesText(count) {
    if (count < 1024 * 1024) return trn('%1$s byte', '%1$s bytes', count, grouped(count));
    return tr('%1$s MiB (%2$s bytes)', (count / (1024 * 1024)).toFixed(1), grouped(count));
  }

  function hex(value) {
    return '0x' + value.toString(16).toUpperCase().padStart(2, '0');
  }

  // Wide content scrolls sideways in a .scroll box, after a hint that is
  // shown while the content is wider than the box (which also fades at the
  // edge that hides more).
  function scroller(...children) {
    return [el('p', { class: 'scroll-hint', hidden: '', text: scrollHintText() }),
      el('div', { class: 'scroll' }, ...children)];
  }

  function scrollHintText() {
    return tr('Wider than the window: scroll sideways to see all of it.');
  }

  function markScrolling(within) {
    for (const box of (within || document).querySelectorAll('.scroll')) {
      const wider = box.scrollWidth > box.clientWidth + 1;
      box.classList.toggle('wider', wider);
      const hint = box.previousElementSibling;
      if (hint && hint.classList.contains('scroll-hint')) hint.hidden = !wider;
    }
  }

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  function pause() {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  function setStatus(text) {
    statusText = text;
    $('status').textContent = text ? text() : '';
  }

  function showError(text) {
    errorText = text;
    const box = $('error');
    box.textContent = text();
    box.hidden = false;
    $('result').hidden = true;
    shown = null;
    box.focus();
  }

  function clearError() {
    errorText = null;
    $('error').hidden = true;
    $('error').textContent = '';
  }

  // --- The module: one instance for every disk.

  // Calls `body` with a zero-ended copy of `text` in the module's memory.
  function withCString(text, body) {
    const bytes = encoder.encode(text);
    const pointer = module._malloc(bytes.length + 1);
    if (!pointer) throw new Error(tr('the page has not enough memory'));
    try {
      module.HEAPU8.set(bytes, pointer);
      module.HEAPU8[pointer + bytes.length] = 0;
      return body(pointer);
    } finally {
      module._free(pointer);
    }
  }

  function catalogFor(code) {
    const text = withCString(code, (name) => {
      const pointer = module._RurazaCatalog(name) >>> 0;
      const heap = module.HEAPU8;
      return decoder.decode(heap.subarray(pointer, heap.indexOf(0, pointer)));
    });
    return JSON.parse(text);
  }

  // Puts the bytes of `files`, one after the other (disk A, then disk B: as
  // `cat A.d88 B.d88 > AB.d88`), into the module's memory; returns where.
  async function readIntoModule(files, total, run) {
    const pointer = module._malloc(Math.max(total, 1)) >>> 0;
    if (!pointer) throw new UserError(() => tr('The page has not enough memory for %1$s.', bytesText(total)));
    try {
      let at = 0;
      for (const file of files) {
        for (let from = 0; from < file.size; from += READ_CHUNK) {
          const chunk = new Uint8Array(await file.slice(from, from + READ_CHUNK).arrayBuffer());
          if (run !== runCount) throw new Stale();
          if (at + chunk.length > total) break;
          module.HEAPU8.set(chunk, pointer + at);
          at += chunk.length;
        }
      }
      if (at !== total) throw new Error(tr('the file changed while it was read'));
      return pointer;
    } catch (error) {
      module._free(pointer);
      throw error;
    }
  }

  function dropDisk() {
    if (disk && module) module._free(disk.pointer);
    disk = null;
    shown = null;
  }

  // The module's report on the disk in `code`'s language, and the five files.
  function inspectDisk(code) {
    const result = withCString(disk.name, (name) => withCString(code, (words) =>
      module._RurazaInspect(disk.pointer, disk.size, name, words, MAX_REPORT_BYTES))) >>> 0;
    if (!result) throw new Error(tr('the module could not open its bytes'));
    try {
      const start = module._RurazaReport(result) >>> 0;
      const size = module._RurazaReportSize(result) >>> 0;
      const report = JSON.parse(decoder.decode(module.HEAPU8.subarray(start, start + size)));
      const outputs = report.outputs.map((output, index) => {
        const at = module._RurazaFile(result, index) >>> 0;
        return module.HEAPU8.slice(at, at + (module._RurazaFileSize(result, index) >>> 0));
      });
      return { report, outputs };
    } finally {
      module._RurazaFree(result);
    }
  }

  class UserError extends Error {
    constructor(text) {
      super('');
      this.text = text;
    }
  }
  class Stale extends Error {}

  // --- Checksums: lower-case hex, as ruraza-inspect gives them.

  async function crc32Of(view, length, run) {
    let crc = 0;
    for (let at = 0; at < length || at === 0; at += CRC_CHUNK) {
      if (run !== runCount) throw new Stale();
      crc = CRC32.buf(view().subarray(at, Math.min(length, at + CRC_CHUNK)), crc);
      if (at + CRC_CHUNK >= length) break;
      await pause();
    }
    return (crc >>> 0).toString(16).padStart(8, '0');
  }

  // Web Crypto copies the bytes when called: the view may move after.
  async function sha1Of(bytes) {
    if (!window.crypto || !crypto.subtle) return null; // only served over HTTPS or locally
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-1', bytes));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
  }

  // Of bytes [from, to) of the disk in the module's memory.
  async function diskSums(from, to, run) {
    const view = () => module.HEAPU8.subarray(disk.pointer + from, disk.pointer + to);
    const crc32 = await crc32Of(view, to - from, run);
    if (run !== runCount) throw new Stale();
    const sha1 = await sha1Of(view());
    return { crc32, sha1 };
  }

  async function computeSums(run, started) {
    try {
      const sums = shown.sums;
      for (let index = 0; index < shown.outputs.length; ++index) {
        if (!isWritten(shown.report.outputs[index])) continue;
        const bytes = shown.outputs[index];
        sums.outputs[index] = { crc32: await crc32Of(() => bytes, bytes.length, run),
          sha1: await sha1Of(bytes) };
        fillSums('output-' + index);
      }
      sums.file = await diskSums(0, disk.size, run);
      fillSums('file');
      const report = shown.report;
      for (const image of report.images) {
        const end = Math.min(image.offset + image.disk_size, report.file_size);
        sums.images[image.index] = await diskSums(image.offset, Math.max(image.offset, end), run);
        fillSums('image-' + image.index);
      }
      if (run !== runCount) return;
      document.body.dataset.checksumsInMs = (performance.now() - started).toFixed(1);
    } catch (error) {
      if (error instanceof Stale || run !== runCount) return;
      shown.sums.failed = error.message;
      for (const slot of document.querySelectorAll('[data-sums]')) drawSums(slot);
    }
  }

  // Where the checksums of `key` ("file", "image-N", "output-N") stand,
  // filled in when they are known; `of` names what they are of.
  function sumsSlot(key, of) {
    const slot = el('div', { class: 'sums' });
    slot.dataset.sums = key;
    slot.dataset.of = of;
    drawSums(slot);
    return slot;
  }

  function sumsOf(key) {
    if (!shown) return null;
    const [kind, index] = key.split('-');
    if (kind === 'file') return shown.sums.file;
    return (kind === 'image' ? shown.sums.images : shown.sums.outputs)[Number(index)] || null;
  }

  function drawSums(slot) {
    const sums = sumsOf(slot.dataset.sums);
    slot.replaceChildren();
    for (const [name, field] of [['CRC32', 'crc32'], ['SHA-1', 'sha1']]) {
      const line = el('div', { class: 'sum' }, el('span', { class: 'sum-name', text: name + ' ' }));
      if (!sums && shown && shown.sums.failed) {
        line.append(el('span', { class: 'quiet', text: tr('not computed: %1$s', shown.sums.failed) }));
      } else if (!sums) {
        line.append(el('span', { class: 'quiet', text: tr('computing…') }));
      } else if (!sums[field]) {
        line.append(el('span', { class: 'quiet',
          text: tr('not computed: the browser computes it only for pages served over HTTPS') }));
      } else {
        const value = hexGroups(sums[field]);
        const what = tr('the %1$s of %2$s', name, slot.dataset.of);
        const button = el('button', { type: 'button', class: 'copy', text: tr('Copy'),
          'aria-label': tr('Copy %1$s', what) });
        button.addEventListener('click', () => copyText(sums[field], value, what));
        line.append(value, ' ', button);
      }
      slot.append(line);
    }
  }

  // A checksum as code that a narrow screen breaks only between groups of
  // eight digits; its text is the checksum alone.
  function hexGroups(text) {
    const node = el('code', {});
    for (let at = 0; at < text.length; at += 8) {
      if (at > 0) node.append(el('wbr'));
      node.append(el('span', { class: 'group', text: text.slice(at, at + 8) }));
    }
    return node;
  }

  function fillSums(key) {
    for (const slot of document.querySelectorAll('[data-sums="' + key + '"]')) drawSums(slot);
  }

  async function copyText(text, node, what) {
    try {
      await navigator.clipboard.writeText(text);
      setStatus(() => tr('Copied %1$s.', what));
    } catch (error) {
      // No Clipboard API here (a page served over plain HTTP, an older
      // browser): select the text and try the copy command.
      const range = document.createRange();
      range.selectNodeContents(node);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      let copied = false;
      try {
        copied = document.execCommand('copy');
      } catch (ignored) {
        copied = false;
      }
      setStatus(copied ? () => tr('Copied %1$s.', what)
        : () => tr('Selected %1$s: copy it with Ctrl+C (on a Mac, ⌘C).', what));
    }
  }

  // --- Reading the chosen files.

  let collator = null;
  // Disk A first: a number or disk letter in the names decides, case does not
  // ("Game.d88" before "Game (Disk 2).d88", "disk_a" before "Disk_B").
  function diskOrder(a, b) {
    collator = collator || new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
    const stem = (name) => name.replace(/\.[^.]*$/, '');
    return collator.compare(stem(a.name), stem(b.name)) || collator.compare(a.name, b.name) ||
      (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  }

  async function readDisk(files) {
    const run = ++runCount;
    const started = performance.now();
    const input = $('files');
    clearError();
    if (files.length === 0) return;
    const refuse = (text) => {
      input.value = '';
      setStatus(null);
      showError(text);
    };
    if (!module) {
      refuse(() => tr('The page is still loading: choose the file again in a moment.'));
      return;
    }
    if (files.length > 2) {
      const count = files.length;
      refuse(() => trn('Choose one D88 file, or two: disk A and disk B. %1$s file was given.',
        'Choose one D88 file, or two: disk A and disk B. %1$s files were given.', count, count));
      return;
    }
    const total = files.reduce((sum, file) => sum + file.size, 0);
    const names = files.map((file) => file.name);
    if (total > MAX_FILE_BYTES) {
      refuse(files.length === 1
        ? () => tr('%1$s is %2$s: this page holds disk files of up to 256 MiB. ruraza and ' +
          'ruraza-inspect on the command line have no such limit.', names[0], bytesText(total))
        : () => tr('The two files are %1$s: this page holds disk files of up to 256 MiB. ' +
          'ruraza and ruraza-inspect on the command line have no such limit.', bytesText(total)));
      return;
    }
    setStatus(() => tr('Reading %1$s…', listText(names)));
    dropDisk();
    delete document.body.dataset.checksumsInMs;
    await nextFrame();
    try {
      if (run !== runCount) return;
      const pointer = await readIntoModule(files, total, run);
      disk = { files, name: names.join(' + '), pointer, size: total };
      shown = inspectDisk(language);
      shown.sums = { file: null, images: [], outputs: [] };
      render();
      await nextFrame();
      moveToResults();
      const elapsed = performance.now() - started;
      document.body.dataset.shownInMs = elapsed.toFixed(1);
      setStatus(() => tr('Read %1$s and showed it in %2$s ms.', listText(names),
        Math.round(elapsed)));
      input.value = '';
      await computeSums(run, started);
    } catch (error) {
      if (error instanceof Stale || run !== runCount) return;
      input.value = '';
      if (error instanceof WebAssembly.RuntimeError) restartModule();
      dropDisk();
      setStatus(null);
      const name = names.join(' + ');
      if (error instanceof UserError) showError(error.text);
      else showError(() => tr('The page could not read %1$s: %2$s.', name, error.message));
    }
  }

  // On a small screen the results begin below the chooser, out of sight:
  // the page moves to them, the status line at the top.
  function moveToResults() {
    const status = $('status');
    if (status.getBoundingClientRect().top > window.innerHeight * 0.75) {
      status.scrollIntoView({ block: 'start' });
    }
  }

  // The sample disk, from the page's own folder, shown as a chosen file.
  async function trySample() {
    const button = $('sample');
    button.disabled = true;
    clearError();
    setStatus(() => tr('Loading the sample disk…'));
    let file = null;
    try {
      const response = await fetch('sample.d88');
      if (!response.ok) throw new Error('HTTP ' + response.status);
      file = new File([await response.blob()], 'sample.d88');
    } catch (error) {
      setStatus(null);
      showError(() => tr('The page could not load its sample disk: %1$s.', error.message));
    } finally {
      button.disabled = !module;
    }
    if (file) readDisk([file]);
  }

  function enableChoice(enabled) {
    $('files').disabled = !enabled;
    $('sample').disabled = !enabled;
  }

  // After the module stopped (out of memory, say): a new instance for the
  // next disk. The bytes in the old one are gone with it.
  function restartModule() {
    module = null;
    disk = null;
    enableChoice(false);
    loadModule().then(() => enableChoice(true), () => {});
  }

  // --- What the report says.

  // Whether ruraza writes the output at all: false for every output of a
  // file that ruraza refuses.
  const isWritten = (output) => output.written;

  // The file-level problem that says ruraza's runs read the wrong disks, or null.
  function wrongDisks(report) {
    return report.problems.find((problem) => WRONG_DISK_CODES.has(problem.code)) || null;
  }

  // Where one chosen file of two images in the wrong order is cut to swap
  // them: the problem's split_at, image 1's offset. Null when the page
  // offers no such swap.
  function swapSplit(report) {
    const problem = report.problems.find((item) => item.code === 'images_out_of_order');
    if (!problem || disk.files.length !== 1 || report.images.length !== 2) return null;
    const split = problem.split_at;
    return Number.isSafeInteger(split) && split > 0 && split < disk.size ? split : null;
  }

  function render() {
    const { report, outputs } = shown;
    renderWarnings(report);
    renderFile(report);
    renderOutputs(report, outputs);
    renderImages(report);
    renderProblems(report);
    renderMaps(report);
    $('result').hidden = false;
    requestAnimationFrame(() => markScrolling());
  }

  // The file's problems, first of all whether it looks like a D88 disk image.
  function renderWarnings(report) {
    const box = $('warnings');
    box.replaceChildren();
    if (!report.looks_like_d88) {
      const reasons = report.problems.filter((problem) => NOT_D88_CODES.has(problem.code))
        .map((problem) => problem.text);
      if (report.images.length > 0) {
        for (const problem of report.images[0].problems) {
          if (NOT_D88_CODES.has(problem.code)) reasons.push(tr('image 0: %1$s', problem.text));
        }
      }
      box.append(el('div', { class: 'warning verdict' },
        el('p', { class: 'verdict-title', text: tr('%1$s does not look like a D88 disk image:',
          report.file) }),
        el('ul', {}, reasons.map((text) => el('li', { text })))));
    }
    for (const problem of report.problems) {
      if (!report.looks_like_d88 && NOT_D88_CODES.has(problem.code)) continue;
      const warning = el('p', { class: 'warning' }, el('strong', { text: tr('Warning:') }), ' ',
        problem.text);
      warning.dataset.code = problem.code;
      if (problem.command) warning.append(' ', code(problem.command));
      const split = problem.code === 'images_out_of_order' ? swapSplit(report) : null;
      if (split !== null) {
        const button = el('button', { type: 'button', id: 'swap-download',
          text: tr('Swap the disks and download') });
        button.addEventListener('click', () => downloadSwapped(split));
        warning.append(' ', button);
      }
      box.append(warning);
    }
  }

  // The chosen file with its two images exchanged: bytes [split, end), then
  // [0, split), as `tail -c +SPLIT+1` and then `head -c SPLIT` give them.
  function downloadSwapped(split) {
    if (!disk) return;
    const name = disk.files[0].name.replace(/(\.[^.]*)?$/, (ext) => '-swapped' + (ext || '.d88'));
    const from = disk.name;
    const bytes = module.HEAPU8;
    // The Blob copies the bytes when it is made.
    download(name, [bytes.subarray(disk.pointer + split, disk.pointer + disk.size),
      bytes.subarray(disk.pointer, disk.pointer + split)]);
    setStatus(() => tr('Gave %1$s, the disks of %2$s the other way round: choose it to see its ' +
      'five files.', name, from));
  }

  // The images that lie in bytes [from, to) of the file, as "image 0 "NAME"".
  function imagesIn(report, from, to) {
    return report.images.filter((image) => image.offset >= from && image.offset < to)
      .map((image) => tr('image %1$s "%2$s"', image.index, image.name));
  }

  function renderFile(report) {
    const facts = $('file-facts');
    facts.replaceChildren();
    const add = (term, ...value) => facts.append(el('dt', { text: term }), el('dd', {}, ...value));
    const files = disk.files;
    if (files.length === 2) {
      let from = 0;
      files.forEach((file, index) => {
        const images = imagesIn(report, from, from + file.size);
        from += file.size;
        add(index === 0 ? tr('Disk A') : tr('Disk B'), tr('%1$s, %2$s', file.name,
          bytesText(file.size)), images.length > 0 ? ' — ' + images.join(tr(', ')) : null);
      });
      add(tr('Joined'), bytesText(report.file_size));
    } else {
      add(tr('File'), report.file);
      add(tr('Size'), bytesText(report.file_size));
    }
    add(tr('Disk images'), String(report.images.length));
    add(tr('Checksums'), sumsSlot('file', report.file));
    $('joined').hidden = files.length !== 2;
  }

  // --- The five files.

  function renderOutputs(report, outputs) {
    const incomplete = report.outputs.filter((output) => !output.complete).length;
    const wrong = wrongDisks(report);
    const anyWritten = report.outputs.some(isWritten);
    const summary = $('outputs-summary');
    if (!anyWritten) {
      summary.textContent = tr('ruraza writes none of the five files for this file, so the page ' +
        'offers none: see the warning at the top.');
    } else if (incomplete > 0) {
      summary.textContent = trn('%1$s of the five files is not complete: it carries zeros or ' +
        'bytes left over from other files, as ruraza writes it. See why below.',
      '%1$s of the five files are not complete: they carry zeros or bytes left over from ' +
        'other files, as ruraza writes them. See why below.', incomplete, incomplete);
    } else if (wrong) {
      summary.textContent = wrong.code === 'lone_second_disk'
        ? tr('All five files are complete, but read from the wrong disk: see the warning at the ' +
          'top.')
        : tr('All five files are complete, but from disks in the wrong order: see the warning ' +
          'at the top.');
    } else {
      summary.textContent = tr('All five files are complete.');
    }
    $('zip').hidden = !anyWritten;
    const list = $('outputs');
    list.replaceChildren();
    report.outputs.forEach((output, index) => {
      if (!isWritten(output)) {
        list.append(el('article', { class: 'output unwritten' },
          el('h3', {}, code(output.file)),
          el('p', { class: 'state bad', text: '✗ ' + tr('Not written: ruraza writes nothing for ' +
            'this file') })));
        return;
      }
      const card = el('article', { class: 'output' +
        (!output.complete ? ' incomplete' : wrong ? ' wrong-disk' : '') });
      const heading = el('h3', {}, code(output.file), ' ' + bytesText(output.size));
      let state = el('p', { class: 'state ok', text: '✓ ' + tr('Complete') });
      if (!output.complete) {
        state = el('p', { class: 'state bad',
          text: '⚠ ' + tr('Incomplete: %1$s', output.cause.text) });
        state.dataset.cause = output.cause.code;
      } else if (wrong) {
        state = el('p', { class: 'state wrong-disk', text: '⚠ ' + (wrong.code === 'lone_second_disk'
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
      card.append(heading, state, bar, lines, sumsSlot('output-' + index, output.file), button);
      list.append(card);
    });
  }

  // Offers `bytes` (or the array of byte ranges that follow one another) as
  // the file `name`.
  function download(name, bytes, type) {
    const parts = Array.isArray(bytes) ? bytes : [bytes];
    const url = URL.createObjectURL(new Blob(parts, { type: type || 'application/octet-stream' }));
    const link = el('a', { href: url, download: name, hidden: '' });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function downloadZip() {
    if (!shown) return;
    const { report, outputs } = shown;
    if (!report.outputs.some(isWritten)) return;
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
    const stem = disk.files[0].name.replace(/\.[^.]*$/, '') || 'disk';
    download(stem + '-KUV.zip', fflate.zipSync(entries), 'application/zip');
  }

  // --- The images.

  function protectText(image) {
    if (image.protected === null) return tr('yes (%1$s)', hex(image.write_protect));
    return image.protected ? tr('yes') : tr('no');
  }

  function renderImages(report) {
    const head = $('images-head');
    const columns = ['#', tr('Offset'), tr('Disk size'), tr('Media'), tr('Protected'), tr('Name'),
      tr('Problems')];
    head.replaceChildren(...columns.map((text) => el('th', { scope: 'col', text })));
    const body = $('images').tBodies[0];
    body.replaceChildren();
    for (const image of report.images) {
      const problems = image.problems.map((problem) => problem.text);
      const tracks = image.tracks.filter((track) => track.problems.length > 0).length;
      if (tracks > 0) {
        problems.push(trn('%1$s track with problems', '%1$s tracks with problems', tracks, tracks));
      }
      body.append(el('tr', { class: 'image' },
        el('td', { text: String(image.index) }),
        el('td', { class: 'number', text: String(image.offset) }),
        el('td', { class: 'number', text: String(image.disk_size) }),
        el('td', { text: image.media_name === null ? hex(image.media_type) : image.media_name }),
        el('td', { text: protectText(image) }),
        el('td', { class: 'name', text: image.name }),
        el('td', { text: problems.length > 0 ? problems.join(tr('; ')) : tr('none') })));
      // Its checksums on a line of their own below.
      const slot = sumsSlot('image-' + image.index, tr('image %1$s', image.index));
      slot.classList.add('inline');
      body.append(el('tr', { class: 'image-sums' }, el('td', {}),
        el('td', { colspan: String(columns.length - 1) }, slot)));
    }
  }

  // --- Problems: the file's, then each image's, consecutive tracks with the
  // same problem on one line.

  // The problems (or, with `notes`, the notes) of the image's tracks as
  // lines {first, last, text}: tracks that follow one another with the same
  // code and words make one line, in the order of their first track.
  function trackLines(image, notes) {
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

  function trackLineText(line, note) {
    if (line.first === line.last) {
      return note ? tr('Track %1$s, note: %2$s', line.first, line.text)
        : tr('Track %1$s: %2$s', line.first, line.text);
    }
    return note ? tr('Tracks %1$s to %2$s, note: %3$s', line.first, line.last, line.text)
      : tr('Tracks %1$s to %2$s: %3$s', line.first, line.last, line.text);
  }

  // The file's problems, then each image's under its name; at most
  // MAX_PROBLEM_LINES lines in all.
  function renderProblems(report) {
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

  // --- The track maps: one cell per cylinder and head, as the report places
  // each track, with the marks of the runs that read the image.

  const cellKey = (cylinder, head) => cylinder + '/' + head;

  function runMarks(report, image) {
    const marks = new Map();
    for (const output of report.outputs) {
      const run = output.run;
      if (run.image !== image.index || !run.image_found) continue;
      for (const piece of run.pieces) {
        const key = cellKey(piece.cylinder, piece.head);
        if (!marks.has(key)) marks.set(key, { reads: [], stops: [] });
        const mark = marks.get(key);
        // A piece delivered short is where the run stops.
        (piece.delivered < piece.length ? mark.stops : mark.reads).push({ file: output.file, piece });
      }
    }
    return marks;
  }

  function cellSummary(cell) {
    const { cylinder, head, track, mark } = cell;
    const marked = mark && (mark.stops[0] || mark.reads[0]);
    const number = track ? track.track : marked ? marked.piece.track : null;
    const place = number === null ? tr('Cylinder %1$s head %2$s', cylinder, head)
      : tr('Track %1$s, cylinder %2$s head %3$s', number, cylinder, head);
    const facts = [track ? trn('%1$s sector', '%1$s sectors', track.sectors.length,
      track.sectors.length) : tr('absent')];
    if (track && track.problems.length > 0) {
      facts.push(trn('%1$s problem', '%1$s problems', track.problems.length,
        track.problems.length));
    }
    if (mark && mark.stops.length > 0) facts.push(tr('a run of ruraza stops here'));
    else if (mark && mark.reads.length > 0) facts.push(tr('read by ruraza'));
    return tr('%1$s: %2$s', place, facts.join(tr(', ')));
  }

  function renderMaps(report) {
    const maps = $('maps');
    maps.replaceChildren();
    // Where the report stopped listing tracks, if it did.
    const cut = report.problems.find((problem) => problem.code === 'report_cut');
    for (const image of report.images) {
      maps.append(renderMap(image, runMarks(report, image), cut ? cut.first_unlisted : null));
    }
  }

  function renderMap(image, marks, unlisted) {
    const section = el('section', { class: 'map' });
    const title = tr('Image %1$s "%2$s"', image.index, image.name);
    section.append(el('h3', { text: title }));
    if (unlisted && image.index > unlisted.image) {
      section.append(el('p', { class: 'warning', text: tr('The report lists none of the tracks ' +
        'of this image: see the warning at the top.') }));
    } else if (unlisted && image.index === unlisted.image) {
      section.append(el('p', { class: 'warning', text: tr('The report lists no tracks of this ' +
        'image from track %1$s on: see the warning at the top.', unlisted.track) }));
    }
    const cylinders = image.cylinders;
    if (cylinders === 0) {
      section.append(el('p', { text: tr('No tracks in its track table.') }));
      return section;
    }
    const tracks = new Map(image.tracks.map((track) => [cellKey(track.cylinder, track.head), track]));
    // Head 0 above head 1, and any other head the report places a track on.
    let heads = 2;
    for (const track of image.tracks) heads = Math.max(heads, track.head + 1);
    for (const mark of marks.values()) {
      for (const { piece } of [...mark.reads, ...mark.stops]) heads = Math.max(heads, piece.head + 1);
    }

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
          const runState = mark && mark.stops.length > 0 ? ' stop'
            : mark && mark.reads.length > 0 ? ' read' : '';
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
    const problems = image.problems.map((problem) => tr('Image: %1$s', problem.text));
    for (const line of trackLines(image, false)) problems.push(trackLineText(line, false));
    for (const line of trackLines(image, true)) problems.push(trackLineText(line, true));
    if (problems.length > 0) {
      section.append(el('details', {},
        el('summary', { text: tr('Problems and notes in this image (%1$s)', problems.length) }),
        el('ul', {}, problems.map((text) => el('li', { text })))));
    }
    return section;
  }

  function showTrack(details, cell) {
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
      const byFile = new Map();
      for (const { file, piece } of mark.reads) {
        if (!byFile.has(file)) byFile.set(file, []);
        byFile.get(file).push('R' + piece.r);
      }
      for (const [file, sectors] of byFile) {
        facts.append(el('li', { text: tr('%1$s\'s run reads %2$s.', file, sectors.join(tr(', '))) }));
      }
      for (const { file, piece } of mark.stops) {
        facts.append(el('li', { text: tr('%1$s\'s run stops at C%2$s H%3$s R%4$s N%5$s: %6$s of ' +
          '%7$s bytes.', file, piece.c, piece.h, piece.r, piece.n, piece.delivered, piece.length) }));
      }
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

  // --- The page's own texts, in its language.

  function renderStatic() {
    document.documentElement.lang = language;
    document.title = tr('ruraza: the five files from a D88 disk');
    $('languages').setAttribute('aria-label', tr('Language'));
    for (const button of $('languages').querySelectorAll('button')) {
      button.setAttribute('aria-pressed', String(button.dataset.language === language));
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

  function preferredLanguage() {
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
  function setLanguage(code) {
    language = code;
    catalog = module ? catalogFor(code) : { plural_forms: 2, messages: {} };
    renderStatic();
    if (statusText) $('status').textContent = statusText();
    if (errorText) $('error').textContent = errorText();
    if (shown && disk) {
      try {
        const { report, outputs } = inspectDisk(code);
        shown.report = report;
        shown.outputs = outputs;
        render();
      } catch (error) {
        const name = disk.name;
        if (error instanceof WebAssembly.RuntimeError) restartModule();
        dropDisk();
        setStatus(null);
        showError(() => tr('The page could not read %1$s: %2$s.', name, error.message));
      }
    }
  }

  // --- Input.

  function choose(files) {
    readDisk(Array.from(files).sort(diskOrder));
  }

  function loadModule() {
    return createRurazaModule({ print: () => {}, printErr: () => {} }).then((instance) => {
      module = instance;
    });
  }

  function setUp() {
    const input = $('files');
    input.addEventListener('change', () => choose(input.files));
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
      if (disk && disk.files.length === 2) readDisk([disk.files[1], disk.files[0]]);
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

    language = preferredLanguage();
    loadModule().then(() => {
      setLanguage(language);
      enableChoice(true);
      setStatus(() => tr('Ready: choose a disk file.'));
    }, (error) => {
      setLanguage(language);
      setStatus(null);
      showError(() => tr('The page could not load its WebAssembly module (%1$s). Serve this ' +
        'folder over HTTP, for example with python3 -m http.server, and open it from there.',
      error.message));
    });
  }

  setUp();
})();

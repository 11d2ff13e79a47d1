// The page: hands the chosen disk file to the WebAssembly module (ruraza's and
// ruraza-inspect's own code) and draws what it reports. Nothing here reads the
// D88 format: the report, the runs and the five files all come from the
// module.
'use strict';

(function () {
  // The page keeps the disk file in memory twice over (as read, and in the
  // module's file system). 256 MiB is far above any real D88 file (64 images
  // of a 1.2 MB disk are 82 MB) and well within a browser tab.
  const MAX_FILE_BYTES = 256 * 1024 * 1024;
  // A report this large comes only from a malformed file (tracks that share
  // their sectors over and over); the page would not show it usefully.
  const MAX_REPORT_BYTES = 128 * 1024 * 1024;
  const CYLINDERS_PER_BAND = 41;

  const $ = (id) => document.getElementById(id);
  let wasmModule = null; // compiled once, instantiated afresh for every disk
  let current = null; // the files shown: { files, result }
  let runCount = 0; // a newer choice makes an older run's result stale

  // --- Small helpers.

  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else node.setAttribute(key, value);
    }
    for (const child of children) {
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

  // 1234567 as "1,234,567". (toLocaleString would load the browser's
  // locale data first, which costs more than reading a disk.)
  function grouped(count) {
    return String(count).replace(/\B(?=(\d{3})+$)/g, ',');
  }

  function bytesText(count) {
    if (count < 1024 * 1024) return grouped(count) + ' bytes';
    return (count / (1024 * 1024)).toFixed(1) + ' MiB (' + grouped(count) + ' bytes)';
  }

  function hex(value) {
    return '0x' + value.toString(16).toUpperCase().padStart(2, '0');
  }

  function range(start, length) {
    return start + '..' + (start + length - 1);
  }

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  function setStatus(text) {
    $('status').textContent = text;
  }

  function showError(text) {
    const box = $('error');
    box.textContent = text;
    box.hidden = false;
    $('result').hidden = true;
    current = null;
    box.focus();
  }

  function clearError() {
    $('error').hidden = true;
    $('error').textContent = '';
  }

  // --- Running the module.

  async function loadModule() {
    const response = await fetch('ruraza.wasm');
    if (!response.ok) throw new Error('ruraza.wasm: ' + response.status + ' ' + response.statusText);
    wasmModule = await WebAssembly.compile(await response.arrayBuffer());
    spare = newInstance();
    await spare;
  }

  // A fresh instance of the compiled module: fresh memory, so ruraza's work
  // buffer starts as zeros as it does in a new process.
  function newInstance() {
    return createRurazaModule({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasmModule, imports).then((instance) => done(instance));
        return {};
      },
      print: () => {},
      printErr: () => {},
    });
  }

  // The instance for the next disk, made while the page waits for it.
  let spare = null;

  // Runs the module on the bytes of one disk file; returns the report, the
  // runs and the five files, or throws. Each disk gets an instance of its
  // own: one that has run once is never used again.
  async function runModule(bytes, fileName) {
    const module = await (spare || newInstance());
    spare = newInstance();
    const FS = module.FS;
    FS.mkdir('/in');
    FS.mkdir('/out');
    FS.writeFile('/in/disk.d88', bytes, { canOwn: true });
    const status = module.ccall('RurazaRun', 'number', ['string', 'string', 'string'],
      ['/in/disk.d88', fileName, '/out']);
    if (status === 1) throw new Error('the file could not be opened');
    if (status !== 0) {
      throw new Error(FS.readFile('/out/messages.txt', { encoding: 'utf8' }).trim() ||
        'the files could not be written');
    }
    if (FS.stat('/out/report.json').size > MAX_REPORT_BYTES) {
      throw new Error('its report is too large to show; ruraza-inspect on the command line ' +
        'can write it');
    }
    const report = JSON.parse(FS.readFile('/out/report.json', { encoding: 'utf8' }));
    const runs = JSON.parse(FS.readFile('/out/runs.json', { encoding: 'utf8' }));
    const outputs = report.outputs.map((output) => FS.readFile('/out/' + output.file));
    return { report, runs, outputs };
  }

  // --- Reading the chosen files.

  function byName(a, b) {
    return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  }

  async function readFiles(files) {
    const total = files.reduce((sum, file) => sum + file.size, 0);
    if (total > MAX_FILE_BYTES) {
      throw new UserError((files.length === 1 ? files[0].name + ' is ' : 'The two files are ') +
        bytesText(total) + ': this page holds disk files of up to 256 MiB. ruraza and ' +
        'ruraza-inspect on the command line have no such limit.');
    }
    if (files.length === 1) return new Uint8Array(await files[0].arrayBuffer());
    // Disk A, then disk B: as `cat A.d88 B.d88 > AB.d88`.
    const joined = new Uint8Array(total);
    let at = 0;
    for (const file of files) {
      joined.set(new Uint8Array(await file.arrayBuffer()), at);
      at += file.size;
    }
    return joined;
  }

  class UserError extends Error {}

  async function readDisk(files) {
    const run = ++runCount;
    const started = performance.now();
    clearError();
    if (files.length === 0) return;
    if (!wasmModule) {
      showError('The page is still loading: choose the file again in a moment.');
      return;
    }
    if (files.length > 2) {
      showError('Choose one D88 file, or two: disk A and disk B. ' + files.length +
        ' files were given.');
      setStatus('');
      return;
    }
    const names = files.map((file) => file.name);
    setStatus('Reading ' + names.join(' and ') + '…');
    await nextFrame();
    try {
      const bytes = await readFiles(files);
      const result = await runModule(bytes, names.join(' + '));
      if (run !== runCount) return;
      const headerSize = result.runs.image_header_size;
      if (result.report.images.length === 0) {
        throw new UserError(names.join(' + ') + ' is not a D88 disk file: ' +
          (bytes.length < headerSize
            ? 'at ' + bytesText(bytes.length) + ' it is too short to hold even one disk ' +
              'image header (' + headerSize + ' bytes).'
            : 'it holds no disk image.'));
      }
      current = { files, result };
      render(files, result);
      await nextFrame();
      const elapsed = performance.now() - started;
      document.body.dataset.shownInMs = elapsed.toFixed(1);
      setStatus('Read ' + names.join(' and ') + ' and showed it in ' + Math.round(elapsed) +
        ' ms.');
    } catch (error) {
      if (run !== runCount) return;
      setStatus('');
      if (error instanceof UserError) showError(error.message);
      else showError('The page could not read ' + names.join(' + ') + ': ' + error.message + '.');
    } finally {
      $('files').value = '';
    }
  }

  // --- What the report says.

  function render(files, { report, runs, outputs }) {
    renderFile(files, report, runs);
    renderOutputs(report, outputs);
    renderImages(report, runs);
    renderMaps(report, runs);
    $('result').hidden = false;
  }

  function renderFile(files, report, runs) {
    const facts = $('file-facts');
    facts.replaceChildren();
    const add = (term, value) => facts.append(el('dt', { text: term }), el('dd', { text: value }));
    if (files.length === 2) {
      add('Disk A', files[0].name + ', ' + bytesText(files[0].size));
      add('Disk B', files[1].name + ', ' + bytesText(files[1].size));
      add('Joined', bytesText(report.file_size));
    } else {
      add('File', report.file);
      add('Size', bytesText(report.file_size));
    }
    add('Disk images', String(report.images.length));
    $('joined').hidden = files.length !== 2;

    const warnings = $('warnings');
    warnings.replaceChildren();
    const count = report.images.length;
    const needing = runs.runs.filter((run) => run.image >= count).map((run) => run.file);
    if (needing.length > 0) {
      const missing = [...new Set(runs.runs.filter((run) => run.image >= count)
        .map((run) => 'image ' + run.image))];
      warnings.append(el('p', {
        class: 'warning',
        text: 'Warning: this file holds only ' + (count === 1 ? 'one disk image' : count +
          ' disk images') + '. ruraza reads image 0 (disk A) and image 1 (disk B) of one file: ' +
          missing.join(' and ') + (missing.length === 1 ? ' is' : ' are') + ' missing, so ' +
          listText(needing) + ' cannot be complete. If disk B was saved to a file of its own, ' +
          'choose both files together, disk A first.',
      }));
    }
  }

  function listText(items) {
    if (items.length <= 1) return items.join('');
    return items.slice(0, -1).join(', ') + ' and ' + items[items.length - 1];
  }

  // --- The five files.

  function sectorText(from) {
    return 'image ' + from.image + ' track ' + from.track + ' C' + from.c + ' H' + from.h;
  }

  // Pieces of whole consecutive sectors of one run read as one line, as
  // ruraza-inspect's text report puts them ("R6..R9").
  function groupPieces(pieces) {
    const groups = [];
    for (const piece of pieces) {
      const last = groups.length > 0 ? groups[groups.length - 1] : null;
      const tail = last ? last[last.length - 1] : null;
      const joins = tail && tail.from !== 'zero' && piece.from !== 'zero' &&
        tail.read_by === piece.read_by && tail.from.image === piece.from.image &&
        tail.from.track === piece.from.track && tail.from.c === piece.from.c &&
        tail.from.h === piece.from.h && tail.from.n === piece.from.n &&
        piece.from.r === tail.from.r + 1 && piece.from.offset === 0 &&
        tail.from.offset + tail.length === 128 * 2 ** tail.from.n;
      if (joins) last.push(piece);
      else groups.push([piece]);
    }
    return groups;
  }

  function groupText(group, fileName) {
    const first = group[0];
    const last = group[group.length - 1];
    const length = last.start + last.length - first.start;
    let text = 'bytes ' + range(first.start, length) + ': ';
    if (first.from === 'zero') return { text: text + 'zero', kind: 'zero', length };
    let source = sectorText(first.from) + ' R' + first.from.r;
    if (group.length > 1) source += '..R' + last.from.r;
    const lastByte = last.from.offset + last.length - 1;
    const wholeStart = first.from.offset === 0;
    const wholeEnd = lastByte === 128 * 2 ** last.from.n - 1;
    if (group.length === 1 && !(wholeStart && wholeEnd)) {
      source += ', bytes ' + first.from.offset + '..' + lastByte + ' of the sector';
    } else if (group.length > 1) {
      if (!wholeStart) source += ', from byte ' + first.from.offset + ' of R' + first.from.r;
      if (!wholeEnd) source += (wholeStart ? ',' : '') + ' to byte ' + lastByte + ' of R' + last.from.r;
    }
    if (first.read_by === fileName) return { text: text + source, kind: 'own', length };
    return {
      text: text + 'not read by this run: left in the buffer by ' + first.read_by + "'s run (" +
        source + ')',
      kind: 'left',
      length,
    };
  }

  function renderOutputs(report, outputs) {
    const complete = report.outputs.filter((output) => output.complete).length;
    $('outputs-summary').textContent = complete === 5
      ? 'All five files are complete.'
      : (5 - complete) + ' of the five files ' + (5 - complete === 1 ? 'is' : 'are') +
        ' not complete: they carry zeros or bytes left over from other files, as ruraza ' +
        'writes them. See why below.';
    const list = $('outputs');
    list.replaceChildren();
    report.outputs.forEach((output, index) => {
      const card = el('article', { class: 'output' + (output.complete ? '' : ' incomplete') });
      const heading = el('h3', {}, el('code', { text: output.file }),
        ' ' + grouped(output.size) + ' bytes');
      const state = output.complete
        ? el('p', { class: 'state ok', text: '✓ Complete' })
        : el('p', { class: 'state bad', text: '⚠ Incomplete: ' + output.cause });
      const bar = el('div', { class: 'bar', 'aria-hidden': 'true' });
      const lines = el('ul', { class: 'pieces' });
      for (const group of groupPieces(output.pieces)) {
        const { text, kind, length } = groupText(group, output.file);
        bar.append(el('span', { class: kind }));
        bar.lastChild.style.flexGrow = String(length);
        lines.append(el('li', { class: kind, text }));
      }
      const button = el('button', { type: 'button', class: 'download', text: 'Download ' +
        output.file });
      button.addEventListener('click', () => download(output.file, outputs[index]));
      card.append(heading, state, bar, lines, button);
      list.append(card);
    });
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    const link = el('a', { href: url, download: name, hidden: '' });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function downloadZip() {
    if (!current) return;
    const entries = {};
    current.result.report.outputs.forEach((output, index) => {
      entries[output.file] = [current.result.outputs[index], { level: 0 }];
    });
    const stem = current.files[0].name.replace(/\.[^.]*$/, '') || 'disk';
    download(stem + '-KUV.zip', fflate.zipSync(entries), 'application/zip');
  }

  // --- The images.

  function mediaText(type, names) {
    return names[String(type)] || hex(type);
  }

  function protectText(value) {
    if (value === 0) return 'no';
    return value === 0x10 ? 'yes' : 'yes (' + hex(value) + ')';
  }

  function trackProblems(image) {
    return image.tracks.filter((track) => track.problems.length > 0).length;
  }

  function renderImages(report, runs) {
    const body = $('images').tBodies[0];
    body.replaceChildren();
    for (const image of report.images) {
      const problems = image.problems.slice();
      const tracks = trackProblems(image);
      if (tracks > 0) problems.push(tracks + (tracks === 1 ? ' track' : ' tracks') + ' with problems');
      body.append(el('tr', {},
        el('td', { text: String(image.index) }),
        el('td', { class: 'number', text: String(image.offset) }),
        el('td', { class: 'number', text: String(image.disk_size) }),
        el('td', { text: mediaText(image.media_type, runs.media_names) }),
        el('td', { text: protectText(image.write_protect) }),
        el('td', { class: 'name', text: image.name }),
        el('td', { text: problems.length > 0 ? problems.join('; ') : 'none' })));
    }
  }

  // --- The track maps.

  // For each track of one image: which runs read it, and where one stops.
  function runMarks(runs, imageIndex) {
    const marks = new Map();
    for (const run of runs.runs) {
      if (run.image !== imageIndex || !run.image_found) continue;
      for (const piece of run.pieces) {
        if (!marks.has(piece.track)) marks.set(piece.track, { reads: [], stops: [] });
        const mark = marks.get(piece.track);
        if (piece.delivered < piece.length) mark.stops.push({ file: run.file, piece });
        else mark.reads.push({ file: run.file, piece });
      }
    }
    return marks;
  }

  function trackState(track) {
    if (!track) return 'absent';
    return track.problems.length > 0 ? 'problem' : 'track';
  }

  function runState(mark) {
    if (mark && mark.stops.length > 0) return ' stop';
    return mark && mark.reads.length > 0 ? ' read' : '';
  }

  function trackSummary(index, track, mark) {
    let text = 'Track ' + index + ', cylinder ' + Math.floor(index / 2) + ' head ' + index % 2 +
      ': ';
    if (!track) text += 'absent';
    else text += track.sectors.length + (track.sectors.length === 1 ? ' sector' : ' sectors');
    if (track && track.problems.length > 0) text += ', ' + track.problems.length + ' problem' +
      (track.problems.length === 1 ? '' : 's');
    if (mark && mark.stops.length > 0) text += ', a run of ruraza stops here';
    else if (mark && mark.reads.length > 0) text += ', read by ruraza';
    return text;
  }

  function renderMaps(report, runs) {
    const maps = $('maps');
    maps.replaceChildren();
    for (const image of report.images) {
      maps.append(renderMap(image, runMarks(runs, image.index)));
    }
  }

  function renderMap(image, marks) {
    const section = el('section', { class: 'map' });
    const title = 'Image ' + image.index + ' "' + image.name + '"';
    section.append(el('h3', { text: title }));
    const tracks = new Map(image.tracks.map((track) => [track.track, track]));
    let lastCylinder = -1;
    for (const index of [...tracks.keys(), ...marks.keys()]) {
      lastCylinder = Math.max(lastCylinder, Math.floor(index / 2));
    }
    if (lastCylinder < 0) {
      section.append(el('p', { text: 'No tracks in its track table.' }));
      return section;
    }

    const details = el('div', { class: 'details', 'aria-live': 'polite' });
    const cells = [];
    const show = (index) => showTrack(details, image, index, tracks.get(index), marks.get(index));
    const CELL = 21;
    const LABEL = 52;
    const grid = el('div', { class: 'scroll' });
    for (let from = 0; from <= lastCylinder; from += CYLINDERS_PER_BAND) {
      const to = Math.min(lastCylinder, from + CYLINDERS_PER_BAND - 1);
      const width = LABEL + (to - from + 1) * CELL + 2;
      const height = 16 + 2 * (CELL + 8) + 2;
      const picture = svg('svg', {
        width, height, viewBox: '0 0 ' + width + ' ' + height, role: 'grid',
        'aria-label': title + ', cylinders ' + from + ' to ' + to,
      });
      const header = svg('g', { 'aria-hidden': 'true' });
      for (let cylinder = from; cylinder <= to; ++cylinder) {
        if (cylinder % 5 === 0) {
          header.append(svg('text', { x: LABEL + (cylinder - from) * CELL + CELL / 2, y: 11,
            class: 'cylinder' }, String(cylinder)));
        }
      }
      picture.append(header);
      for (let head = 0; head < 2; ++head) {
        const y = 16 + head * (CELL + 8);
        const row = svg('g', { role: 'row' });
        row.append(svg('text', { x: 0, y: y + CELL - 5, class: 'head', 'aria-hidden': 'true' },
          'head ' + head));
        for (let cylinder = from; cylinder <= to; ++cylinder) {
          const index = 2 * cylinder + head;
          const track = tracks.get(index);
          const mark = marks.get(index);
          const x = LABEL + (cylinder - from) * CELL;
          const state = trackState(track);
          const cell = svg('g', { role: 'gridcell', class: 'cell ' + state + runState(mark),
            tabindex: '-1',
            'aria-label': trackSummary(index, track, mark) });
          cell.dataset.track = String(index);
          cell.append(svg('rect', { x: x + 1, y, width: CELL - 2, height: CELL, rx: 2 }));
          const label = state === 'absent' ? '·' : state === 'problem' ? '!'
            : track.sectors.length > 99 ? '*' : String(track.sectors.length);
          cell.append(svg('text', { x: x + CELL / 2, y: y + CELL - 5, 'aria-hidden': 'true' },
            label));
          if (mark && mark.stops.length > 0) {
            cell.append(svg('text', { x: x + CELL / 2, y: y + CELL + 8, class: 'stop-mark',
              'aria-hidden': 'true' }, '×'));
          } else if (mark && mark.reads.length > 0) {
            cell.append(svg('rect', { x: x + 1, y: y + CELL + 2, width: CELL - 2, height: 4,
              class: 'read-mark', 'aria-hidden': 'true' }));
          }
          cell.addEventListener('mouseenter', () => show(index));
          cell.addEventListener('focus', () => show(index));
          cell.addEventListener('click', () => cell.focus());
          cells[index] = cell;
          row.append(cell);
        }
        picture.append(row);
      }
      grid.append(picture);
    }

    // One tab stop per map; the arrow keys move between tracks.
    const first = cells.find((cell) => cell) || null;
    if (first) first.setAttribute('tabindex', '0');
    const move = (from, to) => {
      if (!cells[to]) return;
      cells[from].setAttribute('tabindex', '-1');
      cells[to].setAttribute('tabindex', '0');
      cells[to].focus();
    };
    grid.addEventListener('keydown', (event) => {
      const index = Number(event.target.dataset && event.target.dataset.track);
      if (Number.isNaN(index)) return;
      const steps = { ArrowLeft: -2, ArrowRight: 2, ArrowUp: -1, ArrowDown: 1 };
      let to = null;
      if (event.key in steps) {
        to = index + steps[event.key];
        if ((event.key === 'ArrowUp' && index % 2 === 0) ||
            (event.key === 'ArrowDown' && index % 2 === 1)) to = null;
      } else if (event.key === 'Home') {
        to = index % 2;
      } else if (event.key === 'End') {
        to = 2 * lastCylinder + index % 2;
      }
      if (to === null) return;
      event.preventDefault();
      move(index, to);
    });

    section.append(grid, details);
    showTrack(details, image, null);
    const problems = [];
    for (const problem of image.problems) problems.push('Image: ' + problem);
    for (const track of image.tracks) {
      for (const problem of track.problems) problems.push('Track ' + track.track + ': ' + problem);
      for (const note of track.notes) problems.push('Track ' + track.track + ', note: ' + note);
    }
    if (problems.length > 0) {
      const list = el('ul', {});
      for (const text of problems) list.append(el('li', { text }));
      section.append(el('details', {}, el('summary', {
        text: 'Problems and notes in this image (' + problems.length + ')' }), list));
    }
    return section;
  }

  function showTrack(details, image, index, track, mark) {
    details.replaceChildren();
    if (index === null) {
      details.append(el('p', { class: 'quiet', text: 'Point at a track to see its sectors.' }));
      return;
    }
    details.append(el('p', { class: 'track-title', text: trackSummary(index, track, mark) + '.' }));
    if (track) {
      details.append(el('p', { text: 'Stored at offset ' + track.offset +
        ' from the start of the image.' }));
    }
    const facts = el('ul', {});
    if (track) {
      for (const problem of track.problems) facts.append(el('li', { text: 'Problem: ' + problem }));
      for (const note of track.notes) facts.append(el('li', { text: 'Note: ' + note }));
    }
    if (mark) {
      const byFile = new Map();
      for (const { file, piece } of mark.reads) {
        if (!byFile.has(file)) byFile.set(file, []);
        byFile.get(file).push('R' + piece.r);
      }
      for (const [file, sectors] of byFile) {
        facts.append(el('li', { text: file + "'s run reads " + sectors.join(', ') + '.' }));
      }
      for (const { file, piece } of mark.stops) {
        facts.append(el('li', { text: file + "'s run stops at C" + piece.c + ' H' + piece.h +
          ' R' + piece.r + ' N' + piece.n + ': ' + piece.delivered + ' of ' + piece.length +
          ' bytes.' }));
      }
    }
    if (facts.childElementCount > 0) details.append(facts);
    if (!track || track.sectors.length === 0) return;
    const table = el('table', { class: 'sectors' });
    table.append(el('caption', { text: 'Sectors of track ' + index + ', in stored order' }));
    const head = el('tr', {});
    for (const name of ['C', 'H', 'R', 'N', 'Data size', 'Density', 'Deleted', 'Status']) {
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
    details.append(el('div', { class: 'scroll' }, table));
  }

  // --- Input.

  function choose(files) {
    files = Array.from(files).sort(byName);
    readDisk(files);
  }

  function setUp() {
    $('limit').textContent = 'Files of up to 256 MiB in all.';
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
      if (current && current.files.length === 2) {
        readDisk([current.files[1], current.files[0]]);
      }
    });
    $('zip').addEventListener('click', downloadZip);

    loadModule().then(() => {
      input.disabled = false;
      setStatus('Ready: choose a disk file.');
    }, (error) => {
      setStatus('');
      showError('The page could not load its WebAssembly module (' + error.message + '). ' +
        'Serve this folder over HTTP, for example with python3 -m http.server, and open it ' +
        'from there.');
    });
  }

  setUp();
})();

// The page in headless Chromium, against the native build:
//
//   node web/test/browser_test.js WEB_BUILD NATIVE_BUILD [BENCH_DISK]
//
// Serves WEB_BUILD/page on 127.0.0.1 and gives it files as a user would: the
// sample disk, its two images as two files (in either order, named as people
// name them), a one-image disk, disks whose images are in the wrong order (in
// one file and in two), a dump cut short, a track missing, a report cut
// short, a text file and a file of 100 bytes, files over the limit; and the
// sample by its own button. Checks that the five files it offers are byte for
// byte the ones NATIVE_BUILD/ruraza writes for the same disk, and none where
// ruraza writes none; that the file it gives with the disks swapped is the
// one head, tail and cat make; that its checksums and words are those of
// NATIVE_BUILD/ruraza-inspect, the file's problems listed too; that it asks
// before it zips incomplete files; that it fits windows 1280 and 390 pixels
// wide; that it speaks Japanese to a browser that asks for it and English
// again when told to, and that it asks nothing of any other origin. And that
// it puts back as NATIVE_BUILD/ruraza-put does: an edited KUV02.BIN into one
// disk file, edits into two, refusals, its own sector patch applied to a
// dump whose other sectors differ (again: already applied; to a dump whose
// sector differs: refused), its plan in ruraza-put's words in English and in
// Japanese (each refusal's code worded, never bare), its outcome on the
// status line and at the head of the plan, brought into view, and the new
// disk files and patches byte for byte; and that a file that does not look
// like a D88 image leads with the verdict, offers no put and no download,
// and folds its track problems until asked. Leaves
// screenshots (screenshot-1280.png, screenshot-390.png and their -ja.png,
// kept in web/) and the measured figures in WEB_BUILD/browser-test/. Stops
// its server and browsers on every way out.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const [webBuild, nativeBuild, benchDisk] = process.argv.slice(2);
if (!webBuild || !nativeBuild) {
  console.error('usage: node browser_test.js WEB_BUILD NATIVE_BUILD [BENCH_DISK]');
  process.exit(2);
}
const npmModules = path.resolve(webBuild, 'npm', 'node_modules');
const puppeteer = require(path.join(npmModules, 'puppeteer-core'));
const fflate = require(path.join(npmModules, 'fflate'));

const pageDir = path.resolve(webBuild, 'page');
const artefacts = path.resolve(webBuild, 'browser-test');
const ruraza = path.resolve(nativeBuild, 'ruraza');
const inspector = path.resolve(nativeBuild, 'ruraza-inspect');
const putter = path.resolve(nativeBuild, 'ruraza-put');
const sampleDisk = path.resolve(nativeBuild, 'sample.d88');
const readme = path.resolve(__dirname, '..', '..', 'README.md');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const OUTPUTS = ['KUV01.BIN', 'KUV02.BIN', 'KUV03.BIN', 'KUV04.BIN', 'KUV05.BIN'];
const TIMEOUT_MS = 60000;

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed += 1;
    console.log('ok    ' + name);
  } catch (error) {
    failed += 1;
    console.log('FAIL  ' + name + '\n      ' + String(error.stack || error).replace(/\n/g, '\n      '));
  }
}

// --- Disk files and what the native programs make of them.

function setName(image, name) {
  image.fill(0, 0, 16);
  Buffer.from(name, 'latin1').copy(image);
}

function makeDisks(dir) {
  const sample = fs.readFileSync(sampleDisk);
  const firstSize = sample.readUInt32LE(0x1c); // the first image's disk size
  const diskA = sample.subarray(0, firstSize);
  const diskB = sample.subarray(firstSize);
  const file = (...parts) => {
    fs.mkdirSync(path.join(dir, ...parts.slice(0, -1)), { recursive: true });
    return path.join(dir, ...parts);
  };
  const disks = {
    sample: file('sample.d88'),
    a: file('A.d88'),
    b: file('B.d88'),
    // Named as people name the disks of a game: disk A's bytes, then B's.
    game: file('game', 'Game.d88'),
    game2: file('game', 'Game (Disk 2).d88'),
    letterA: file('letters', 'disk_a.d88'),
    letterB: file('letters', 'Disk_B.d88'),
    one: file('one.d88'),
    swapped: file('game-ba.d88'),
    cutShort: file('cut-short.d88'),
    gap: file('gap.d88'),
    tiny: file('tiny.d88'),
    cut: file('cut.d88'),
  };
  fs.writeFileSync(disks.sample, sample);
  for (const [name, bytes] of [['a', diskA], ['game', diskA], ['letterA', diskA], ['b', diskB],
    ['game2', diskB], ['letterB', diskB]]) {
    fs.writeFileSync(disks[name], bytes);
  }
  // Disk A alone, named in Shift-JIS: "ディスクＡ" and a byte that is no character.
  const one = Buffer.from(diskA);
  one.fill(0, 0, 16);
  Buffer.from([0x83, 0x66, 0x83, 0x42, 0x83, 0x58, 0x83, 0x4e, 0x82, 0x60, 0xa0]).copy(one);
  fs.writeFileSync(disks.one, one);
  // Both disks, named as the second and the first.
  // Disk B, 1000 bytes longer after its last track, then disk A: the images
  // differ in size, so only a cut at image 1's offset swaps them.
  const swapped = Buffer.concat([sample.subarray(0, firstSize), Buffer.alloc(1000, 0xe5),
    sample.subarray(firstSize)]);
  setName(swapped, 'GAME B');
  swapped.writeUInt32LE(firstSize + 1000, 0x1c);
  setName(swapped.subarray(firstSize + 1000), 'GAME A');
  fs.writeFileSync(disks.swapped, swapped);
  disks.swappedSplit = firstSize + 1000;
  // A dump cut short in disk B's tracks.
  fs.writeFileSync(disks.cutShort, sample.subarray(0, 500000));
  // Both disks, with track 41 of disk B gone from its track table.
  const gap = Buffer.from(sample);
  gap.writeUInt32LE(0, firstSize + 0x20 + 4 * 41);
  fs.writeFileSync(disks.gap, gap);
  fs.writeFileSync(disks.tiny, sample.subarray(0, 100));
  // One image header of disk size 0 whose track-table entries all lie
  // beyond it: 64 images at offset 0, every track with a problem to say,
  // more than the report's bound for the file lets it list.
  const cut = Buffer.alloc(688);
  for (let entry = 0; entry < 164; ++entry) cut.writeUInt32LE(0xffff0000 + entry, 0x20 + 4 * entry);
  fs.writeFileSync(disks.cut, cut);
  return disks;
}

// The file as `head -c SPLIT FILE > head; tail -c +SPLIT+1 FILE > tail; cat
// tail head` makes it: its bytes from SPLIT on, then those before.
function swappedAt(disk, split) {
  const head = childProcess.execFileSync('head', ['-c', String(split), disk]);
  const tail = childProcess.execFileSync('tail', ['-c', '+' + (split + 1), disk]);
  return Buffer.concat([tail, head]);
}

// The native ruraza-inspect's JSON report (with every track's sectors, as
// the page's).
function nativeReport(disk) {
  return JSON.parse(childProcess.spawnSync(inspector, ['--json', '--sectors', disk],
    { encoding: 'utf8', maxBuffer: 1 << 30 }).stdout);
}

function nativeFiles(disk, dir) {
  fs.mkdirSync(dir);
  childProcess.execFileSync(ruraza, [disk], { cwd: dir, stdio: 'ignore' });
  return Object.fromEntries(OUTPUTS.map((name) => [name, fs.readFileSync(path.join(dir, name))]));
}

// --- Putting back: edited files and sector patches, and what the native
// ruraza-put makes of them.

// Runs NATIVE_BUILD/ruraza-put with `args` in `cwd`, in English or (with
// `japanese`) under a Japanese locale: its standard output's lines.
function nativePut(args, cwd, japanese) {
  const env = { ...process.env, LANGUAGE: japanese ? 'ja' : 'en', LC_ALL: japanese ? 'ja_JP.UTF-8' : 'C.UTF-8' };
  const run = childProcess.spawnSync(putter, args, { cwd, env, encoding: 'utf8' });
  assert.ok(run.status === 0 || run.status === 1, 'ruraza-put ' + args.join(' ') + ': ' + run.stderr);
  return run.stdout.split('\n').filter((line) => line !== '');
}

// The folders of edited files and the dumps the put cases give the page,
// made from the sample's five files as ruraza writes them (`files`): KUV02.BIN
// with bytes 0..1 edited (image 0); the same with KUV01.BIN's bytes 0..3
// (image 1) too; KUV02.BIN edited with KUV03.BIN as it is (its bytes
// 756..757 share their sector bytes) and KUV05.BIN edited in its zero prefix,
// which no sector is behind; a dump whose sector R1 of image 0's track 0,
// which ruraza does not read, differs; and one whose first byte that the
// patch rewrites holds another value.
function makePutCases(dir, files, disks) {
  const folder = (name, edits) => {
    fs.mkdirSync(path.join(dir, name), { recursive: true });
    for (const [file, bytes] of Object.entries(edits)) fs.writeFileSync(path.join(dir, name, file), bytes);
    return path.join(dir, name);
  };
  const edited = (file, at, text) => {
    const bytes = Buffer.from(files[file]);
    Buffer.from(text, 'latin1').copy(bytes, at);
    return bytes;
  };
  const one = folder('one', { 'KUV02.BIN': edited('KUV02.BIN', 0, 'HI') });
  const sector = JSON.parse(nativePut(['--json', '--from', one, disks.sample], dir)[0]).sectors[0];
  const changedOffset = sector.data_offset + sector.changed[0].start;
  const sample = fs.readFileSync(disks.sample);
  const dump = Buffer.from(sample);
  const track0 = sample.readUInt32LE(0x20);
  dump[track0 + 16 + 5] ^= 0xff; // image 0, track 0, its first sector's data
  const differs = Buffer.from(sample);
  differs[changedOffset] ^= 0xff;
  fs.writeFileSync(path.join(dir, 'dump.d88'), dump);
  fs.writeFileSync(path.join(dir, 'differs.d88'), differs);
  return {
    one,
    two: folder('two', { 'KUV01.BIN': edited('KUV01.BIN', 0, 'ABCD'),
      'KUV02.BIN': edited('KUV02.BIN', 0, 'HI') }),
    refused: folder('refused', { 'KUV02.BIN': edited('KUV02.BIN', 0, 'HI'),
      'KUV03.BIN': files['KUV03.BIN'], 'KUV05.BIN': edited('KUV05.BIN', 0, 'Z') }),
    dump: path.join(dir, 'dump.d88'),
    differs: path.join(dir, 'differs.d88'),
  };
}

// --- The server: the page's folder, on a port of its own.

function serve(dir) {
  const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm',
  };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Driving the page.

// Collects downloads by their suggested names.
function watchDownloads(cdp, dir) {
  const names = new Map();
  const waiting = new Map();
  const done = new Map();
  cdp.on('Browser.downloadWillBegin', (event) => names.set(event.guid, event.suggestedFilename));
  cdp.on('Browser.downloadProgress', (event) => {
    if (event.state !== 'completed') return;
    const name = names.get(event.guid);
    const bytes = fs.readFileSync(path.join(dir, event.guid));
    if (waiting.has(name)) {
      waiting.get(name)(bytes);
      waiting.delete(name);
    } else {
      done.set(name, bytes);
    }
  });
  // The bytes of the next download called `name`.
  const next = (name) => {
    if (done.has(name)) {
      const bytes = done.get(name);
      done.delete(name);
      return Promise.resolve(bytes);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no download of ' + name)), TIMEOUT_MS);
      waiting.set(name, (bytes) => {
        clearTimeout(timer);
        resolve(bytes);
      });
    });
  };
  // Whether a download called `name` began.
  next.began = (name) => [...names.values()].includes(name);
  return next;
}

// Opens the page in `browser`, with `languages` as the browser's languages
// when given; records every request, what came back, and any error.
async function openPage(browser, origin, languages, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport || { width: 1000, height: 900 });
  const log = { requests: [], loaded: [], problems: [] };
  page.on('request', (request) => log.requests.push(request.url()));
  page.on('response', async (response) => {
    const body = await response.buffer().catch(() => null);
    if (body) log.loaded.push({ url: response.url(), bytes: body.length });
  });
  page.on('pageerror', (error) => log.problems.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') log.problems.push('console: ' + message.text());
  });
  if (languages) {
    await page.evaluateOnNewDocument((list) => {
      Object.defineProperty(navigator, 'languages', { get: () => list });
      Object.defineProperty(navigator, 'language', { get: () => list[0] });
    }, languages);
  }
  await page.goto(origin + '/', { waitUntil: 'networkidle0' });
  await ready(page);
  return { page, log };
}

async function ready(page) {
  await page.waitForFunction(() => !document.getElementById('files').disabled ||
    !document.getElementById('error').hidden, { timeout: TIMEOUT_MS });
  assert.equal(await page.$eval('#error', (node) => node.hidden ? null : node.textContent), null,
    'the page is ready');
}

async function choose(page, ...files) {
  await page.evaluate(() => {
    delete document.body.dataset.shownInMs;
    delete document.body.dataset.checksumsInMs;
  });
  const input = await page.$('#files');
  await input.uploadFile(...files);
  // Done once the figures are in, or an error shows.
  await page.waitForFunction(
    () => document.body.dataset.shownInMs !== undefined || !document.getElementById('error').hidden,
    { timeout: TIMEOUT_MS });
  return page.evaluate(() => ({
    shownInMs: document.body.dataset.shownInMs ? Number(document.body.dataset.shownInMs) : null,
    error: document.getElementById('error').hidden ? null : document.getElementById('error').textContent,
  }));
}

// Shows the sample by the page's button, as `choose` a file.
async function trySample(page) {
  await page.evaluate(() => {
    delete document.body.dataset.shownInMs;
    delete document.body.dataset.checksumsInMs;
  });
  await press(page, await page.$('#sample'));
  await page.waitForFunction(
    () => document.body.dataset.shownInMs !== undefined || !document.getElementById('error').hidden,
    { timeout: TIMEOUT_MS });
  return page.evaluate(() => ({
    shownInMs: document.body.dataset.shownInMs ? Number(document.body.dataset.shownInMs) : null,
    error: document.getElementById('error').hidden ? null : document.getElementById('error').textContent,
  }));
}

// A new page `width` pixels wide (390: a phone's, with its height and
// touch), showing the sample by its button.
async function sampleAt(browser, origin, languages, width) {
  const opened = await openPage(browser, origin, languages, width <= 480
    ? { width, height: 844, isMobile: true, hasTouch: true } : { width, height: 900 });
  assert.equal((await trySample(opened.page)).error, null);
  return opened;
}

// Image 1's track 7 (C3 H1), where KUV01.BIN's run starts, moved to from
// the keyboard: its sectors show below the map.
async function showTrack7(page) {
  await page.$eval('.map:nth-child(2) .cell[tabindex="0"]', (cell) => cell.focus());
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown']) {
    await page.keyboard.press(key);
  }
}

// How the page fits a narrow window: whether it moved to the results, each
// sideways scroller (wider than itself or not, and its hint shown or not),
// each checksum (its groups of digits broken over lines, and on how many
// lines it stands), and whether the page itself is wider than the window.
async function fit(page) {
  return page.evaluate(() => ({
    scrollY: window.scrollY,
    statusTop: document.getElementById('status').getBoundingClientRect().top,
    pageWider: document.documentElement.scrollWidth > window.innerWidth,
    scrollers: [...document.querySelectorAll('.scroll')].map((box) => {
      const hint = box.previousElementSibling;
      return { wider: box.scrollWidth > box.clientWidth, marked: box.classList.contains('wider'),
        hinted: Boolean(hint && hint.classList.contains('scroll-hint') && !hint.hidden) };
    }),
    sums: [...document.querySelectorAll('.sum code')].map((code) => {
      const groups = [...code.querySelectorAll('.group')];
      return { text: code.textContent,
        broken: groups.filter((group) => group.getClientRects().length !== 1).length,
        lines: new Set(groups.map((group) => Math.round(group.getBoundingClientRect().top))).size };
    }),
  }));
}

function assertFits(shape, phone) {
  assert.equal(shape.pageWider, false, 'the page is no wider than the window');
  for (const box of shape.scrollers) {
    assert.equal(box.marked, box.wider, 'a scroller is marked as wider when it is');
    assert.equal(box.hinted, box.wider, 'a scroller has its hint shown when it is wider');
  }
  assert.ok(shape.sums.length >= 2 * 8, 'the checksums of the file, images and outputs');
  for (const sum of shape.sums) {
    assert.match(sum.text, /^([0-9a-f]{8}|[0-9a-f]{40})$/);
    assert.equal(sum.broken, 0, sum.text + ' breaks inside a group');
  }
  if (phone) {
    assert.ok(shape.scrollY > 0 && Math.abs(shape.statusTop) < 2, 'moved to the results: ' +
      JSON.stringify([shape.scrollY, shape.statusTop]));
    assert.ok(shape.scrollers.filter((box) => box.wider).length >= 3,
      'the images table and both maps are wider than a phone');
    assert.ok(shape.sums.some((sum) => sum.lines > 1), 'a SHA-1 stands on two lines');
  } else {
    assert.ok(shape.scrollers.length > 0 && shape.scrollers.every((box) => !box.wider),
      'everything fits a wide window');
    assert.ok(shape.sums.every((sum) => sum.lines === 1), 'every checksum on one line');
  }
}

// The checksums the page shows, once it has computed them all.
async function pageChecksums(page) {
  await page.waitForFunction(() => document.body.dataset.checksumsInMs !== undefined,
    { timeout: TIMEOUT_MS });
  return page.evaluate(() => {
    const sums = (key) => {
      const values = [...document.querySelectorAll('[data-sums="' + key + '"] code')]
        .map((node) => node.textContent);
      return { crc32: values[0], sha1: values[1] };
    };
    const count = (prefix) => document.querySelectorAll('[data-sums^="' + prefix + '"]').length;
    return {
      checksumsInMs: Number(document.body.dataset.checksumsInMs),
      file: sums('file'),
      images: Array.from({ length: count('image-') }, (_, index) => sums('image-' + index)),
      outputs: Array.from({ length: count('output-') }, (_, index) => sums('output-' + index)),
    };
  });
}

const sumsOf = (item) => ({ crc32: item.crc32, sha1: item.sha1 });

// The state the page shows for an output of the native report.
const stateOf = (output) => (output.complete ? '✓ Complete'
  : '⚠ Incomplete: ' + output.cause.text);

// Presses a button from the keyboard, as a user without a mouse would.
async function press(page, button) {
  await button.focus();
  await page.keyboard.press('Enter');
}

async function buttonTexts(page) {
  return page.$$eval('button.download', (nodes) => nodes.map((node) => node.textContent));
}

// The five files, each by its own button.
async function downloadEach(page, nextDownload) {
  const files = {};
  for (const name of OUTPUTS) {
    const [button] = await page.$$(`xpath/.//button[normalize-space()="Download ${name}"]`);
    assert.ok(button, 'a download button for ' + name);
    const bytes = nextDownload(name);
    await press(page, button);
    files[name] = await bytes;
  }
  return files;
}

// The five files from the zip. (Chromium drops downloads from a tab that
// asks for about ten within seconds, so the later cases take the zip.)
async function downloadZip(page, nextDownload, name) {
  const bytes = nextDownload(name);
  await press(page, await page.$('#zip'));
  const files = fflate.unzipSync(new Uint8Array(await bytes));
  assert.deepEqual(Object.keys(files).sort(), OUTPUTS);
  return files;
}

function assertSameFiles(actual, expected) {
  for (const name of OUTPUTS) {
    assert.ok(actual[name], name + ' was downloaded');
    assert.ok(Buffer.compare(Buffer.from(actual[name]), expected[name]) === 0,
      name + ': the page gave ' + actual[name].length + ' bytes that differ from the native ' +
      expected[name].length);
  }
}

async function states(page) {
  return page.$$eval('.output .state', (nodes) => nodes.map((n) => n.textContent));
}

// The code of each output's cause, as the page marks its state (null where
// the output is complete).
async function causeCodes(page) {
  return page.$$eval('.output .state', (nodes) => nodes.map((n) => n.dataset.cause || null));
}

// Gives the page `files` as chosen together (a disk file and edited files
// or a patch), or through the put section's own chooser (`section` true), or
// its "Apply a patch" (`section` 'patch'), and waits until the put section
// shows what the module made of them.
async function choosePut(page, files, section) {
  await page.evaluate(() => {
    delete document.body.dataset.putShown;
    delete document.body.dataset.shownInMs;
  });
  const input = await page.$(section === 'patch' ? '#put-patch' : section ? '#put-files' : '#files');
  await input.uploadFile(...files);
  await page.waitForFunction(() => document.body.dataset.putShown !== undefined ||
    !document.getElementById('error').hidden, { timeout: TIMEOUT_MS });
  assert.equal(await page.$eval('#error', (node) => node.hidden ? null : node.textContent), null);
  return page.$eval('#put-plan', (plan) => {
    const lead = plan.querySelector('p.put-lead');
    const where = lead ? lead.getBoundingClientRect() : null;
    return {
      // In the order shown; the page's own lines (the outcome at the head,
      // the made file) aside.
      lines: [...plan.querySelectorAll('li, p:not(.made):not(.put-lead)')]
        .map((node) => node.textContent),
      codes: [...plan.querySelectorAll('li[data-code]')].map((node) => node.dataset.code),
      made: Boolean(plan.querySelector('p.made')),
      downloads: [...plan.querySelectorAll('button.put-download')].map((node) => node.textContent),
      lead: lead ? lead.textContent : null,
      leadInView: where !== null && where.top >= 0 && where.bottom <= window.innerHeight,
      status: document.getElementById('status').textContent,
      text: plan.textContent,
    };
  });
}

// The headings the page gives the refusal codes the cases meet, in English
// and in Japanese (the code itself stays in the JSON and the item's
// data-code).
const CODE_WORDS = {
  en: { no_home: 'No sector behind the edit', disagrees: 'Edits that disagree',
    sector_differs: 'The sector differs' },
  ja: { no_home: '書き戻し先のセクタなし', disagrees: '食い違う編集',
    sector_differs: '内容の違うセクタ' },
};

// ruraza-put's text report's lines as the page words them: each refusal
// ("no_home: ...") under its code's heading in `language`.
function wordedLines(lines, language) {
  return lines.map((line) => line.replace(/^([a-z0-9_]+): /, (match, name) => {
    assert.ok(CODE_WORDS[language][name], 'a heading for ' + name);
    return CODE_WORDS[language][name] + ': ';
  }));
}

// Whether `text` shows one of the refusal codes bare.
const BARE_CODE = /\b(no_home|disagrees|sector_differs|size_differs|flagged_sector|not_d88)\b/;

// The lines of ruraza-put's text report that the page shows too, in its
// order: the files, the refusals or the sectors changed, the result and the
// checksums; not the command line's own (the disk file's and the patch's
// names before them, what was written where after the last checksum).
function sharedLines(lines) {
  const start = lines.length > 1 && /\.rzp\b/.test(lines[1]) ? 2 : 1;
  const sums = lines.map((line) => /CRC32 [0-9a-f]{8}/.test(line)).lastIndexOf(true);
  return lines.slice(start, sums >= 0 ? sums + 1 : lines.length)
    .map((line) => line.replace(/^ {2}/, ''));
}

// ruraza-put's text report breaks its lines at 78 columns (an item's go on
// indented, Japanese between phrases without a space); the page's lines are
// whole. So the two are compared with every space and break taken out: the
// same words in the same order.
function assertSameLines(pageLines, reportLines) {
  const flat = (lines) => lines.join('').replace(/\s+/g, '');
  assert.equal(flat(pageLines), flat(reportLines), 'the page shows:\n' + pageLines.join('\n') +
    '\nruraza-put says:\n' + reportLines.join('\n'));
}

// Presses the put section's download of `name`; its bytes.
async function putDownload(page, nextDownload, name) {
  const [button] = await page.$$(`xpath/.//button[normalize-space()="Download ${name}"]`);
  assert.ok(button, 'a download button for ' + name);
  const bytes = nextDownload(name);
  await press(page, button);
  return Buffer.from(await bytes);
}

// The visible text's runs of three or more ASCII letters that are not one
// of the page's deliberate tokens: names of files, programs, formats (a
// sector patch's .rzp, BPS) and checksums, the image names from the disk, the
// switch back to English, and FDC (FDC ステータス in the Japanese words).
function englishWords(text) {
  const kept = new RegExp([
    '[\\w().-]+\\.d88', 'KUV0\\d\\.BIN', 'ruraza-inspect', 'ruraza', 'D88', 'CRC32', 'SHA-1',
    '\\b[0-9a-f]{40}\\b', '\\b[0-9a-f]{8}\\b', 'MiB', 'WebAssembly', '\\bzip\\b', 'SAMPLE DISK [AB]',
    '\\.rzp\\b', '\\bBPS\\b', '\\bFDC\\b',
    'English',
  ].join('|'), 'g');
  return text.replace(kept, ' ').match(/[A-Za-z]{3,}/g) || [];
}

async function main() {
  fs.mkdirSync(artefacts, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ruraza-browser-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  let server = null;
  let browser = null;
  const closeBrowser = async () => {
    if (browser) await browser.close().catch(() => {});
    browser = null;
    fs.rmSync(path.join(artefacts, 'browser.pid'), { force: true });
  };
  const stop = async () => {
    await closeBrowser();
    if (server) server.close();
    server = null;
    fs.rmSync(work, { recursive: true, force: true });
  };
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(signal, () => stop().finally(() => process.exit(1)));
  }
  const launch = async (profile, extraArgs) => {
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: path.join(work, profile),
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-dev-shm-usage', ...extraArgs],
    });
    fs.writeFileSync(path.join(artefacts, 'browser.pid'), String(browser.process().pid));
    return browser;
  };
  const noForeignRequests = (log, origin) => {
    const foreign = log.requests.filter((url) => !url.startsWith('data:') &&
      new URL(url).origin !== origin);
    assert.deepEqual(foreign, []);
    assert.deepEqual(log.problems, []);
  };

  try {
    const disks = makeDisks(work);
    const expected = {
      sample: nativeFiles(disks.sample, path.join(work, 'native-sample')),
      one: nativeFiles(disks.one, path.join(work, 'native-one')),
    };
    const native = {
      sample: nativeReport(disks.sample),
      gap: nativeReport(disks.gap),
      one: nativeReport(disks.one),
    };

    server = await serve(pageDir);
    const origin = 'http://127.0.0.1:' + server.address().port;
    await launch('profile', []);
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
    await browser.defaultBrowserContext().overridePermissions(origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const nextDownload = watchDownloads(cdp, downloads);
    const { page, log } = await openPage(browser, origin, ['en-US', 'en']);
    const pageBytes = log.loaded.reduce((sum, item) => sum + item.bytes, 0);

    const figures = [];
    await check('the sample disk: five complete files, byte for byte the native ones',
      async () => {
        assert.equal(await page.$eval('html', (node) => node.lang), 'en');
        const { shownInMs, error } = await choose(page, disks.sample);
        assert.equal(error, null);
        figures.push('sample disk shown in ' + shownInMs.toFixed(1) + ' ms (the first disk)');
        assert.deepEqual(await states(page), OUTPUTS.map(() => '✓ Complete'));
        const maps = await page.$$eval('.map svg', (nodes) => nodes.length);
        assert.ok(maps >= 2, 'a track map for each image');
        assertSameFiles(await downloadEach(page, nextDownload), expected.sample);
      });

    await check('checksums of the file, each image and each output: those of ruraza-inspect',
      async () => {
        const sums = await pageChecksums(page);
        figures.push('sample disk: checksums in ' + sums.checksumsInMs.toFixed(1) +
          ' ms from the choice');
        assert.deepEqual(sums.file, sumsOf(native.sample));
        assert.deepEqual(sums.images, native.sample.images.map(sumsOf));
        assert.deepEqual(sums.outputs, native.sample.outputs.map(sumsOf));
      });

    await check('the zip holds the same five files', async () => {
      assertSameFiles(await downloadZip(page, nextDownload, 'sample-KUV.zip'), expected.sample);
    });

    await check('moving to a track with the keyboard, or pointing at it, shows its sectors', async () => {
      // Image 1, from track 0 to track 7 (C3 H1), where KUV01.BIN's run starts.
      await showTrack7(page);
      const text = await page.$eval('.map:nth-child(2) .details', (node) => node.textContent);
      assert.match(text, /Track 7, cylinder 3 head 1: 9 sectors, read by ruraza/);
      assert.match(text, /KUV01\.BIN's run reads R6, R7, R8, R9/);
      assert.match(text, /Sectors of track 7/);
      await page.screenshot({ path: path.join(artefacts, 'screenshot.png'), fullPage: true });
      // Pointing at a track shows it too: image 0's first read on head 0,
      // track 2 (C1 H0).
      await page.hover('.map:nth-child(1) .cell.read');
      assert.match(await page.$eval('.map:nth-child(1) .details', (node) => node.textContent),
        /^Track 2, cylinder 1 head 0: 9 sectors, read by ruraza/);
    });

    await check('a checksum is copied by its button, and selected where the clipboard fails',
      async () => {
        const buttons = await page.$$('[data-sums="file"] button.copy');
        await press(page, buttons[1]);
        await page.waitForFunction(() => /Copied/.test(document.getElementById('status').textContent));
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), native.sample.sha1);
        await page.evaluate(() => {
          navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
        });
        await press(page, buttons[0]);
        await page.waitForFunction(() => window.getSelection().toString() !== '');
        assert.equal(await page.evaluate(() => window.getSelection().toString()), native.sample.crc32);
      });

    await check('disks A and B as two files: the same five files, each file with its image',
      async () => {
        const { error } = await choose(page, disks.b, disks.a); // in name order: A first
        assert.equal(error, null);
        const text = await page.$eval('#file-facts', (node) => node.textContent);
        const [image0, image1] = native.sample.images.map((image) => image.name);
        assert.ok(text.startsWith('Disk AA.d88, 380,848 bytes — image 0 "' + image0 + '"Disk ' +
          'BB.d88, 380,848 bytes — image 1 "' + image1 + '"'), text);
        assertSameFiles(await downloadZip(page, nextDownload, 'A-KUV.zip'), expected.sample);
      });

    for (const [first, second] of [[disks.game2, disks.game], [disks.letterB, disks.letterA]]) {
      const names = path.basename(second) + ' and ' + path.basename(first);
      await check(names + ' chosen the wrong way round: disk A first all the same', async () => {
        const { error } = await choose(page, first, second);
        assert.equal(error, null);
        const text = await page.$eval('#file-facts', (node) => node.textContent);
        assert.ok(text.indexOf(path.basename(second)) < text.indexOf(path.basename(first)), text);
        const zip = path.basename(second).replace(/\.d88$/, '') + '-KUV.zip';
        assertSameFiles(await downloadZip(page, nextDownload, zip), expected.sample);
      });
    }

    await check('images named "GAME B" then "GAME A": the order warning at the top, no "complete" ' +
      'alone, and the file with the disks swapped, as head, tail and cat make it', async () => {
      const { error } = await choose(page, disks.swapped);
      assert.equal(error, null);
      const first = await page.$eval('#result', (node) => node.firstElementChild.id);
      assert.equal(first, 'warnings');
      const warning = await page.$eval('#warnings [data-code="images_out_of_order"]',
        (node) => node.textContent);
      assert.match(warning, /Image 0 "GAME B" .* image 1 "GAME A" .*wrong order.*swap disks A and B/);
      assert.deepEqual(await states(page), OUTPUTS.map(() => '⚠ Complete, but from swapped disks'));
      assert.match(await page.$eval('#outputs-summary', (node) => node.textContent),
        /^All five files are complete, but from disks in the wrong order/);
      assert.ok(await page.$('#problems li[data-code="images_out_of_order"]'),
        'the Problems section lists it');

      const button = await page.$('#warnings [data-code="images_out_of_order"] #swap-download');
      assert.ok(button, 'a swap button in the warning');
      assert.equal(await button.evaluate((node) => node.textContent), 'Swap the disks and download');
      const bytes = nextDownload('game-ba-swapped.d88');
      await press(page, button);
      const given = await bytes;
      const expectedBytes = swappedAt(disks.swapped, disks.swappedSplit);
      assert.equal(given.length, fs.statSync(disks.swapped).size);
      assert.ok(Buffer.compare(given, expectedBytes) === 0, 'the swapped file differs');

      // The file it gave is in the right order.
      const fixed = path.join(work, 'game-ab.d88');
      fs.writeFileSync(fixed, given);
      assert.equal((await choose(page, fixed)).error, null);
      assert.equal(await page.$('#warnings [data-code="images_out_of_order"]'), null);
      assert.deepEqual(await states(page), OUTPUTS.map(() => '✓ Complete'));
      assert.equal(await page.$('#swap-download'), null);
    });

    await check('two files in the wrong order: the swap of the two files, no download of one',
      async () => {
        const b = path.join(work, 'order', 'B.d88');
        const a = path.join(work, 'order', 'A.d88');
        fs.mkdirSync(path.dirname(a));
        // Disk B's bytes named as the first disk, A's as the second.
        const bytes = fs.readFileSync(disks.swapped);
        fs.writeFileSync(a, bytes.subarray(0, disks.swappedSplit));
        fs.writeFileSync(b, bytes.subarray(disks.swappedSplit));
        assert.equal((await choose(page, a, b)).error, null);
        assert.ok(await page.$('#warnings [data-code="images_out_of_order"]'));
        assert.equal(await page.$('#swap-download'), null);
        assert.equal(await page.$eval('#joined', (node) => node.hidden), false);
      });

    await check('the Problems section: the file\'s problems, and one line for tracks in a row ' +
      'with the same problem', async () => {
      const report = nativeReport(disks.cutShort);
      assert.equal((await choose(page, disks.cutShort)).error, null);
      const codes = await page.$$eval('#problems > li[data-code]',
        (nodes) => nodes.map((node) => node.dataset.code));
      assert.deepEqual(codes, report.problems.map((problem) => problem.code));
      const lines = await page.$$eval('#problems ul li', (nodes) => nodes.map((n) => n.textContent));
      const beyond = report.images[1].tracks.filter((track) =>
        track.problems.some((problem) => problem.code === 'entry_beyond_file'));
      assert.ok(beyond.length > 10, 'the fixture cuts many tracks off');
      const first = beyond[0].track;
      const last = beyond[beyond.length - 1].track;
      assert.equal(last - first + 1, beyond.length, 'the tracks cut off follow one another');
      assert.ok(lines.includes('Tracks ' + first + ' to ' + last + ': ' + beyond[0].problems[0].text),
        lines.join('\n'));
      assert.equal(lines.filter((line) => /lies beyond the end of the file/.test(line)).length, 1);
      // Cut short, said at the top; the files that need the tracks cut off
      // say why as the report does.
      assert.ok(await page.$('#warnings [data-code="file_cut_short"]'), 'the cut is at the top');
      assert.deepEqual(await states(page), report.outputs.map(stateOf));
      assert.deepEqual(await causeCodes(page), report.outputs.map((output) =>
        (output.complete ? null : output.cause.code)));
      assert.equal(await page.$eval('#problems-none', (node) => node.hidden), true);
      // A disk without problems says so.
      assert.equal((await choose(page, disks.sample)).error, null);
      assert.equal(await page.$eval('#problems-none', (node) => node.hidden ? '' : node.textContent),
        'none');
    });

    await check('a one-image disk: the missing image named, incomplete files marked, the zip asked for',
      async () => {
        const { error } = await choose(page, disks.one);
        assert.equal(error, null);
        const warning = await page.$eval('#warnings', (node) => node.textContent);
        assert.match(warning, /only one disk image/);
        assert.match(warning, /KUV01\.BIN, KUV04\.BIN and KUV05\.BIN need image 1/);
        assert.match(warning, /choose both files together/);
        assert.equal((await states(page))[0], '⚠ Incomplete: image 1 is not in the file');
        assert.deepEqual(await causeCodes(page), native.one.outputs.map((output) =>
          (output.complete ? null : output.cause.code)));
        assert.equal((await causeCodes(page))[0], 'image_missing');
        assert.deepEqual(await buttonTexts(page), native.one.outputs.map((output) =>
          'Download ' + output.file + (output.complete ? '' : ' (incomplete)')));
        const names = await page.$$eval('#images td.name', (cells) => cells.map((c) => c.textContent));
        assert.deepEqual(names, native.one.images.map((image) => image.name));
        assert.equal(names[0], 'ディスクＡ\\xA0');

        // Dismissed: no zip. Accepted: the zip, with the files as the native
        // ones (after another disk in the same page: each disk starts afresh).
        const asked = [];
        page.once('dialog', (dialog) => {
          asked.push(dialog.type() + ': ' + dialog.message());
          dialog.dismiss();
        });
        await press(page, await page.$('#zip'));
        await page.waitForFunction(() => /No zip was made/.test(document.getElementById('status').textContent));
        assert.equal(asked.length, 1);
        assert.match(asked[0], /^confirm: KUV01\.BIN, KUV04\.BIN and KUV05\.BIN are not complete/);
        assert.equal(nextDownload.began('one-KUV.zip'), false);
        page.once('dialog', (dialog) => {
          asked.push(dialog.type());
          dialog.accept();
        });
        assertSameFiles(await downloadZip(page, nextDownload, 'one-KUV.zip'), expected.one);
        assert.deepEqual(asked.slice(1), ['confirm']);
      });

    await check('a track missing: the files that lack it say where their runs stop', async () => {
      const { error } = await choose(page, disks.gap);
      assert.equal(error, null);
      const cause = native.gap.outputs[3].cause;
      assert.ok(cause && /track 41/.test(cause.text), 'KUV04.BIN lacks track 41: ' +
        JSON.stringify(cause));
      assert.deepEqual(await states(page), native.gap.outputs.map(stateOf));
      assert.deepEqual(await causeCodes(page), native.gap.outputs.map((output) =>
        (output.complete ? null : output.cause.code)));
      const stops = await page.$$eval('.map:nth-child(2) .cell.stop',
        (cells) => cells.map((cell) => cell.getAttribute('aria-label')));
      assert.equal(stops.length, 1);
      assert.match(stops[0], /^Track 41, cylinder 20 head 1: absent, a run of ruraza stops here/);
      assert.deepEqual(await pageChecksums(page).then((sums) => sums.outputs),
        native.gap.outputs.map(sumsOf));
    });

    await check('a report cut short: the warning, and the maps say which tracks it lists',
      async () => {
        const { error } = await choose(page, disks.cut);
        assert.equal(error, null);
        // The page's bound for the file is the native one: 16 bytes for
        // each byte, and 1 MiB. (Its report has no checksums, so it lists
        // a few more tracks than the native one.)
        const warning = await page.$eval('#warnings [data-code="report_cut"]', (node) => node.textContent);
        const bound = 16 * fs.statSync(disks.cut).size + 1024 * 1024;
        const [, image, track] = warning.match(new RegExp('^Warning: The report lists no tracks ' +
          'from image (\\d+) track (\\d+) on: listing them would take it past ' + bound +
          ' bytes \\(16 bytes for each byte of the file and 1 MiB\\)\\.')) || [];
        assert.ok(image, warning);
        const notes = await page.$$eval('.map > p.warning', (nodes) => nodes.map((n) => n.textContent));
        assert.equal(notes[0], 'The report lists no tracks of this image from track ' + track +
          ' on: see the warning at the top.');
        assert.equal(notes.length, 64 - Number(image));
        assert.ok(nativeReport(disks.cut).problems.some((problem) => problem.code === 'report_cut'));
      });

    for (const [name, file, reason] of [
      ['a text file (the README)', readme, /media type 0x45 is none of/],
      ['a file of 100 bytes', disks.tiny, /This file holds no disk image/],
    ]) {
      await check(name + ': does not look like a D88 disk image, and no join advice', async () => {
        const { error } = await choose(page, file);
        assert.equal(error, null);
        const warnings = await page.$eval('#warnings', (node) => node.textContent);
        assert.match(warnings, new RegExp('^' + path.basename(file).replace('.', '\\.') +
          ' does not look like a D88 disk image:'));
        assert.match(warnings, reason);
        assert.doesNotMatch(warnings, /choose both files|join/);
        assert.equal(await page.$('#warnings [data-code="one_image"]'), null);
        // The status line gives the verdict too.
        assert.match(await page.$eval('#status', (node) => node.textContent), new RegExp('^Read ' +
          path.basename(file).replace('.', '\\.') + ' in \\d+ ms: it does not look like a D88 ' +
          'disk image\\.$'));
      });
    }

    await check('a file with no image: ruraza writes nothing, and the page offers no download',
      async () => {
        const report = nativeReport(disks.tiny);
        assert.deepEqual(report.outputs.map((output) => output.written), OUTPUTS.map(() => false),
          'the report says ruraza writes none of the five files');
        assert.equal((await choose(page, disks.tiny)).error, null);
        assert.deepEqual(await buttonTexts(page), []);
        assert.equal(await page.$eval('#zip', (node) => node.hidden), true);
        assert.deepEqual(await states(page),
          OUTPUTS.map(() => '✗ Not written: ruraza writes nothing for this file'));
        assert.match(await page.$eval('#outputs-summary', (node) => node.textContent),
          /^ruraza writes none of the five files for this file/);
        assert.equal(await page.$$eval('#outputs [data-sums]', (nodes) => nodes.length), 0);
        // The next disk is offered again.
        assert.equal((await choose(page, disks.sample)).error, null);
        assert.equal(await page.$eval('#zip', (node) => node.hidden), false);
      });

    await check('refused choices: an error in words, the chooser emptied, and the page goes on',
      async () => {
        const huge = path.join(work, 'huge.d88');
        fs.closeSync(fs.openSync(huge, 'w'));
        fs.truncateSync(huge, 257 * 1024 * 1024); // sparse: takes no room
        let { error } = await choose(page, huge);
        assert.match(error || '', /huge\.d88 is 257\.0 MiB .*: this page holds disk files of up to 256 MiB/);
        assert.equal(await page.$eval('#files', (input) => input.value + input.files.length), '0');
        assert.equal(await page.$eval('#result', (node) => node.hidden), true);
        ({ error } = await choose(page, disks.a, disks.b, disks.one));
        assert.match(error || '', /Choose one D88 file, or two: disk A and disk B\. 3 files were given\./);
        assert.equal(await page.$eval('#files', (input) => input.value + input.files.length), '0');
        const again = await choose(page, disks.sample);
        assert.equal(again.error, null);
        figures.push('sample disk shown again, in the same page, in ' + again.shownInMs.toFixed(1) +
          ' ms');
      });

    // Putting back: each case in a tab of its own (Chromium drops downloads
    // from a tab that asks for many within seconds).
    const putWork = path.join(work, 'put');
    fs.mkdirSync(putWork);
    const cases = makePutCases(putWork, expected.sample, disks);
    const putTab = () => openPage(browser, origin, ['en-US', 'en']);
    // ruraza-put writing the new disk file and both patches into `name`/.
    const nativeMade = (name, args) => {
      const out = path.join(putWork, name);
      fs.mkdirSync(out);
      const lines = nativePut([...args, '--patch', path.join(out, 'change.rzp'), '--bps',
        path.join(out, 'change.bps'), '-o', path.join(out, 'new.d88')], putWork);
      const read = (file) => fs.readFileSync(path.join(out, file));
      return { lines, disk: read('new.d88'), rzp: read('change.rzp'), bps: read('change.bps') };
    };
    const same = (actual, expectedBytes, what) => assert.ok(Buffer.compare(actual, expectedBytes) === 0,
      what + ': the page gave ' + actual.length + ' bytes that differ from ruraza-put\'s ' +
      expectedBytes.length);
    let pagePatch = null; // the sector patch the page made, for the applies

    await check('one disk file and an edited KUV02.BIN: the plan in ruraza-put\'s words, and the ' +
      'new disk file, the sector patch and the BPS patch byte for byte as ruraza-put makes them',
    async () => {
      const { page: tab, log } = await putTab();
      const plan = await choosePut(tab, [disks.sample, path.join(cases.one, 'KUV02.BIN')]);
      const made = nativeMade('one-native', ['--from', cases.one, disks.sample]);
      assertSameLines(plan.lines, sharedLines(made.lines));
      assert.match(plan.lines.join('\n'), /KUV02\.BIN: supplied, 2 bytes changed: 0\.\.1\nKUV03\.BIN: not supplied; 2 bytes follow the change: 756\.\.757/);
      assert.equal(plan.made, true);
      // The outcome on the status line and at the head of the plan, which
      // is brought into view: the put section lies below the five files.
      // "HI" over the sample's bytes 0..1 of KUV02.BIN changes 2 bytes.
      assert.equal(plan.status, 'Plan: 2 bytes change; the new disk file is made and verified.');
      assert.equal(plan.lead, plan.status);
      assert.equal(plan.leadInView, true, 'the plan\'s outcome is in view');
      assert.deepEqual(plan.downloads, ['Download sample-patched.d88', 'Download sample.rzp',
        'Download sample.bps']);
      same(await putDownload(tab, nextDownload, 'sample-patched.d88'), made.disk, 'the disk file');
      pagePatch = await putDownload(tab, nextDownload, 'sample.rzp');
      same(pagePatch, made.rzp, 'the sector patch');
      same(await putDownload(tab, nextDownload, 'sample.bps'), made.bps, 'the BPS patch');
      // Removed again, the edited file leaves nothing to plan.
      await press(tab, await tab.$('#put-chosen button'));
      assert.equal(await tab.$eval('#put-plan', (node) => node.childElementCount), 0);
      noForeignRequests(log, origin);
      await tab.close();
    });

    await check('two disk files, then edited files changing both through the put section\'s ' +
      'chooser: each disk file back at its own size, as ruraza-put makes them joined', async () => {
      const { page: tab, log } = await putTab();
      assert.equal((await choose(tab, disks.a, disks.b)).error, null);
      const plan = await choosePut(tab, [path.join(cases.two, 'KUV01.BIN'),
        path.join(cases.two, 'KUV02.BIN')], true);
      const made = nativeMade('two-native', ['--from', cases.two, disks.sample]); // A then B
      assertSameLines(plan.lines, sharedLines(made.lines));
      assert.deepEqual(plan.downloads, ['Download A-patched.d88', 'Download B-patched.d88',
        'Download A.rzp', 'Download A.bps']);
      const split = fs.statSync(disks.a).size;
      const [a, b] = [await putDownload(tab, nextDownload, 'A-patched.d88'),
        await putDownload(tab, nextDownload, 'B-patched.d88')];
      same(a, made.disk.subarray(0, split), 'disk A');
      same(b, made.disk.subarray(split), 'disk B');
      assert.ok(!a.equals(fs.readFileSync(disks.a)) && !b.equals(fs.readFileSync(disks.b)),
        'the edits change both disks');
      same(await putDownload(tab, nextDownload, 'A.rzp'), made.rzp, 'the sector patch');
      same(await putDownload(tab, nextDownload, 'A.bps'), made.bps, 'the BPS patch');
      noForeignRequests(log, origin);
      await tab.close();
    });

    await check('edits refused: bytes with no sector behind them and places that disagree, named ' +
      'as ruraza-put names them, and nothing offered', async () => {
      const { page: tab, log } = await putTab();
      const plan = await choosePut(tab, [disks.sample, ...['KUV02.BIN', 'KUV03.BIN', 'KUV05.BIN']
        .map((name) => path.join(cases.refused, name))]);
      const lines = nativePut(['--from', cases.refused, '-o', path.join(putWork, 'refused.d88'),
        disks.sample], putWork);
      assertSameLines(plan.lines, wordedLines(sharedLines(lines), 'en'));
      assert.deepEqual([...plan.codes].sort(), ['disagrees', 'no_home']);
      assert.match(plan.lines.join('\n'), /No sector behind the edit: KUV05\.BIN byte 0 is edited, but no sector is behind it/);
      assert.doesNotMatch(plan.text + plan.status, BARE_CODE);
      assert.deepEqual(plan.downloads, []);
      // The status line: refused, the first refusal's heading and the count
      // of the others.
      const first = CODE_WORDS.en[plan.codes[0]];
      assert.equal(plan.status, 'Refused: ' + first + ', and 1 other reason. Nothing is written.');
      assert.equal(plan.lead, plan.status);
      assert.equal(plan.leadInView, true, 'the refusal is in view');
      noForeignRequests(log, origin);
      await tab.close();
    });

    await check('a file that does not look like a D88 image, chosen with an edited file: the ' +
      'verdict leads, no put and no download offered, its track problems folded under their ' +
      'count and shown on request', async () => {
      const report = nativeReport(readme);
      assert.equal(report.looks_like_d88, false);
      const trackProblems = report.images.reduce((sum, image) => sum +
        image.tracks.reduce((count, track) => count + track.problems.length, 0), 0);
      assert.ok(trackProblems > 100, 'the README reads as tracks of noise: ' + trackProblems);
      const { page: tab, log } = await putTab();
      const plan = await choosePut(tab, [readme, path.join(cases.one, 'KUV02.BIN')]);
      assert.equal(plan.status, 'README.md does not look like a D88 disk image: the page puts ' +
        'nothing back into it.');
      assert.equal(plan.lead, null);
      assert.deepEqual(await tab.$eval('#result', (result) => ({
        first: result.firstElementChild.id,
        verdictFirst: document.getElementById('warnings').firstElementChild.classList
          .contains('verdict'),
        putHidden: document.getElementById('put').hidden,
        // The buttons shown that offer a file.
        downloads: [...result.querySelectorAll('button')].filter((node) =>
          node.getClientRects().length > 0 && /download/i.test(node.textContent))
          .map((node) => node.textContent),
      })), { first: 'warnings', verdictFirst: true, putHidden: true, downloads: [] });
      assert.equal(await tab.$eval('#zip', (node) => node.hidden), true);
      assert.equal(await tab.$$eval('button.download, button.put-download, #swap-download',
        (nodes) => nodes.length), 0);
      // The tracks' lines folded: none of them shown until asked for.
      const folded = () => tab.$eval('#problems', (list) => {
        const details = list.querySelector('details');
        const lines = [...list.querySelectorAll('li')].filter((item) =>
          /^Tracks? \d/.test(item.textContent));
        return {
          summary: details ? details.querySelector('summary').textContent : null,
          outside: lines.filter((item) => !item.closest('details')).length,
          inside: lines.filter((item) => item.closest('details')).length,
          shown: lines.filter((item) => item.checkVisibility()).length,
        };
      });
      const before = await folded();
      assert.equal(before.summary, trackProblems + ' track problems, shown on request');
      assert.equal(before.outside, 0);
      assert.ok(before.inside > 0, 'the tracks\' lines are in the fold');
      assert.equal(before.shown, 0);
      await tab.click('#problems details summary');
      assert.equal((await folded()).shown, before.inside);
      noForeignRequests(log, origin);
      await tab.close();
    });

    await check('the page\'s sector patch applied in the page to a dump whose other sectors ' +
      'differ: the patched dump as ruraza-put --apply makes it; applied again, already applied; ' +
      'on a dump whose sector differs, refused with the sector named', async () => {
      assert.ok(pagePatch, 'the page made a sector patch');
      const patch = path.join(putWork, 'sample.rzp');
      fs.writeFileSync(patch, pagePatch);
      assert.ok(!fs.readFileSync(cases.dump).equals(fs.readFileSync(disks.sample)));
      const { page: tab, log } = await putTab();
      const plan = await choosePut(tab, [cases.dump, patch]);
      const made = nativeMade('apply-native', ['--apply', patch, cases.dump]);
      assertSameLines(plan.lines, sharedLines(made.lines));
      assert.match(plan.status, /^Plan: \d+ bytes? changes?; the new disk file is made and verified\.$/);
      assert.deepEqual(plan.downloads, ['Download dump-patched.d88', 'Download dump.rzp',
        'Download dump.bps']);
      const patched = await putDownload(tab, nextDownload, 'dump-patched.d88');
      same(patched, made.disk, 'the patched dump');
      same(await putDownload(tab, nextDownload, 'dump.bps'), made.bps, 'its BPS patch');
      const again = path.join(putWork, 'dump-patched.d88');
      fs.writeFileSync(again, patched);
      // These through "Apply a patch", after the dump is shown: a patch
      // whatever its file's name.
      const renamed = path.join(putWork, 'sample-patch.json');
      fs.writeFileSync(renamed, pagePatch);
      for (const [dump, pattern] of [[again, /^Already applied: every sector/],
        [cases.differs, /^The sector differs: image 0 track 1 C0 H1 R6 N2, place \d+ in its track: bytes? [\d.]+ holds? neither/]]) {
        assert.equal((await choose(tab, dump)).error, null);
        assert.equal(await tab.$eval('#put-patch-button', (node) => node.textContent),
          'Apply a patch');
        const shown = await choosePut(tab, [renamed], 'patch');
        const lines = nativePut(['--apply', patch, '-o', path.join(putWork, 'unwritten.d88'), dump],
          putWork);
        assertSameLines(shown.lines, wordedLines(sharedLines(lines), 'en'));
        assert.ok(shown.lines.some((line) => pattern.test(line)), shown.lines.join('\n'));
        assert.deepEqual(shown.downloads, []);
        assert.doesNotMatch(shown.text + shown.status, BARE_CODE);
        assert.equal(shown.status, dump === again ? 'Already applied: every sector the patch ' +
          'names holds its new data. Nothing is written.'
          : 'Refused: The sector differs. Nothing is written.');
      }
      noForeignRequests(log, origin);
      await tab.close();
    });

    if (benchDisk) {
      await check('the 64-image benchmark file is shown', async () => {
        const { shownInMs, error } = await choose(page, path.resolve(benchDisk));
        assert.equal(error, null);
        figures.push('64-image benchmark file shown in ' + shownInMs.toFixed(1) + ' ms');
        const sums = await pageChecksums(page);
        figures.push('64-image benchmark file: checksums in ' + sums.checksumsInMs.toFixed(1) +
          ' ms from the choice');
      });
    }

    await check('nothing asked of any other origin, no errors on the page', async () => {
      noForeignRequests(log, origin);
    });

    await check('the page loads at most 560 KB', async () => {
      figures.push('the page loads ' + pageBytes + ' bytes: ' +
        log.loaded.map((item) => path.basename(new URL(item.url).pathname) + ' ' + item.bytes).join(', '));
      assert.ok(pageBytes > 0 && pageBytes <= 560000, pageBytes + ' bytes');
    });
    await check('"Try the sample disk": the sample in the page\'s files, shown as if chosen',
      async () => {
        assert.ok(fs.statSync(path.join(pageDir, 'sample.d88')).size < 1000000, 'under 1 MB');
        const { shownInMs, error } = await trySample(page);
        assert.equal(error, null);
        figures.push('sample disk shown by its button in ' + shownInMs.toFixed(1) +
          ' ms (after it is fetched)');
        assert.equal(await page.$eval('#file-facts dd', (node) => node.textContent), 'sample.d88');
        assert.deepEqual(await states(page), OUTPUTS.map(() => '✓ Complete'));
        assert.deepEqual((await pageChecksums(page)).file, sumsOf(native.sample));
        assertSameFiles(await downloadZip(page, nextDownload, 'sample-KUV.zip'), expected.sample);
      });

    for (const width of [1280, 390]) {
      const where = width === 390 ? 'on a phone, 390 pixels wide: the page moves to the results, '
        : '1280 pixels wide: ';
      await check(where + 'tables wider than the window say so, checksums break only between ' +
        'groups of digits', async () => {
        const opened = await sampleAt(browser, origin, ['en-US', 'en'], width);
        await pageChecksums(opened.page);
        assertFits(await fit(opened.page), width === 390);
        const name = 'screenshot-' + width + '.png';
        if (width === 390) {
          await opened.page.screenshot({ path: path.join(artefacts, name) });
        } else {
          await showTrack7(opened.page);
          await opened.page.screenshot({ path: path.join(artefacts, name), fullPage: true });
        }
        noForeignRequests(opened.log, origin);
        await opened.page.close();
      });
    }
    await closeBrowser();

    // A browser that asks for Japanese first.
    await launch('profile-ja', ['--lang=ja', '--accept-lang=ja,en-US']);
    const japanese = await openPage(browser, origin, ['ja', 'en-US', 'en']);
    const jaPage = japanese.page;

    await check('in Japanese: the page, the report and the files, and no English sentence',
      async () => {
        assert.equal(await jaPage.$eval('html', (node) => node.lang), 'ja');
        assert.equal(await jaPage.$eval('#choose-title', (node) => node.textContent), 'ディスクファイルを選ぶ');
        const seen = [];
        for (const disk of [disks.one, disks.gap, disks.sample]) {
          const { error } = await choose(jaPage, disk);
          assert.equal(error, null);
          await pageChecksums(jaPage);
          await jaPage.$eval('.map .cell[tabindex="0"]', (cell) => cell.focus());
          await jaPage.keyboard.press('ArrowDown');
          seen.push(await jaPage.evaluate(() => document.body.innerText));
        }
        assert.match(seen[0], /このファイルにはディスクイメージが 1 つしかありません/);
        assert.match(seen[1], /不完全: /);
        assert.match(seen[2], /5 つのファイルはすべて完全です。/);
        assert.match(seen[2], /トラック 1 \(シリンダ 0 ヘッド 1\): 9 セクタ、ruraza が読む/);
        for (const text of seen) assert.deepEqual(englishWords(text), [], text);
        assert.deepEqual(await states(jaPage), OUTPUTS.map(() => '✓ 完全'));
        await jaPage.screenshot({ path: path.join(artefacts, 'screenshot-ja.png'), fullPage: true });
      });

    await check('in Japanese: a refused choice is an error in Japanese', async () => {
      const { error } = await choose(jaPage, disks.a, disks.b, disks.one);
      assert.match(error || '', /選ばれたファイルは 3 個です。/);
      assert.deepEqual(englishWords(error), []);
    });

    await check('in Japanese: putting back, the plan and a refusal in ruraza-put\'s Japanese ' +
      'words, and in English again when switched', async () => {
      const planJa = await choosePut(jaPage, [disks.sample, path.join(cases.one, 'KUV02.BIN')]);
      const linesJa = nativePut(['--from', cases.one, '-o', path.join(putWork, 'ja-one.d88'),
        disks.sample], putWork, true);
      assert.match(planJa.lines[1], /^KUV02\.BIN: /);
      if (/^Disk file/.test(linesJa[0])) {
        console.log('      (no Japanese locale here: the plan is not compared with ruraza-put\'s)');
      } else {
        assertSameLines(planJa.lines, sharedLines(linesJa));
      }
      assert.match(planJa.lines.join('\n'), /KUV02\.BIN: 2 バイト変更 \(0\.\.1 バイト目\)/);
      const refusedJa = await choosePut(jaPage, [disks.sample, ...['KUV02.BIN', 'KUV03.BIN',
        'KUV05.BIN'].map((name) => path.join(cases.refused, name))]);
      const refusedLines = nativePut(['--from', cases.refused, '-o', path.join(putWork, 'ja.d88'),
        disks.sample], putWork, true);
      if (!/^Disk file/.test(refusedLines[0])) {
        assertSameLines(refusedJa.lines, wordedLines(sharedLines(refusedLines), 'ja'));
      }
      // The codes worded in Japanese, on the status line too.
      assert.equal(refusedJa.status, '拒否しました (' + CODE_WORDS.ja[refusedJa.codes[0]] +
        ' ほか 1 件)。何も書き込みません。');
      const words = await jaPage.$eval('#put', (node) => node.textContent);
      assert.doesNotMatch(words + refusedJa.status, BARE_CODE);
      assert.deepEqual(englishWords(words + refusedJa.status), []);
      await press(jaPage, await jaPage.$('button[data-language="en"]'));
      const english = await jaPage.$$eval('#put-plan li, #put-plan p:not(.put-lead)',
        (nodes) => nodes.map((node) => node.textContent));
      assertSameLines(english, wordedLines(sharedLines(nativePut(['--from', cases.refused, '-o',
        path.join(putWork, 'en.d88'), disks.sample], putWork)), 'en'));
      // The status line says the outcome again in the language switched to.
      assert.match(await jaPage.$eval('#status', (node) => node.textContent),
        /^Refused: (No sector behind the edit|Edits that disagree), and 1 other reason\./);
      await press(jaPage, await jaPage.$('button[data-language="ja"]'));
    });

    await check('switched to English, the page and its report are English, and stay so on reload',
      async () => {
        await choose(jaPage, disks.gap);
        await press(jaPage, await jaPage.$('button[data-language="en"]'));
        assert.equal(await jaPage.$eval('html', (node) => node.lang), 'en');
        assert.equal(await jaPage.$eval('button[data-language="en"]',
          (node) => node.getAttribute('aria-pressed')), 'true');
        assert.equal(await jaPage.$eval('#choose-title', (node) => node.textContent), 'Choose the disk file');
        assert.deepEqual(await states(jaPage), native.gap.outputs.map(stateOf));
        await jaPage.reload({ waitUntil: 'networkidle0' });
        await ready(jaPage);
        assert.equal(await jaPage.$eval('html', (node) => node.lang), 'en');
        assert.equal(await jaPage.$eval('#status', (node) => node.textContent), 'Ready: choose a disk file.');
        await press(jaPage, await jaPage.$('button[data-language="ja"]'));
        assert.equal(await jaPage.$eval('html', (node) => node.lang), 'ja');
      });

    for (const width of [1280, 390]) {
      await check('in Japanese, ' + width + ' pixels wide: the sample by its button, fitted as in ' +
        'English, and no English sentence', async () => {
        const opened = await sampleAt(browser, origin, ['ja', 'en-US', 'en'], width);
        await pageChecksums(opened.page);
        assertFits(await fit(opened.page), width === 390);
        await showTrack7(opened.page);
        if (width === 390) await opened.page.evaluate(() => document.getElementById('status').scrollIntoView());
        assert.deepEqual(englishWords(await opened.page.evaluate(() => document.body.innerText)), []);
        await opened.page.screenshot({ path: path.join(artefacts, 'screenshot-' + width + '-ja.png'),
          fullPage: width !== 390 });
        noForeignRequests(opened.log, origin);
        await opened.page.close();
      });
    }

    await check('in Japanese too, nothing asked of any other origin, no errors', async () => {
      noForeignRequests(japanese.log, origin);
    });

    fs.writeFileSync(path.join(artefacts, 'figures.txt'), figures.join('\n') + '\n');
    for (const line of figures) console.log('      ' + line);
  } finally {
    await stop();
  }
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

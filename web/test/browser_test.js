// The page in headless Chromium, against the native build:
//
//   node web/test/browser_test.js WEB_BUILD NATIVE_BUILD [BENCH_DISK]
//
// Serves WEB_BUILD/page on 127.0.0.1, gives it disk files as a user would
// (the sample disk, its two images as two files, a one-image disk, a file of
// 100 bytes) and checks that the five files it offers are byte for byte the
// ones NATIVE_BUILD/ruraza writes for the same disk, that it warns and errs
// in words, and that it asks nothing of any other origin. Leaves a
// screenshot and the measured figures in WEB_BUILD/browser-test/. Stops its
// server and browser on every way out.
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
const sampleDisk = path.resolve(nativeBuild, 'sample.d88');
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

// --- Disk files and what the native ruraza writes for them.

function makeDisks(dir) {
  const sample = fs.readFileSync(sampleDisk);
  const firstSize = sample.readUInt32LE(0x1c); // the first image's disk size
  const disks = {
    sample: path.join(dir, 'sample.d88'),
    a: path.join(dir, 'A.d88'),
    b: path.join(dir, 'B.d88'),
    one: path.join(dir, 'one.d88'),
    gap: path.join(dir, 'gap.d88'),
    tiny: path.join(dir, 'tiny.d88'),
  };
  fs.writeFileSync(disks.sample, sample);
  fs.writeFileSync(disks.a, sample.subarray(0, firstSize));
  fs.writeFileSync(disks.b, sample.subarray(firstSize));
  // Disk A alone, named in Shift-JIS: "ディスクＡ" and a byte that is no character.
  const one = Buffer.from(sample.subarray(0, firstSize));
  one.fill(0, 0, 16);
  Buffer.from([0x83, 0x66, 0x83, 0x42, 0x83, 0x58, 0x83, 0x4e, 0x82, 0x60, 0xa0]).copy(one);
  fs.writeFileSync(disks.one, one);
  // Both disks, with track 41 of disk B gone from its track table.
  const gap = Buffer.from(sample);
  gap.writeUInt32LE(0, firstSize + 0x20 + 4 * 41);
  fs.writeFileSync(disks.gap, gap);
  fs.writeFileSync(disks.tiny, sample.subarray(0, 100));
  return disks;
}

// The native ruraza-inspect's JSON report.
function nativeReport(disk) {
  return JSON.parse(childProcess.spawnSync(inspector, ['--json', disk], { encoding: 'utf8' }).stdout);
}

function nativeFiles(disk, dir) {
  fs.mkdirSync(dir);
  childProcess.execFileSync(ruraza, [disk], { cwd: dir, stdio: 'ignore' });
  return Object.fromEntries(OUTPUTS.map((name) => [name, fs.readFileSync(path.join(dir, name))]));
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
  return (name) => {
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
}

async function choose(page, ...files) {
  await page.evaluate(() => delete document.body.dataset.shownInMs);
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

// Presses a button from the keyboard, as a user without a mouse would.
async function press(page, button) {
  await button.focus();
  await page.keyboard.press('Enter');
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

async function main() {
  fs.mkdirSync(artefacts, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ruraza-browser-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  let server = null;
  let browser = null;
  const stop = async () => {
    if (browser) await browser.close().catch(() => {});
    browser = null;
    if (server) server.close();
    server = null;
    fs.rmSync(path.join(artefacts, 'browser.pid'), { force: true });
    fs.rmSync(work, { recursive: true, force: true });
  };
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(signal, () => stop().finally(() => process.exit(1)));
  }

  try {
    const disks = makeDisks(work);
    const expected = {
      sample: nativeFiles(disks.sample, path.join(work, 'native-sample')),
      one: nativeFiles(disks.one, path.join(work, 'native-one')),
    };

    server = await serve(pageDir);
    const origin = 'http://127.0.0.1:' + server.address().port;
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: path.join(work, 'profile'),
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-dev-shm-usage'],
    });
    fs.writeFileSync(path.join(artefacts, 'browser.pid'), String(browser.process().pid));
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
    const nextDownload = watchDownloads(cdp, downloads);

    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 900 });
    const requests = [];
    const loaded = [];
    const problems = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('response', async (response) => {
      const body = await response.buffer().catch(() => null);
      if (body) loaded.push({ url: response.url(), bytes: body.length });
    });
    page.on('pageerror', (error) => problems.push('page error: ' + error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push('console: ' + message.text());
    });
    await page.goto(origin + '/', { waitUntil: 'networkidle0' });
    await page.waitForFunction(() => !document.getElementById('files').disabled ||
      !document.getElementById('error').hidden, { timeout: TIMEOUT_MS });
    assert.equal(await page.$eval('#error', (node) => node.hidden ? null : node.textContent), null,
      'the page is ready');
    const pageBytes = loaded.reduce((sum, item) => sum + item.bytes, 0);

    const figures = [];
    await check('the sample disk: five complete files, byte for byte the native ones',
      async () => {
        const { shownInMs, error } = await choose(page, disks.sample);
        assert.equal(error, null);
        figures.push('sample disk shown in ' + shownInMs.toFixed(1) + ' ms (the first disk)');
        const states = await page.$$eval('.output .state', (nodes) => nodes.map((n) => n.textContent));
        assert.deepEqual(states, OUTPUTS.map(() => '✓ Complete'));
        const maps = await page.$$eval('.map svg', (nodes) => nodes.length);
        assert.ok(maps >= 2, 'a track map for each image');
        assertSameFiles(await downloadEach(page, nextDownload), expected.sample);
      });

    await check('the zip holds the same five files', async () => {
      assertSameFiles(await downloadZip(page, nextDownload, 'sample-KUV.zip'), expected.sample);
    });

    await check('moving to a track with the keyboard shows its sectors', async () => {
      // Image 1, from track 0 to track 7 (C3 H1), where KUV01.BIN's run starts.
      await page.$eval('.map:nth-child(2) .cell[tabindex="0"]', (cell) => cell.focus());
      for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown']) {
        await page.keyboard.press(key);
      }
      const text = await page.$eval('.map:nth-child(2) .details', (node) => node.textContent);
      assert.match(text, /Track 7, cylinder 3 head 1: 9 sectors, read by ruraza/);
      assert.match(text, /KUV01\.BIN's run reads R6, R7, R8, R9/);
      assert.match(text, /Sectors of track 7/);
      await page.screenshot({ path: path.join(artefacts, 'screenshot.png'), fullPage: true });
    });

    await check('disks A and B as two files: the same five files', async () => {
      const { error } = await choose(page, disks.b, disks.a); // in name order: A first
      assert.equal(error, null);
      const text = await page.$eval('#file-facts', (node) => node.textContent);
      assert.match(text, /Disk AA\.d88.*Disk BB\.d88/);
      assertSameFiles(await downloadZip(page, nextDownload, 'A-KUV.zip'), expected.sample);
    });

    await check('a one-image disk: the missing image named, the files as the native ones',
      async () => {
        const { error } = await choose(page, disks.one);
        assert.equal(error, null);
        const warning = await page.$eval('#warnings', (node) => node.textContent);
        assert.match(warning, /only one disk image/);
        assert.match(warning, /image 1 is missing/);
        assert.match(warning, /KUV01\.BIN, KUV04\.BIN and KUV05\.BIN/);
        const states = await page.$$eval('.output .state', (nodes) => nodes.map((n) => n.textContent));
        assert.equal(states[0], '⚠ Incomplete: image 1 is not in the file');
        // After another disk in the same page: each disk starts afresh, as a
        // native run does.
        assertSameFiles(await downloadZip(page, nextDownload, 'one-KUV.zip'), expected.one);
        const names = await page.$$eval('#images td.name', (cells) => cells.map((c) => c.textContent));
        assert.deepEqual(names, nativeReport(disks.one).images.map((image) => image.name));
        assert.equal(names[0], 'ディスクＡ\\xA0');
      });

    await check('a track missing: the files that lack it say where their runs stop', async () => {
      const { error } = await choose(page, disks.gap);
      assert.equal(error, null);
      const states = await page.$$eval('.output .state', (nodes) => nodes.map((n) => n.textContent));
      const causes = nativeReport(disks.gap).outputs.map((output) => output.cause);
      assert.ok(causes[3] && /track 41/.test(causes[3]), 'KUV04.BIN lacks track 41: ' + causes[3]);
      assert.deepEqual(states,
        causes.map((cause) => (cause === null ? '✓ Complete' : '⚠ Incomplete: ' + cause)));
      const stops = await page.$$eval('.map:nth-child(2) .cell.stop',
        (cells) => cells.map((cell) => cell.getAttribute('aria-label')));
      assert.equal(stops.length, 1);
      assert.match(stops[0], /^Track 41, cylinder 20 head 1: absent, a run of ruraza stops here/);
    });

    await check('a file of 100 bytes: an error in words, and the page goes on', async () => {
      const { error } = await choose(page, disks.tiny);
      assert.match(error || '', /tiny\.d88 is not a D88 disk file: at 100 bytes it is too short/);
      assert.equal(await page.$eval('#result', (node) => node.hidden), true);
      const again = await choose(page, disks.sample);
      assert.equal(again.error, null);
      figures.push('sample disk shown again, in the same page, in ' + again.shownInMs.toFixed(1) +
        ' ms');
    });

    await check('a file over the limit: an error that says the limit', async () => {
      const huge = path.join(work, 'huge.d88');
      fs.closeSync(fs.openSync(huge, 'w'));
      fs.truncateSync(huge, 257 * 1024 * 1024); // sparse: takes no room
      const { error } = await choose(page, huge);
      assert.match(error || '', /huge\.d88 is 257\.0 MiB .*: this page holds disk files of up to 256 MiB/);
    });

    if (benchDisk) {
      await check('the 64-image benchmark file is shown', async () => {
        const { shownInMs, error } = await choose(page, path.resolve(benchDisk));
        assert.equal(error, null);
        figures.push('64-image benchmark file shown in ' + shownInMs.toFixed(1) + ' ms');
      });
    }

    await check('nothing asked of any other origin, no errors on the page', async () => {
      const foreign = requests.filter((url) => !url.startsWith('data:') &&
        new URL(url).origin !== origin);
      assert.deepEqual(foreign, []);
      assert.deepEqual(problems, []);
    });

    await check('the page loads less than 1 MB', async () => {
      figures.push('the page loads ' + pageBytes + ' bytes: ' +
        loaded.map((item) => path.basename(new URL(item.url).pathname) + ' ' + item.bytes).join(', '));
      assert.ok(pageBytes > 0 && pageBytes < 1000000, pageBytes + ' bytes');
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

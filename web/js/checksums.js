// Checksums of bytes, lower-case hex as ruraza-inspect gives them: SHA-1 by
// the browser's Web Crypto, CRC32 by crc32.js; computed after the report is
// drawn, and filled into their slots as they come.

import { el, pause } from './dom.js';
import { isWritten } from './report_data.js';
import { state, Stale } from './state.js';
import { setStatus } from './status.js';
import { tr } from './words.js';

const CRC_CHUNK = 4 * 1024 * 1024;

export async function crc32Of(view, length, run) {
  let crc = 0;
  for (let at = 0; at < length || at === 0; at += CRC_CHUNK) {
    if (run !== state.runCount) throw new Stale();
    crc = CRC32.buf(view().subarray(at, Math.min(length, at + CRC_CHUNK)), crc);
    if (at + CRC_CHUNK >= length) break;
    await pause();
  }
  return (crc >>> 0).toString(16).padStart(8, '0');
}

// Web Crypto copies the bytes when called: the view may move after.
export async function sha1Of(bytes) {
  if (!window.crypto || !crypto.subtle) return null; // only served over HTTPS or locally
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-1', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Of bytes [from, to) of the disk in the module's memory.
export async function diskSums(from, to, run) {
  const view = () => state.module.HEAPU8.subarray(state.disk.pointer + from, state.disk.pointer + to);
  const crc32 = await crc32Of(view, to - from, run);
  if (run !== state.runCount) throw new Stale();
  const sha1 = await sha1Of(view());
  return { crc32, sha1 };
}

export async function computeSums(run, started) {
  try {
    const sums = state.shown.sums;
    for (let index = 0; index < state.shown.outputs.length; ++index) {
      if (!isWritten(state.shown.report.outputs[index])) continue;
      const bytes = state.shown.outputs[index];
      sums.outputs[index] = { crc32: await crc32Of(() => bytes, bytes.length, run),
        sha1: await sha1Of(bytes) };
      fillSums('output-' + index);
    }
    sums.file = await diskSums(0, state.disk.size, run);
    fillSums('file');
    const report = state.shown.report;
    for (const image of report.images) {
      sums.images[image.index] = await diskSums(image.span.start, image.span.end, run);
      fillSums('image-' + image.index);
    }
    if (run !== state.runCount) return;
    document.body.dataset.checksumsInMs = (performance.now() - started).toFixed(1);
  } catch (error) {
    if (error instanceof Stale || run !== state.runCount) return;
    state.shown.sums.failed = error.message;
    for (const slot of document.querySelectorAll('[data-sums]')) drawSums(slot);
  }
}

// Where the checksums of `key` ("file", "image-N", "output-N") stand,
// filled in when they are known; `of` names what they are of.
export function sumsSlot(key, of) {
  const slot = el('div', { class: 'sums' });
  slot.dataset.sums = key;
  slot.dataset.of = of;
  drawSums(slot);
  return slot;
}

export function sumsOf(key) {
  if (!state.shown) return null;
  const [kind, index] = key.split('-');
  if (kind === 'file') return state.shown.sums.file;
  return (kind === 'image' ? state.shown.sums.images : state.shown.sums.outputs)[Number(index)] || null;
}

export function drawSums(slot) {
  const sums = sumsOf(slot.dataset.sums);
  slot.replaceChildren();
  for (const [name, field] of [['CRC32', 'crc32'], ['SHA-1', 'sha1']]) {
    const line = el('div', { class: 'sum' }, el('span', { class: 'sum-name', text: name + ' ' }));
    if (!sums && state.shown && state.shown.sums.failed) {
      line.append(el('span', { class: 'quiet', text: tr('not computed: %1$s', state.shown.sums.failed) }));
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
export function hexGroups(text) {
  const node = el('code', {});
  for (let at = 0; at < text.length; at += 8) {
    if (at > 0) node.append(el('wbr'));
    node.append(el('span', { class: 'group', text: text.slice(at, at + 8) }));
  }
  return node;
}

export function fillSums(key) {
  for (const slot of document.querySelectorAll('[data-sums="' + key + '"]')) drawSums(slot);
}

export async function copyText(text, node, what) {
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

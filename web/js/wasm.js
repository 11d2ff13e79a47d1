// The WebAssembly module (ruraza's and ruraza-inspect's own code): one
// instance for every disk. Its memory holds the disk file's bytes while the
// disk is shown; its calls give the report, the five files and the catalog.

import { bytesText } from './dom.js';
import { state, Stale, UserError } from './state.js';
import { tr } from './words.js';

// The module stops listing tracks before its report grows past this (or
// past its own bound for the file, if less): only a crafted file comes near.
const MAX_REPORT_BYTES = 128 * 1024 * 1024;
const READ_CHUNK = 64 * 1024 * 1024;

export const decoder = new TextDecoder();
export const encoder = new TextEncoder();

// Calls `body` with a zero-ended copy of `text` in the module's memory.
export function withCString(text, body) {
  const bytes = encoder.encode(text);
  const pointer = state.module._malloc(bytes.length + 1);
  if (!pointer) throw new Error(tr('the page has not enough memory'));
  try {
    state.module.HEAPU8.set(bytes, pointer);
    state.module.HEAPU8[pointer + bytes.length] = 0;
    return body(pointer);
  } finally {
    state.module._free(pointer);
  }
}

export function catalogFor(code) {
  const text = withCString(code, (name) => {
    const pointer = state.module._RurazaCatalog(name) >>> 0;
    const heap = state.module.HEAPU8;
    return decoder.decode(heap.subarray(pointer, heap.indexOf(0, pointer)));
  });
  return JSON.parse(text);
}

// Puts the bytes of `files`, one after the other (disk A, then disk B: as
// `cat A.d88 B.d88 > AB.d88`), into the module's memory; returns where.
export async function readIntoModule(files, total, run) {
  const pointer = state.module._malloc(Math.max(total, 1)) >>> 0;
  if (!pointer) throw new UserError(() => tr('The page has not enough memory for %1$s.', bytesText(total)));
  try {
    let at = 0;
    for (const file of files) {
      for (let from = 0; from < file.size; from += READ_CHUNK) {
        const chunk = new Uint8Array(await file.slice(from, from + READ_CHUNK).arrayBuffer());
        if (run !== state.runCount) throw new Stale();
        if (at + chunk.length > total) break;
        state.module.HEAPU8.set(chunk, pointer + at);
        at += chunk.length;
      }
    }
    if (at !== total) throw new Error(tr('the file changed while it was read'));
    return pointer;
  } catch (error) {
    state.module._free(pointer);
    throw error;
  }
}

export function dropDisk() {
  if (state.disk && state.module) state.module._free(state.disk.pointer);
  state.disk = null;
  state.shown = null;
}

// The module's report on the disk in `code`'s language, and the five files.
export function inspectDisk(code) {
  const result = withCString(state.disk.name, (name) => withCString(code, (words) =>
    state.module._RurazaInspect(state.disk.pointer, state.disk.size, name, words, MAX_REPORT_BYTES))) >>> 0;
  if (!result) throw new Error(tr('the module could not open its bytes'));
  try {
    const start = state.module._RurazaReport(result) >>> 0;
    const size = state.module._RurazaReportSize(result) >>> 0;
    const report = JSON.parse(decoder.decode(state.module.HEAPU8.subarray(start, start + size)));
    const outputs = report.outputs.map((output, index) => {
      const at = state.module._RurazaFile(result, index) >>> 0;
      return state.module.HEAPU8.slice(at, at + (state.module._RurazaFileSize(result, index) >>> 0));
    });
    return { report, outputs };
  } finally {
    state.module._RurazaFree(result);
  }
}

// The module computes SHA-1 with js-sha1 (sha1.js), which it calls as
// `sha1` (digest/sha1_page.cpp).
export function loadModule() {
  return createRurazaModule({ print: () => {}, printErr: () => {},
    sha1: (bytes) => sha1.array(bytes) }).then((instance) => {
    state.module = instance;
  });
}

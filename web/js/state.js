// What the page holds between events, shared by its modules.

export const state = {
  module: null, // the one instance of the WebAssembly module
  language: 'en',
  // The disk shown: its files, its name in the report, and its bytes in the
  // module's memory.
  disk: null,
  // What the page shows of it: the report, the five files' bytes, checksums.
  shown: null,
  runCount: 0, // a newer choice makes an older run's work stale
  // The edited files or the sector patch chosen for the disk shown
  // (put.js), and what the module made of them.
  edits: { files: [null, null, null, null, null], patch: null },
  put: null,
  // The status line and the error, as functions: a change of language writes
  // them again.
  statusText: null,
  errorText: null,
};

// An error whose words are the user's: `text` writes them.
export class UserError extends Error {
  constructor(text) {
    super('');
    this.text = text;
  }
}

// A newer choice was made while this run waited: its work is dropped.
export class Stale extends Error {}

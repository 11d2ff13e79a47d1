// The chooser is open while there is a module to read the chosen disk; after
// the module stopped (out of memory, say), a new instance for the next disk.

import { $ } from './dom.js';
import { state } from './state.js';
import { loadModule } from './wasm.js';

export function enableChoice(enabled) {
  $('files').disabled = !enabled;
  $('sample').disabled = !enabled;
}

// The bytes in the old instance are gone with it.
export function restartModule() {
  state.module = null;
  state.disk = null;
  enableChoice(false);
  loadModule().then(() => enableChoice(true), () => {});
}

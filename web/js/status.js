// The status line and the error box. Each holds a function that writes its
// text, so that a change of language writes it again.

import { $ } from './dom.js';
import { state } from './state.js';

export function setStatus(text) {
  state.statusText = text;
  $('status').textContent = text ? text() : '';
}

export function showError(text) {
  state.errorText = text;
  const box = $('error');
  box.textContent = text();
  box.hidden = false;
  $('result').hidden = true;
  state.shown = null;
  box.focus();
}

export function clearError() {
  state.errorText = null;
  $('error').hidden = true;
  $('error').textContent = '';
}

// Small helpers of the page's drawing: elements, numbers and sizes in words,
// boxes that scroll sideways, downloads, waiting for the next frame.

import { tr, trn } from './words.js';

export const $ = (id) => document.getElementById(id);

export function el(tag, attributes, ...children) {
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
export function svg(tag, attributes, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
  if (text != null) node.textContent = text;
  return node;
}

export const code = (text) => el('code', { text });

// `text` as the text of markup or of an attribute's value in quotes.
export function escapeMarkup(text) {
  return String(text).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');
}

export function fill(id, ...content) {
  $(id).replaceChildren(...content.flat());
}

// 1234567 as "1,234,567". (toLocaleString would load the browser's
// locale data first, which costs more than reading a disk.)
export function grouped(count) {
  return String(count).replace(/\B(?=(\d{3})+$)/g, ',');
}

export function bytesText(count) {
  if (count < 1024 * 1024) return trn('%1$s byte', '%1$s bytes', count, grouped(count));
  return tr('%1$s MiB (%2$s bytes)', (count / (1024 * 1024)).toFixed(1), grouped(count));
}

export function hex(value) {
  return '0x' + value.toString(16).toUpperCase().padStart(2, '0');
}

// Wide content scrolls sideways in a .scroll box, after a hint that is
// shown while the content is wider than the box (which also fades at the
// edge that hides more).
export function scroller(...children) {
  return [el('p', { class: 'scroll-hint', hidden: '', text: scrollHintText() }),
    el('div', { class: 'scroll' }, ...children)];
}

export function scrollHintText() {
  return tr('Wider than the window: scroll sideways to see all of it.');
}

export function markScrolling(within) {
  for (const box of (within || document).querySelectorAll('.scroll')) {
    const wider = box.scrollWidth > box.clientWidth + 1;
    box.classList.toggle('wider', wider);
    const hint = box.previousElementSibling;
    if (hint && hint.classList.contains('scroll-hint')) hint.hidden = !wider;
  }
}

// Offers `bytes` (or the array of byte ranges that follow one another) as
// the file `name`.
export function download(name, bytes, type) {
  const parts = Array.isArray(bytes) ? bytes : [bytes];
  const url = URL.createObjectURL(new Blob(parts, { type: type || 'application/octet-stream' }));
  const link = el('a', { href: url, download: name, hidden: '' });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

export function nextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

export function pause() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

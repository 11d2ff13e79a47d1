// The page's words: every text of the page is a message of the catalog,
// tr() for one, trn() for one whose form follows a count. %1$s..%9$s are
// replaced by the arguments, %% by a percent sign, as the module's own texts
// are. The catalog is the module's (wasm.js: catalogFor), set by the language
// switch (language.js).

let catalog = { plural_forms: 2, messages: {} };

// Speaks the catalog `words` from now on: {plural_forms, messages}.
export function setCatalog(words) {
  catalog = words;
}

function substitute(text, args) {
  return text.replace(/%(%|([1-9])\$s)/g, (match, what, digit) => {
    if (what === '%') return '%';
    const index = Number(digit) - 1;
    return index < args.length ? String(args[index]) : match;
  });
}

export function tr(text, ...args) {
  const words = catalog.messages[text];
  return substitute(typeof words === 'string' ? words : text, args);
}

export function trn(singular, plural, count, ...args) {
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
export function withNodes(text, ...nodes) {
  return text.split(/(%[1-9]\$s)/).map((part) => {
    const match = /^%([1-9])\$s$/.exec(part);
    return match && Number(match[1]) <= nodes.length
      ? nodes[Number(match[1]) - 1].cloneNode(true) : part;
  });
}

// "A", "A and B", "A, B and C" in the page's language.
export function listText(items) {
  if (items.length <= 1) return items.join('');
  return items.slice(0, -1).join(tr(', ')) + tr(' and ') + items[items.length - 1];
}

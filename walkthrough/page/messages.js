// SPDX-License-Identifier: MIT
//
// The page's words: whole messages from the catalogue of the page's
// language, each with named placeholders that a translation may put in its
// own order. A message may have a form for each plural category of its
// `count`, and one for an exact count ("=2"); a placeholder given a list is
// joined as the language joins lists.
'use strict';

const Messages = (() => {
  const catalogues = JSON.parse(document.getElementById('messages-data').textContent);
  let plurals = null;
  let lists = null;

  function use(wanted) {
    State.language = wanted !== null && Object.hasOwn(catalogues, wanted) ? wanted : 'en';
    plurals = null;
    lists = null;
  }

  // Made when first needed: a page's first list format costs tens of
  // milliseconds, more than drawing a step, so the first step needs none.
  function list(items) {
    if (items.length < 2) return items.join('');
    lists = lists || new Intl.ListFormat(State.language, { type: 'conjunction' });
    return lists.format(items);
  }

  function say(id, values = {}) {
    let message = Object.hasOwn(catalogues[State.language], id) ? catalogues[State.language][id] : catalogues.en[id];
    if (message === undefined) throw new Error(`no message ${id}`);
    if (typeof message !== 'string') {
      // The plural rules only where they choose: no exact form answers and
      // the message has a category besides "other". Making them costs the
      // first step more than the rest of its words.
      const exact = message[`=${values.count}`];
      const chooses = Object.keys(message).some((form) => form !== 'other' && !form.startsWith('='));
      if (exact === undefined && chooses) plurals = plurals || new Intl.PluralRules(State.language);
      message = exact ?? (chooses ? message[plurals.select(values.count)] : undefined) ?? message.other;
    }
    return message.replace(/\{(\w+)\}/g, (whole, name) => {
      if (!Object.hasOwn(values, name)) throw new Error(`${id} wants {${name}}`);
      const value = values[name];
      return Array.isArray(value) ? list(value.map(String)) : String(value);
    });
  }

  // Clauses of one sentence, each whole, as the language separates them.
  const clauses = (items) => items.join(say('clause.separator'));

  // The page's language for a language tag, by the whole tag or its
  // primary one; null where it has none.
  function match(tag) {
    const wanted = String(tag).toLowerCase();
    const ours = Object.keys(catalogues);
    return ours.find((language) => language.toLowerCase() === wanted)
      || ours.find((language) => language.split('-')[0].toLowerCase() === wanted.split('-')[0]) || null;
  }

  // The language asked for in the address (`lang=`), matched as the
  // browser's are, or else English; without one, the first of the browser's
  // languages the page has. Either way by the whole tag, then its primary
  // one, in any case: es-MX is es, pt-PT is pt-BR.
  function chosen() {
    const asked = new URLSearchParams(window.location.hash.replace(/^#/, '')).get('lang');
    // One the page has not is English: use() takes only the page's own.
    if (asked !== null) return { language: match(asked), fromAddress: true };
    for (const tag of navigator.languages || [navigator.language]) {
      const found = match(tag);
      if (found) return { language: found, fromAddress: false };
    }
    return { language: 'en', fromAddress: false };
  }

  // A static message into its element: text, with *strong* and `code`
  // marks made elements, never markup. Its placeholders' values, where it
  // has any, are the element's data-m-values, as JSON.
  function render(node, id) {
    const text = say(id, node.dataset.mValues ? JSON.parse(node.dataset.mValues) : {});
    const parts = [];
    let at = 0;
    for (const match of text.matchAll(/\*([^*]+)\*|`([^`]+)`/g)) {
      parts.push(text.slice(at, match.index));
      const mark = document.createElement(match[1] !== undefined ? 'strong' : 'code');
      mark.textContent = match[1] ?? match[2];
      parts.push(mark);
      at = match.index + match[0].length;
    }
    parts.push(text.slice(at));
    node.replaceChildren(...parts.filter((part) => part !== ''));
  }

  // The page's own words, and the teacher's, in the language in use.
  function localize(root) {
    document.documentElement.lang = State.language;
    document.title = say('page.title');
    for (const node of root.querySelectorAll('[data-m]')) render(node, node.dataset.m);
    for (const node of root.querySelectorAll('[data-m-aria-label]')) {
      node.setAttribute('aria-label', say(node.dataset.mAriaLabel));
    }
    for (const node of root.querySelectorAll('[data-words]')) {
      const words = JSON.parse(node.dataset.words);
      node.textContent = Object.hasOwn(words, State.language) ? words[State.language] : words.en;
    }
    for (const node of root.querySelectorAll('[data-lang]')) {
      node.setAttribute('aria-pressed', String(node.dataset.lang === State.language));
    }
  }

  // Chosen before the header is first painted, which the page is built in
  // English for: only another language needs any work here.
  const first = chosen();
  use(first.language);
  if (State.language !== 'en') localize(document);

  return {
    say, list, clauses, use, localize, match, language: () => State.language, fromAddress: first.fromAddress,
  };
})();

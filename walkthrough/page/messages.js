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
  let language = 'en';
  let plurals = null;
  let lists = null;

  function use(wanted) {
    language = Object.hasOwn(catalogues, wanted) ? wanted : 'en';
    plurals = null;
    lists = null;
  }

  // Made when first needed: a page's first list format costs tens of
  // milliseconds, more than drawing a step, so the first step needs none.
  function list(items) {
    if (items.length < 2) return items.join('');
    lists = lists || new Intl.ListFormat(language, { type: 'conjunction' });
    return lists.format(items);
  }

  function say(id, values = {}) {
    let message = Object.hasOwn(catalogues[language], id) ? catalogues[language][id] : catalogues.en[id];
    if (message === undefined) throw new Error(`no message ${id}`);
    if (typeof message !== 'string') {
      plurals = plurals || new Intl.PluralRules(language);
      message = message[`=${values.count}`] ?? message[plurals.select(values.count)] ?? message.other;
    }
    return message.replace(/\{(\w+)\}/g, (whole, name) => {
      if (!Object.hasOwn(values, name)) throw new Error(`${id} wants {${name}}`);
      const value = values[name];
      return Array.isArray(value) ? list(value.map(String)) : String(value);
    });
  }

  // Clauses of one sentence, each whole, as the language separates them.
  const clauses = (items) => items.join(say('clause.separator'));

  return { say, list, clauses, use, language: () => language };
})();

// SPDX-License-Identifier: MIT
//
// Words from the catalogues: whole messages of the language in use, each
// with named placeholders that a translation may put in its own order. A
// message may have a form for each plural category of its `count`, and one
// for an exact count ("=2"); a placeholder given a list is joined as the
// language joins lists. No page here: node reads it as it is.

// The words of `catalogues` (language -> message id -> message), in the
// language `state.language` holds, which use() sets. `more(language)`, if
// given, adds the rest of a language's messages to its catalogue the first
// time one it lacks is asked for.
export function wordsOf(catalogues, state, more = () => {}) {
  let plurals = null;
  let lists = null;

  function use(wanted) {
    state.language = wanted !== null && Object.hasOwn(catalogues, wanted) ? wanted : 'en';
    plurals = null;
    lists = null;
  }

  // Made when first needed: a page's first list format costs tens of
  // milliseconds, more than drawing a step, so the first step needs none.
  function list(items) {
    if (items.length < 2) return items.join('');
    lists = lists || new Intl.ListFormat(state.language, { type: 'conjunction' });
    return lists.format(items);
  }

  function say(id, values = {}) {
    if (!Object.hasOwn(catalogues[state.language], id)) more(state.language);
    let message = Object.hasOwn(catalogues[state.language], id) ? catalogues[state.language][id] : catalogues.en[id];
    if (message === undefined) throw new Error(`no message ${id}`);
    if (typeof message !== 'string') {
      // The plural rules only where they choose: no exact form answers and
      // the message has a category besides "other". Making them costs the
      // first step more than the rest of its words.
      const exact = message[`=${values.count}`];
      const chooses = Object.keys(message).some((form) => form !== 'other' && !form.startsWith('='));
      if (exact === undefined && chooses) plurals = plurals || new Intl.PluralRules(state.language);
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

  return { use, list, say, clauses, match };
}

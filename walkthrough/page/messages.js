// SPDX-License-Identifier: MIT
//
// The page's words (words.js) from the catalogues the page holds: the
// language chosen from the address or the browser, and the page's own
// markup put into it.

import { State, change } from './state.js';
import { wordsOf } from './words.js';
import { languageAsked } from './address.js';
import { inflate } from './inflate.js';

export const Messages = (() => {
  const catalogues = JSON.parse(document.getElementById('messages-data').textContent);
  // Every language but English holds only its header's messages there, the
  // rest packed after the page's markup (build_page.py), their texts in the
  // order of English's keys: unpacked at once when the page first says one.
  const whole = new Set(['en']);
  function unpack(language) {
    if (whole.has(language)) return;
    const packed = document.getElementById(`messages-${language}`);
    if (!packed) throw new Error(`the ${language} messages are not read yet`);
    const text = atob(packed.textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
    const keys = Object.keys(catalogues.en).filter((key) => !Object.hasOwn(catalogues[language], key));
    let texts;
    try {
      texts = JSON.parse(new TextDecoder().decode(inflate(bytes)));
    } catch (error) {
      throw new Error(`the ${language} messages cannot be unpacked: ${error.message}`);
    }
    if (texts.length !== keys.length) throw new Error(`the ${language} messages are not English's ${keys.length}`);
    keys.forEach((key, at) => { catalogues[language][key] = texts[at]; });
    whole.add(language);
  }
  // The words' own language, which their formats are made for: State's
  // follows it in the same change.
  const spoken = { language: 'en' };
  const words = wordsOf(catalogues, spoken, unpack);
  const { list, say, clauses, match } = words;

  // Another language for every word; `also`: what else changes with it,
  // in the same change, so the views redraw once.
  function use(wanted, also = {}) {
    words.use(wanted);
    change({ language: spoken.language, ...also });
  }

  // The language asked for in the address (`lang=`), matched as the
  // browser's are, or else English; without one, the first of the browser's
  // languages the page has. Either way by the whole tag, then its primary
  // one, in any case: es-MX is es, pt-PT is pt-BR.
  function chosen() {
    const asked = languageAsked();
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

  // The same language wherever the page asks, header and rest alike.
  const first = chosen();
  use(first.language, { languageKept: first.fromAddress });

  return {
    say, list, clauses, use, localize, match, language: () => State.language, fromAddress: first.fromAddress,
  };
})();

// SPDX-License-Identifier: MIT
//
// The language switch: the learner's choice of language changes the state,
// kept in the address from then on, and the page's own words follow it;
// every view redraws its own, the place and the answers kept.

import { State, subscribe } from './state.js';
import { Messages } from './messages.js';

(function language() {
  function speak(wanted) {
    if (wanted === State.language && State.languageKept) return;
    Messages.use(wanted, { languageKept: true });
  }
  for (const button of document.querySelectorAll('[data-lang]')) {
    button.addEventListener('click', () => speak(button.getAttribute('data-lang')));
  }
  subscribe(['language'], () => Messages.localize(document));
}());

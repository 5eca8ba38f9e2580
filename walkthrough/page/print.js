// SPDX-License-Identifier: MIT
//
// What prints: the handout of the version and view on screen, with the
// machine panel's words where it is open, or the trace table of the view
// the learner runs. Made once the first step is painted, made again as the
// state it shows changes, and again before printing.

import { State, subscribe } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import * as Model from './model.js';
import { Handout } from './handout.js';
import { Questions } from './questions.js';
import { Simulate } from './simulate.js';
import { VIEWS } from './address.js';

(function print() {
  const { say } = Messages;
  const { labelOf, traceOf } = Versions;
  const REFERENCE = Versions.program;
  // Each view's words in a handout's title.
  const TITLES = Object.fromEntries(VIEWS.map((view) => [view, `view.${view}-title`]));
  // What the handout was made from; null before it is made.
  let madeFor = null;
  const key = () => [State.version, State.view, State.language, State.machineOpen].join(' ');

  function make() {
    madeFor = key();
    const trace = traceOf(State.version);
    const title = say('handout.title', { version: labelOf(State.version), view: say(TITLES[State.view]) });
    if (State.view === 'simulate') {
      Simulate.handout(State.version, trace, title);
    } else {
      Handout.build(State.version, trace, Model.stepsOf(trace, State.view), title, State.machineOpen, traceOf(REFERENCE),
        [labelOf(State.version), labelOf(REFERENCE)], State.view === 'lesson' ? Questions.of(trace) : [],
        State.view === 'lesson' ? Model.exchangeUses(trace) : null);
    }
    document.getElementById('handout').setAttribute('data-drawn', `${State.version} ${State.view}`);
  }

  subscribe(['painted'], () => {
    if (madeFor === null) make();
  });
  // The handout follows the version, view, language and panel, not the step.
  subscribe(['version', 'view', 'language', 'machineOpen'], () => {
    if (madeFor !== null && madeFor !== key()) make();
  });
  // Before printing, in case anything it shows changed since.
  window.addEventListener('beforeprint', () => {
    if (State.version !== null) make();
  });
}());

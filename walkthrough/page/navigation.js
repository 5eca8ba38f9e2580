// SPDX-License-Identifier: MIT
//
// Where the learner is: the buttons, the keys and the address move the
// state's version, view and step, keeping to the steps there are, and the
// address follows the state (address.js reads and writes it). The first
// step is placed here, before anything it does not need; once it is
// painted, the state says so for what waits on it. Each place drawn is
// marked, and told as a 'placed' event, for whatever waits outside.

import { State, change, subscribe } from './state.js';
import * as Address from './address.js';
import { Messages } from './messages.js';
import { Painted } from './painted.js';
import { Versions } from './versions.js';
import * as Model from './model.js';

(function navigation() {
  const $ = (selector) => document.querySelector(selector);
  const { traceOf, ready } = Versions;
  const REFERENCE = Versions.program;
  const fromAddress = () => Address.asked(Versions.has, REFERENCE);
  const stepsOf = (version, view) => Model.stepsOf(traceOf(version), view);

  // Version, view and step together, keeping to the steps there are.
  function place(version, view, at) {
    change({ version, view, at: Math.min(Math.max(at, 0), stepsOf(version, view).length - 1) });
  }

  // Another version or view, at the same point of the program.
  async function choose(version, view) {
    if (State.version === null || (version === State.version && view === State.view)) return;
    const point = Model.pointOf(traceOf(State.version), stepsOf(State.version, State.view)[State.at]);
    const there = await ready(version);
    place(version, view, Model.findPoint(there, Model.stepsOf(there, view), point, State.at));
  }

  function go(at) {
    if (State.version !== null && at >= 0 && at < stepsOf(State.version, State.view).length && at !== State.at) {
      place(State.version, State.view, at);
    }
  }

  // The place written into the address, with the language where it is
  // kept; marked as drawn once every view has drawn it.
  subscribe(['version', 'view', 'at', 'language', 'languageKept'], () => {
    if (State.version === null) return;
    Address.write(Address.placeOf(State, REFERENCE, State.languageKept ? State.language : null));
    document.dispatchEvent(new CustomEvent('placed'));
    $('#walkthrough').setAttribute('data-drawn', `${State.version} ${State.view} ${State.at + 1}`);
  });

  function start() {
    const asked = fromAddress();
    // The header is in the learner's language already; now the rest.
    if (State.language !== 'en') Messages.localize(document);
    $('#walkthrough').hidden = false;
    place(asked.version, asked.view, asked.step - 1);
    performance.mark('first-step-drawn');
    // Once the step is painted, the rest: the origin names a list, whose
    // first format is slow to make.
    requestAnimationFrame(() => setTimeout(() => change({ painted: true }), 0));
  }
  // The header is painted first, the step in the task after that paint:
  // laying out the step costs more than all the rest. That task goes ahead
  // of the rest of the page's reading where the browser can prioritise it.
  // If the header is on screen already, the step need not wait for the
  // later traces and the module to be read.
  const soon = (task) => (globalThis.scheduler && scheduler.postTask
    ? scheduler.postTask(task, { priority: 'user-blocking' }) : setTimeout(task, 0));
  const begin = () => (Painted.already() ? start() : requestAnimationFrame(() => soon(start)));
  // The other versions' traces come after these scripts, packed: a first
  // step in one of them waits for it.
  if (!Versions.packed(fromAddress().version)) begin();
  else ready(fromAddress().version).then(begin);
  document.addEventListener('DOMContentLoaded', () => setTimeout(Versions.allReady, 0));

  $('[data-prev]').addEventListener('click', () => go(State.at - 1));
  $('[data-next]').addEventListener('click', () => go(State.at + 1));
  for (const button of document.querySelectorAll('[data-version]')) {
    button.addEventListener('click', () => choose(button.getAttribute('data-version'), State.view));
  }
  for (const button of document.querySelectorAll('[data-view]')) {
    button.addEventListener('click', () => choose(State.version, button.getAttribute('data-view')));
  }
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const total = State.version === null ? 0 : stepsOf(State.version, State.view).length;
    const moves = { ArrowLeft: State.at - 1, ArrowRight: State.at + 1, Home: 0, End: total - 1 };
    if (!(event.key in moves)) return;
    // Arrow keys still scroll a focused listing sideways.
    if (event.target.closest && event.target.closest('[tabindex="0"]') && event.key.startsWith('Arrow')) return;
    // In a form's fields the arrow keys move between choices, or in the text.
    if (event.target.matches && event.target.matches('input, select, textarea')) return;
    event.preventDefault();
    go(moves[event.key]);
  });
  window.addEventListener('hashchange', async () => {
    Address.heard();
    const wanted = fromAddress();
    await ready(wanted.version);
    place(wanted.version, wanted.view, wanted.step - 1);
  });
}());

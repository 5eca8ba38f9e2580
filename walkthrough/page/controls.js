// SPDX-License-Identifier: MIT
//
// The controls: they change the page's state (State: version, view, step,
// language) from the buttons, the keys and the address, and draw the step
// from it, in one function; the address keeps the place. The first step is
// drawn before anything it does not need. What keeps the learner's place
// elsewhere (a course site) hears of each step as a 'placed' event, and
// reads and sets the place through Controls.

import { State } from './state.js';
import * as Address from './address.js';
import { Messages } from './messages.js';
import { Painted } from './painted.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { Machine } from './machine.js';
import { Handout } from './handout.js';
import { Questions } from './questions.js';
import { Simulate } from './simulate.js';

export const Controls = (function controls() {
  const $ = (selector) => document.querySelector(selector);
  const { say } = Messages;
  const { labelOf, traceOf, ready } = Versions;
  const REFERENCE = Versions.program;
  // Each view's words in a handout's title.
  const VIEWS = Object.fromEntries(Address.VIEWS.map((view) => [view, `view.${view}-title`]));
  // The views that follow the lesson's steps and show what it uses.
  const lessonLike = (view) => view !== 'every';
  State.version = REFERENCE;

  // Whether the language is the learner's choice, kept in the address, or
  // the browser's.
  let languageKept = Messages.fromAddress;
  let shownSteps = [];
  let drawnVersion = null;
  let foldedFor = null;
  let handoutMade = false;

  const fromAddress = () => Address.asked(Versions.has, REFERENCE);
  // The place in the address's form; with the language where it is kept.
  const address = (withLanguage = true) => Address.placeOf(State, REFERENCE,
    withLanguage && languageKept ? Messages.language() : null);

  function pressed(attribute, chosen) {
    for (const button of document.querySelectorAll(`[${attribute}]`)) {
      button.setAttribute('aria-pressed', String(button.getAttribute(attribute) === chosen));
    }
  }

  // The step, drawn from the state: what it keeps back while its question
  // is open is decided once, for the sentence, the memory, the announcement
  // and the machine panel alike. `checked`: only what a Check changes.
  function draw(checked = false) {
    const trace = traceOf(State.version);
    if (drawnVersion !== State.version || foldedFor !== State.view) {
      Draw.sources(trace);
      Draw.compiled(Versions.warningsOf(State.version));
      drawnVersion = State.version;
      foldedFor = State.view;
      Draw.foldSources(trace, shownSteps, lessonLike(State.view));
      $('[data-unfold]').hidden = !lessonLike(State.view) || !$('#sources [data-outside]');
    }
    const total = shownSteps.length;
    const index = shownSteps[State.at];
    const before = State.at > 0 ? shownSteps[State.at - 1] : undefined;
    const asking = Questions.holdsBack(State.version, trace, State.view, State.at);
    // The lesson shows what the exchange uses, and leaves the rest out.
    const only = lessonLike(State.view) ? Model.exchangeUses(trace) : null;
    const said = Facts.sentence(trace, index, before, asking, only);
    $('#sentence').textContent = said;
    Draw.step(trace, index, before, asking, only);
    // A Check is announced by its feedback, not by the step again.
    if (checked) return;
    const counter = say('step.counter', { number: State.at + 1, total });
    $('[data-step]').textContent = counter;
    $('[data-prev]').disabled = State.at === 0;
    $('[data-next]').disabled = State.at === total - 1;
    $('#announce').textContent = `${counter}. ${said}`;
    pressed('data-version', State.version);
    pressed('data-view', State.view);
    for (const summary of document.querySelectorAll('[data-summary]')) {
      summary.hidden = summary.getAttribute('data-summary') !== State.version;
    }
    Machine.draw(trace, index, before, traceOf(REFERENCE), [labelOf(State.version), labelOf(REFERENCE)]);
    Questions.show(State.version, trace, State.view === 'lesson' ? State.at : null);
    Simulate.show(State.version, trace, State.view === 'simulate' ? State.at : null);
    Address.write(address());
    document.dispatchEvent(new CustomEvent('placed', { detail: place() }));
    // What is drawn, for whatever waits on it: the view the learner runs
    // is whole once its code is read.
    if (State.view !== 'simulate' || typeof Simulate !== 'undefined') {
      $('#walkthrough').setAttribute('data-drawn', `${State.version} ${State.view} ${State.at + 1}`);
    }
  }

  // Where the learner is, in the address's words too; null before the
  // first step is drawn.
  const place = () => (shownSteps.length ? { version: State.version, view: State.view, at: State.at,
    steps: shownSteps.length, address: address(false) } : null);

  // Version, view and step together, keeping to the steps there are. The
  // handout follows the version and view, not the step.
  function show(version, view, at) {
    const chosen = version !== State.version || view !== State.view;
    shownSteps = Model.stepsOf(traceOf(version), view);
    State.version = version;
    State.view = view;
    State.at = Math.min(Math.max(at, 0), shownSteps.length - 1);
    draw();
    if (chosen && handoutMade) makeHandout();
  }

  // Another version or view, at the same point of the program.
  async function choose(version, view) {
    if (!shownSteps.length || (version === State.version && view === State.view)) return;
    const point = Model.pointOf(traceOf(State.version), shownSteps[State.at]);
    const there = await ready(version);
    show(version, view, Model.findPoint(there, Model.stepsOf(there, view), point, State.at));
  }

  function go(at) {
    if (at >= 0 && at < shownSteps.length && at !== State.at) show(State.version, State.view, at);
  }

  function makeHandout() {
    handoutMade = true;
    const title = say('handout.title', { version: labelOf(State.version), view: say(VIEWS[State.view]) });
    if (State.view === 'simulate') {
      Simulate.handout(State.version, traceOf(State.version), title);
    } else {
      Handout.build(State.version, traceOf(State.version), shownSteps, title, $('[data-machine]').open, traceOf(REFERENCE),
        [labelOf(State.version), labelOf(REFERENCE)], State.view === 'lesson' ? Questions.of(traceOf(State.version)) : [],
        State.view === 'lesson' ? Model.exchangeUses(traceOf(State.version)) : null);
    }
    $('#handout').setAttribute('data-drawn', `${State.version} ${State.view}`);
  }

  function start() {
    const asked = fromAddress();
    // The header is in the learner's language already; now the rest.
    if (Messages.language() !== 'en') Messages.localize(document);
    $('#walkthrough').hidden = false;
    show(asked.version, asked.view, asked.step - 1);
    performance.mark('first-step-drawn');
    // The handout and where the trace comes from once the step is painted
    // (the origin names a list, whose first format is slow to make), and
    // the handout again before printing in case the learner's choices
    // changed since.
    window.addEventListener('beforeprint', makeHandout);
    requestAnimationFrame(() => setTimeout(() => {
      showOrigin();
      if (!handoutMade) makeHandout();
    }, 0));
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

  $('#questions').addEventListener('predicted', () => draw(true));
  // One control shows the lines the lesson folds, and folds them again.
  $('[data-unfold]').addEventListener('click', (event) => {
    State.unfolded = !State.unfolded;
    event.currentTarget.setAttribute('aria-pressed', String(State.unfolded));
    $('#sources').classList.toggle('unfolded', State.unfolded);
    // Drawn again, for the listing to scroll to its marked line.
    if (shownSteps.length) draw(true);
  });
  $('[data-prev]').addEventListener('click', () => go(State.at - 1));
  $('[data-next]').addEventListener('click', () => go(State.at + 1));
  for (const button of document.querySelectorAll('[data-version]')) {
    button.addEventListener('click', () => choose(button.getAttribute('data-version'), State.view));
  }
  for (const button of document.querySelectorAll('[data-view]')) {
    button.addEventListener('click', () => choose(State.version, button.getAttribute('data-view')));
  }
  // Another language: every word again, the place and the answers kept.
  function speak(language) {
    if (language === Messages.language() && languageKept) return;
    Messages.use(language);
    languageKept = true;
    Messages.localize(document);
    $('[data-shipped]').removeAttribute('data-for');
    if (!shownSteps.length) return;
    draw();
    showOrigin();
    if (handoutMade) makeHandout();
  }
  for (const button of document.querySelectorAll('[data-lang]')) {
    button.addEventListener('click', () => speak(button.getAttribute('data-lang')));
  }
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = { ArrowLeft: State.at - 1, ArrowRight: State.at + 1, Home: 0, End: shownSteps.length - 1 };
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
    show(wanted.version, wanted.view, wanted.step - 1);
  });
  window.addEventListener('resize', () => {
    if (shownSteps.length) Draw.arrows(traceOf(State.version), shownSteps[State.at]);
  });
  $('[data-machine]').addEventListener('toggle', () => {
    if (!shownSteps.length) return;
    draw();
    if (handoutMade) makeHandout();
  });

  function showOrigin() {
    const reference = traceOf(REFERENCE);
    const origin = reference.origin || {};
    // What the optimiser keeps in registers: main's own integers.
    const main = reference.steps.find((step) => step.frames.length)?.frames[0];
    const integers = (main ? main.variables : []).filter((v) => /^(std::)?u?int\d*(_t)?$/.test(v.type.trim()) && v.address).map((v) => v.name);
    const routine = (reference.shipped || [])[0]?.function || Model.innermost(reference.steps[0]).function;
    $('#origin').textContent = say('about.origin', { gdb: origin.gdb || say('about.unknown-gdb'),
      compiler: origin.compiler || say('about.unknown-compiler'), variables: integers, routine,
      heading: say('ships.title') });
  }

  return { place, show, speak };
}());

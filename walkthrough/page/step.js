// SPDX-License-Identifier: MIT
//
// The step on screen, drawn from the state: the listings, the sentence, the
// memory and the output, the counter and the buttons, and the announcement.
// What it keeps back while its question is open is decided once, for the
// sentence, the memory and the announcement alike. Other views take the
// step as shown from here.

import { State, change, subscribe } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { Questions } from './questions.js';

// The views that follow the lesson's steps and show what it uses.
const lessonLike = (view) => view !== 'every';

// The step shown: its trace, the view's steps, its own and the one shown
// before it; null before the first.
export function shown() {
  if (State.version === null) return null;
  const trace = Versions.traceOf(State.version);
  const steps = Model.stepsOf(trace, State.view);
  return { trace, steps, index: steps[State.at], before: State.at > 0 ? steps[State.at - 1] : undefined };
}

(function step() {
  const $ = (selector) => document.querySelector(selector);
  const { say } = Messages;
  let drawnVersion = null;
  let foldedFor = null;
  let asked = null; // whether the step drawn kept back its question's answer

  function pressed(attribute, chosen) {
    for (const button of document.querySelectorAll(`[${attribute}]`)) {
      button.setAttribute('aria-pressed', String(button.getAttribute(attribute) === chosen));
    }
  }

  // `whole`: the counter, the buttons and the announcement too, which an
  // answer checked or the listing unfolded leave as they are.
  function draw(whole) {
    const { trace, steps, index, before } = shown();
    if (drawnVersion !== State.version || foldedFor !== State.view) {
      Draw.sources(trace);
      Draw.compiled(Versions.warningsOf(State.version));
      drawnVersion = State.version;
      foldedFor = State.view;
      Draw.foldSources(trace, steps, lessonLike(State.view));
      $('[data-unfold]').hidden = !lessonLike(State.view) || !$('#sources [data-outside]');
    }
    const total = steps.length;
    const asking = Questions.holdsBack(State.version, trace, State.view, State.at);
    asked = asking;
    // The lesson shows what the exchange uses, and leaves the rest out.
    const only = lessonLike(State.view) ? Model.exchangeUses(trace) : null;
    const said = Facts.sentence(trace, index, before, asking, only);
    $('#sentence').textContent = said;
    Draw.step(trace, index, before, asking, only);
    // A Check is announced by its feedback, not by the step again.
    if (!whole) return;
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
  }

  subscribe(['version', 'view', 'at', 'language'], () => {
    if (State.version !== null) draw(true);
  });
  // Drawn again once the question's answer is checked: what it kept back
  // comes back.
  subscribe(['answers'], () => {
    if (State.version === null) return;
    const { trace } = shown();
    if (Questions.holdsBack(State.version, trace, State.view, State.at) !== asked) draw(false);
  });
  // One control shows the lines the lesson folds, and folds them again.
  $('[data-unfold]').addEventListener('click', () => {
    change({ unfolded: !State.unfolded });
  });
  subscribe(['unfolded'], () => {
    $('[data-unfold]').setAttribute('aria-pressed', String(State.unfolded));
    $('#sources').classList.toggle('unfolded', State.unfolded);
    // Drawn again, for the listing to scroll to its marked line.
    if (State.version !== null) draw(false);
  });
  window.addEventListener('resize', () => {
    if (State.version !== null) Draw.arrows(Versions.traceOf(State.version), shown().index);
  });
}());

// SPDX-License-Identifier: MIT
//
// The handout: every step of the version and view on screen, for printing,
// with the machine panel's words where the learner has it open. As a
// worksheet: each question at its step, a box to tick per choice, and the
// answer key at the end.

import { Messages } from './messages.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { Machine } from './machine.js';
import { Questions } from './questions.js';

export const Handout = (() => {
  const { element } = Draw;
  const { say } = Messages;

  const numbered = (trace, file, lines) => element('pre', { class: 'listing' },
    lines.map((line) => `${String(line).padStart(3)}  ${Model.codeAt(trace, file, line)}`).join('\n'));
  // A file as the learner knows it, by its own name, not the build's folders.
  const named = (file) => file.split('/').pop();
  // A licence line is the project's, not the lesson's.
  const LICENCE = /^\s*\/\/\s*SPDX-License-Identifier:/;

  // What a worksheet's questions are answered from, on paper alone: the
  // routine the lesson steps into, whole, and the lines of its caller that
  // the lesson runs.
  function sources(trace, shownSteps) {
    const steps = shownSteps.map((index) => trace.steps[index]).filter((step) => step.event !== 'exit');
    const caller = steps.length ? steps[0].function : undefined;
    const routine = steps.find((step) => step.function !== caller);
    if (!routine) return [];
    const whole = (trace.sources[routine.file] || '').split('\n').map((text, n) => n + 1).filter((line) => {
      const code = Model.codeAt(trace, routine.file, line);
      return code.trim() !== '' && !LICENCE.test(code);
    });
    const ran = [...new Set(steps.filter((step) => step.function === caller).map((step) => step.line))].sort((a, b) => a - b);
    return [element('p', {}, say('worksheet.routine', { function: caller, file: named(routine.file) })),
      numbered(trace, routine.file, whole),
      element('p', {}, say('worksheet.caller', { function: caller, file: named(steps[0].file) })),
      numbered(trace, steps[0].file, ran)];
  }

  // `only`: the variables the view shows (the lesson's), or null for all.
  function build(version, trace, shownSteps, title, withMachine, reference, labels, questions = [], only = null) {
    const section = document.getElementById('handout');
    section.replaceChildren(element('h1', {}, say('page.title')), element('p', {}, title));
    if (questions.length) section.append(element('article', { class: 'worksheet-sources' }, ...sources(trace, shownSteps)));
    const total = shownSteps.length;
    // A worksheet is its questions, each with the step and the memory it is
    // asked from: the steps between would answer them before the key.
    const printed = questions.length ? new Set(questions.map((question) => question.at)) : null;
    shownSteps.forEach((index, n) => {
      if (printed && !printed.has(n)) return;
      const step = trace.steps[index];
      const before = n > 0 ? shownSteps[n - 1] : undefined;
      // A worksheet asks before it shows: the answers are in the key, and
      // none is given on paper.
      const asking = questions.length > 0 && Questions.holdsBack(version, trace, 'lesson', n, new Map());
      const said = Facts.sentence(trace, index, before, asking, only);
      const page = element('article', { class: 'handout-step' },
        element('h2', {}, say('step.counter', { number: n + 1, total })),
        element('p', {}, step.event === 'exit' ? said
          : say('handout.next', { sentence: said, file: named(step.file), line: step.line, function: step.function })));
      if (step.event !== 'exit' && trace.sources[step.file]) {
        page.append(element('pre', { class: 'line' }, `${step.line}: ${Model.codeAt(trace, step.file, step.line)}`));
      }
      page.append(...Draw.frames(trace, index, before, false, asking, only));
      if (withMachine) page.append(Machine.words(trace, index, before, reference, labels));
      page.append(element('p', {}, say('handout.output')),
        element('pre', { class: 'output' }, step.stdout || say('handout.no-output')));
      for (const question of questions.filter((q) => q.at === n)) {
        page.append(element('div', { class: 'worksheet-question' },
          element('p', {}, element('strong', {}, say('question.predict')), ' ', ...Questions.asked(question)),
          element('ul', {}, ...question.choices.map((choice, at) => element('li', {},
            element('span', { class: 'tick', 'aria-hidden': 'true' }, '\u2610 '), `${Questions.lettered(at)} ${choice}`)))));
      }
      section.append(page);
    });
    if (questions.length) {
      section.append(element('article', { class: 'answer-key' }, element('h2', {}, say('key.heading')),
        element('ol', {}, ...questions.map((question) => element('li', {},
          element('p', {}, say('key.step', { number: question.at + 1, total }), ' ', ...Questions.asked(question)),
          element('p', {}, element('strong', {}, say('key.answer', {
            letter: Questions.lettered(question.choices.indexOf(question.right)), answer: question.right })),
          ' ', question.reason))))));
    }
  }

  return { build, sources };
})();

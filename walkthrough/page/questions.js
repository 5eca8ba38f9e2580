// SPDX-License-Identifier: MIT
//
// Predict, then see: at a few steps of the lesson the learner is asked what
// the call or the next line will do, before the page shows it. The model
// (predictions.js) works out each question from the trace; here it is put
// in the language's words, with the reason its right answer is right, and
// asked. Answers are the state's, per version, while the page is open;
// what keeps them longer (a course site) hears of each as a 'predicted'
// event, reads them with answered and gives them back through the state.

import { State, change, subscribe, answersOf } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { questionsOf } from './predictions.js';

export const Questions = (() => {
  const { element } = Draw;
  const { say } = Messages;
  const quoted = (text) => say('question.quoted', { text });
  // Worked out when first asked for: a wrong answer's misconception is not
  // needed to draw the first step.
  const later = (make) => {
    let made = null;
    return () => (made = made || make());
  };
  const listed = (names) => Messages.list(names);
  const why = (reasons) => say('question.why', { reasons: Messages.clauses(reasons) });
  // A choice's letter, by its place in its question's list: the same on
  // screen, on paper, in the key and in what a course site is told.
  const LETTERS = 'abcdefghijklmnopqrstuvwxyz';
  const letter = (at) => LETTERS[at];
  const lettered = (at) => say('choice.letter', { letter: letter(at) });

  const whose = (p) => Facts.whose(p.caller, p.theirs.name);
  const own = (p) => `${p.callee}.${p.parameter.name}`;
  const theirsKey = (p) => `${p.caller}.${p.theirs.name}`;

  const { relation } = Facts;

  // What some changes did to a caller's variable and to the parameter that
  // stands for it, in words; `was` is the caller's value before them.
  function story(p, changes, was) {
    const theirs = changes.filter((c) => c.variable === theirsKey(p));
    // Its own changes after the call stored it.
    const mine = changes.filter((c) => c.variable === own(p) && c.from !== null);
    if (theirs.length) {
      const to = theirs[theirs.length - 1].to;
      return say('story.stores', { relation: relation(p), callee: p.callee, value: to, address: p.theirs.address,
        owner: whose(p), from: theirs[0].from, to });
    }
    const kept = { relation: relation(p), owner: whose(p), theirs: p.theirs.address, was };
    if (mine.length) {
      return say('story.own-change', { ...kept, callee: p.callee, name: p.parameter.name,
        address: p.parameter.address, from: mine[0].from, to: mine[mine.length - 1].to });
    }
    return say('story.kept', kept);
  }

  // A choice in words: a printed line as it is, a value as the page
  // writes one, the caller's variables by their owner, or none.
  function choiceWords(question, choice) {
    if (question.id === 'output') return choice;
    if (question.id === 'return') return Facts.shown(choice);
    return choice.length ? listed(choice.map(Facts.ownerOf)) : say('question.line.none');
  }

  // A question of the model's, in the language's words; its choices and
  // their misconceptions by those words.
  function worded(trace, question) {
    const step = trace.steps[question.step];
    // The line it asks about, the one about to run.
    const code = Model.codeAt(trace, step.file, step.line).trim();
    const choices = question.choices.map((choice) => choiceWords(question, choice));
    const right = choices[question.right];
    const reasons = question.stories.map((told) => story(told.p, told.changes, Facts.shown(told.was)));
    const words = { id: question.id, at: question.at, choices, right,
      mistakes: later(() => new Map([...question.mistakes()].map(([at, found]) => [choices[at], found]))) };
    if (question.id === 'output') {
      return { ...words,
        lead: say('question.output.lead', { function: step.function, printed: quoted(question.printed), line: step.line }),
        code,
        ask: say('question.output.ask', { count: question.count }),
        answer: say('question.output.answer', { count: question.count, printed: quoted(right) }),
        reason: reasons.length ? why(reasons) : '' };
    }
    if (question.id === 'line') {
      const changed = question.choices[question.right].length > 0;
      return { ...words,
        lead: say('question.line.lead', { function: step.function, line: step.line }),
        code,
        ask: say('question.line.ask', { caller: question.caller }),
        answer: changed ? say('question.line.answer', { variables: right })
          : say('question.line.answer-none', { caller: question.caller }),
        reason: reasons.length ? why(reasons) : '' };
    }
    const [{ p }] = question.stories;
    const after = p.how === 'copy'
      ? say('question.return.copy', { parameter: Facts.whose(p.callee, p.parameter.name) })
      : say('question.return.same');
    return { ...words,
      lead: say('question.return.lead', { function: step.function, caller: p.caller }),
      code: '',
      ask: say('question.return.ask', { owner: whose(p) }),
      answer: say('question.return.answer', { owner: whose(p), value: right }),
      reason: say('question.return.why', { story: reasons[0], after }) };
  }
  const make = (trace) => questionsOf(trace).map((question) => worded(trace, question));

  // Made once a trace and language: their words are the language's.
  const made = new Map(); // language -> WeakMap(trace -> questions)
  function of(trace) {
    const language = Messages.language();
    if (!made.has(language)) made.set(language, new WeakMap());
    const mine = made.get(language);
    if (!mine.has(trace)) mine.set(trace, make(trace));
    return mine.get(trace);
  }

  // The question as a learner reads it: the line it asks about as code.
  const asked = (question) => [question.lead, ' ', question.code ? element('code', {}, question.code) : null,
    question.code ? ' ' : null, question.ask];

  function feedback(question, choice) {
    const right = choice === question.right;
    if (right) return say('feedback.right', { answer: question.answer, reason: question.reason });
    const wrong = say('feedback.wrong', { answer: question.answer, choice: quoted(choice), reason: question.reason });
    const mistake = question.mistakes().get(choice);
    // The reason states the trace's facts: the misconception by its name.
    return mistake ? `${wrong} ${Facts.hint(mistake)}` : wrong;
  }
  // The misconception a checked choice shows; null for a right one, or
  // one that fits none.
  const mistakeOf = (question, choice) => (choice === question.right ? null
    : (question.mistakes().get(choice) || { id: null }).id);

  // -------------------------------------------------------------------
  // On screen
  // -------------------------------------------------------------------

  // Whether a step keeps back what would answer a question: a lesson step
  // whose question is not yet checked in `answers`. Decided here alone, for
  // the screen, its announcement and the machine panel from the learner's
  // answers, and for the paper, which has none.
  const holdsBack = (version, trace, view, at, answers = State.answers) => view === 'lesson'
    && of(trace).some((q) => q.at === at && !((answers.get(version) || new Map()).get(q.id) || {}).checked);

  // An answer is kept as its choice's place in the list, the same in every
  // language: { choice, checked }.
  let builtFor = null; // [version, trace, language]
  const chosenOf = (question, given) => question.choices[given.choice];
  let nodes = [];

  function paint(version, question, box) {
    const given = answersOf(version).get(question.id);
    const said = box.querySelector('[data-feedback]');
    for (const input of box.querySelectorAll('input')) input.checked = given !== undefined && input.value === chosenOf(question, given);
    box.querySelector('fieldset').disabled = Boolean(given && given.checked);
    if (given && given.checked) {
      const right = chosenOf(question, given) === question.right;
      said.setAttribute('data-correct', String(right));
      const mistake = mistakeOf(question, chosenOf(question, given));
      if (mistake) said.setAttribute('data-misconception', mistake);
      else said.removeAttribute('data-misconception');
      said.className = `feedback ${right ? 'right' : 'wrong'}`;
      const words = feedback(question, chosenOf(question, given));
      if (said.textContent !== words) said.textContent = words;
    } else {
      said.removeAttribute('data-correct');
      said.removeAttribute('data-misconception');
      said.className = 'feedback';
      said.textContent = '';
    }
  }

  function questionBox(version, question) {
    const name = `question-${question.id}`;
    const group = element('fieldset', {}, element('legend', {}, element('span', { class: 'predict' }, say('question.predict')), ' ',
      ...asked(question)));
    question.choices.forEach((choice, i) => {
      const id = `${name}-${i}`;
      group.append(element('div', { class: 'option' },
        element('input', { type: 'radio', name, id, value: choice }),
        element('label', { for: id }, element('span', { class: 'letter' }, lettered(i)), ' ',
          element('span', { class: 'words' }, choice))));
    });
    const check = element('button', { type: 'button', 'data-check': '' }, say('question.check'));
    group.append(check);
    const said = element('p', { class: 'feedback', 'data-feedback': '', role: 'status', tabindex: '-1' });
    const box = element('div', { class: 'question', 'data-question': question.id, hidden: '' }, group, said);
    // A checked answer is final, whatever event says otherwise: the group
    // is shown as it was answered.
    const closed = () => Boolean((answersOf(version).get(question.id) || {}).checked);
    group.addEventListener('change', (event) => {
      if (closed()) {
        paint(version, question, box);
        return;
      }
      change({ answers: { version, id: question.id, choice: question.choices.indexOf(event.target.value), checked: false } });
    });
    check.addEventListener('click', () => {
      if (closed()) return;
      const chosen = group.querySelector('input:checked');
      if (!chosen) {
        said.removeAttribute('data-correct');
        said.textContent = say('question.choose-first');
        return;
      }
      // Painted closed as the state changes.
      change({ answers: { version, id: question.id, choice: question.choices.indexOf(chosen.value), checked: true } });
      // The group is now closed; the learner's place is the feedback.
      said.focus();
      box.dispatchEvent(new CustomEvent('predicted', { bubbles: true,
        detail: { version, question, choice: chosen.value } }));
    });
    return box;
  }

  // Done: every question a version asks checked. One with no answer given
  // is not, and its trace may not be read yet.
  const done = (version) => answersOf(version).size > 0
    && of(Versions.traceOf(version)).every((q) => Boolean((answersOf(version).get(q.id) || {}).checked));

  // The score, and the next version still to do, in the switch's order;
  // with none left and nothing here either, that all are done.
  function score(version, questions) {
    const given = answersOf(version);
    const checked = questions.filter((q) => given.has(q.id) && given.get(q.id).checked);
    const right = checked.filter((q) => chosenOf(q, given.get(q.id)) === q.right).length;
    const unanswered = questions.length - checked.length;
    const next = Versions.names.find((name) => name !== version && !done(name));
    const said = [say('score.summary', { right, total: questions.length, wrong: checked.length - right, unanswered })];
    if (unanswered) said.push(say('score.step-back'));
    if (next) said.push(say(unanswered ? 'score.then-try' : 'score.now-try', { version: quoted(Versions.labelOf(next)) }));
    else if (!unanswered) said.push(say('score.all-done'));
    return said.join(' ');
  }

  // The question at a lesson step, the score at its last; at = null hides
  // them all (another view). A question's box is made when its step is
  // first shown, not before the first step is drawn.
  function show(version, trace, at) {
    const area = document.getElementById('questions');
    if (!area) return;
    if (!builtFor || builtFor[0] !== version || builtFor[1] !== trace || builtFor[2] !== Messages.language()) {
      nodes = of(trace).map((question) => ({ question, box: null }));
      area.replaceChildren(element('p', { class: 'score', 'data-score': '', role: 'status', hidden: '' }));
      builtFor = [version, trace, Messages.language()];
    }
    const scored = area.querySelector('[data-score]');
    for (const node of nodes) {
      const here = at === node.question.at;
      if (here && !node.box) {
        node.box = questionBox(version, node.question);
        area.insertBefore(node.box, scored);
      }
      if (!node.box) continue;
      if (here) paint(version, node.question, node.box);
      node.box.hidden = !here;
    }
    const last = at !== null && at === Model.stepsOf(trace, 'lesson').length - 1 && nodes.length > 0;
    scored.hidden = !last;
    scored.textContent = last ? score(version, nodes.map((node) => node.question)) : '';
  }

  // The checked answers of a version, by question id: each choice's place
  // in its question's list.
  const answered = (version) => new Map([...answersOf(version)].filter(([, a]) => a.checked)
    .map(([id, a]) => [id, a.choice]));
  // On screen in the lesson, from the state; an answer checked, here or
  // given back by a course site, is painted closed at once.
  const follow = () => State.version !== null
    && show(State.version, Versions.traceOf(State.version), State.view === 'lesson' ? State.at : null);
  subscribe(['version', 'view', 'at', 'language'], follow);
  subscribe(['answers'], (patch) => patch.answers.checked && follow());

  return { of, asked, holdsBack, answered, letter, lettered, mistakeOf };
})();

// SPDX-License-Identifier: MIT
//
// Predict, then see: at a few steps of the lesson the learner is asked what
// the call or the next line will do, before the page shows it. Each
// question, its choices, its right answer and the reason are worked out
// from the trace (its output, its frames and the changes its instructions
// made), so a page built from another trace asks with that trace's answers.
// Answers are the state's, per version, while the page is open; what keeps
// them longer (a course site) hears of each as a 'predicted' event, reads
// them with answered and gives them back through the state.

import { State, change, subscribe, answersOf } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { Misconceptions } from './misconceptions.js';

export const Questions = (() => {
  const { element } = Draw;
  const { say } = Messages;
  const linesOf = (text) => text.split('\n').filter((line) => line !== '');
  const quoted = (text) => say('question.quoted', { text });
  const unique = (values) => [...new Set(values.map(String))];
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

  const { changesBetween } = Model;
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

  const valueIn = Model.valueOf;

  // The questions of a trace's lesson, each at its step (`at` counts the
  // lesson's steps from 0).
  function make(trace) {
    const shown = Model.stepsOf(trace, 'lesson');
    const steps = trace.steps;
    const questions = [];
    // The first call main makes into a function the lesson follows, and
    // the step back in main after it.
    const callAt = shown.findIndex((index, n) => n > 0 && steps[index].event === 'call'
      && steps[index].frames.length === 2);
    if (callAt < 1) return questions;
    const backAt = shown.findIndex((index, n) => n > callAt && steps[index].frames.length < 2);
    if (backAt < 0) return questions;
    const call = shown[callAt];
    const before = steps[shown[callAt - 1]];
    const back = steps[shown[backAt]];
    const pairs = Model.partners(trace, call);
    // A stale read's words: the caller's variable the routine changed
    // first, from its value then to the one it ends with.
    const staleWords = () => {
      const first = during.find((c) => pairs.some((p) => c.variable === theirsKey(p)));
      const p = first && pairs.find((q) => theirsKey(q) === first.variable);
      return p ? { owner: theirsKey(p), was: first.from, now: first.to } : { owner: '', was: '', now: '' };
    };
    const wasOf = (p) => Facts.shown(valueIn(before, p.caller, p.theirs.name));
    const during = changesBetween(trace, shown[callAt - 1], shown[backAt]);
    const code = (step) => Model.codeAt(trace, step.file, step.line).trim();

    // Before the call: the next line of output.
    const printed = linesOf(before.stdout);
    const all = linesOf(steps[steps.length - 1].stdout);
    if (printed.length && all.length > printed.length) {
      const last = printed[printed.length - 1];
      const right = all[printed.length];
      const count = printed.length + 1;
      const reasons = pairs.map((p) => story(p, during, wasOf(p)));
      // What the line would print had the learner a mistaken model of the
      // call: the first line's words read as the caller's values before it.
      const mistakes = later(() => {
        const mistakes = new Map();
        const end = steps[shown[backAt - 1]];
        const words = last.split(' ');
        const named = words.map((word) => before.frames[0].variables.find((v) => Facts.shown(v.value) === word));
        // Each model changes what it is about in every parameter alike: a
        // variable written through its parameter kept as it was, one whose
        // parameter's own box changed taking what that box ends with (a
        // pointer's, what it ends pointing at).
        const wroteTo = (p) => during.some((c) => c.variable === theirsKey(p));
        const about = (p) => (wroteTo(p) ? Misconceptions.keptThough(p) : Misconceptions.changedThough(p, true));
        const thought = (p) => {
          if (wroteTo(p)) return wasOf(p);
          const own = valueIn(end, p.callee, p.parameter.name);
          if (p.how === 'copy') return Facts.shown(own);
          const at = String(own).match(/0x[0-9a-f]+/i);
          const there = at && back.frames[0].variables.find((v) => v.address === at[0]);
          return there ? Facts.shown(there.value) : null;
        };
        for (const model of named.every(Boolean) ? pairs.filter(about) : []) {
          const id = about(model).id;
          const line = named.map((v) => {
            const p = pairs.find((q) => q.theirs.name === v.name && about(q) && about(q).id === id);
            return p ? thought(p) : Facts.shown(valueIn(back, before.frames[0].function, v.name));
          }).join(' ');
          if (line !== right && !mistakes.has(line)) mistakes.set(line, about(model));
        }
        // The routine's lines taken all at once.
        const held = Misconceptions.allAtOnce(trace, shown.slice(callAt, backAt));
        const stale = held && named.map((v) => Facts.shown(held.get(`${before.frames[0].function}.${v.name}`))).join(' ');
        if (stale && stale !== right && !mistakes.has(stale)) {
          mistakes.set(stale, { id: 'stale-value', words: staleWords(held) });
        }
        return mistakes;
      });
      questions.push({
        id: 'output',
        at: callAt - 1,
        lead: say('question.output.lead', { function: before.function, printed: quoted(last), line: before.line }),
        code: code(before),
        ask: say('question.output.ask', { count }),
        choices: unique([last, last.split(' ').reverse().join(' '), right]).sort(),
        right,
        answer: say('question.output.answer', { count, printed: quoted(right) }),
        reason: reasons.length ? why(reasons) : '',
        mistakes,
      });
    }

    // Inside the call: the first line that changes a value already set.
    for (let n = callAt; n < backAt - 1; n += 1) {
      const changed = changesBetween(trace, shown[n], shown[n + 1]);
      if (!changed.some((c) => c.from !== null && c.from !== undefined)) continue;
      const step = steps[shown[n]];
      const callerName = step.frames[0].function;
      const theirs = unique(changed.filter((c) => c.variable.startsWith(`${callerName}.`))
        .map((c) => Facts.whose(callerName, c.variable.slice(callerName.length + 1))));
      const names = unique(pairs.map(whose).concat(theirs));
      const none = say('question.line.none');
      const right = theirs.length ? listed(theirs) : none;
      const involved = pairs.filter((p) => changed.some((c) => c.variable === own(p) || c.variable === theirsKey(p)));
      const reason = involved.map((p) => story(p, changed, Facts.shown(valueIn(step, p.caller, p.theirs.name))));
      // A caller's variable taken as changed: one whose copy changed, or
      // one the line reads; none taken as changed where one was written.
      const mistakes = later(() => {
        const mistakes = new Map();
        const stored = changed.map((c) => String(c.to));
        for (const p of pairs) {
          if (theirs.includes(whose(p))) continue;
          const found = changed.some((c) => c.variable === own(p)) ? Misconceptions.changedThough(p, false)
            : stored.includes(Facts.shown(valueIn(step, p.caller, p.theirs.name))) && Misconceptions.readThough(p);
          if (found) mistakes.set(whose(p), found);
        }
        const written = pairs.find((p) => theirs.includes(whose(p)));
        if (written && Misconceptions.keptThough(written)) mistakes.set(none, Misconceptions.keptThough(written));
        return mistakes;
      });
      questions.push({
        id: 'line',
        at: n,
        lead: say('question.line.lead', { function: step.function, line: step.line }),
        code: code(step),
        ask: say('question.line.ask', { caller: callerName }),
        choices: unique(names.concat(theirs.length > 1 ? [right] : [], [none])),
        right,
        answer: theirs.length ? say('question.line.answer', { variables: right })
          : say('question.line.answer-none', { caller: callerName }),
        reason: reason.length ? why(reason) : '',
        mistakes,
      });
      break;
    }

    // Before the return: what the caller's first variable will hold.
    const lastAsked = questions.length ? questions[questions.length - 1].at : callAt - 1;
    const p = pairs[0];
    // A routine that hands back a value leaves main's variables to its
    // caller's line: what they hold after the return is not the call's.
    if (p && backAt - 1 > lastAsked && back.frames.length && !back.returned) {
      const step = steps[shown[backAt - 1]];
      const right = Facts.shown(valueIn(back, p.caller, p.theirs.name));
      const was = wasOf(p);
      // Kept: the value before the call; changed back: any other.
      const fits = (choice) => choice !== right && (right !== was ? choice === was : true);
      const mistakes = later(() => {
        const found = right !== was ? Misconceptions.keptThough(p) : Misconceptions.changedThough(p, true);
        const made = new Map(found ? questions.find((q) => q.id === 'return').choices.filter(fits)
          .map((c) => [c, found]) : []);
        // The routine's lines taken all at once.
        const held = Misconceptions.allAtOnce(trace, shown.slice(callAt, backAt));
        const stale = held && Facts.shown(held.get(theirsKey(p)));
        if (stale && stale !== right && !made.has(stale)) made.set(stale, { id: 'stale-value', words: staleWords(held) });
        return made;
      });
      const after = p.how === 'copy'
        ? say('question.return.copy', { parameter: Facts.whose(p.callee, p.parameter.name) })
        : say('question.return.same');
      questions.push({
        id: 'return',
        at: backAt - 1,
        lead: say('question.return.lead', { function: step.function, caller: p.caller }),
        code: '',
        ask: say('question.return.ask', { owner: whose(p) }),
        // The others' first values too: what it would hold had they been exchanged.
        choices: unique([wasOf(p), right, Facts.shown(valueIn(step, p.caller, p.theirs.name)),
          Facts.shown(valueIn(step, p.callee, p.parameter.name)), ...pairs.slice(1).map(wasOf)])
          // A number's choices are numbers: a pointer's own value is no answer.
          .filter((v) => v !== Facts.shown(undefined) && (!/^-?\d+$/.test(right) || /^-?\d+$/.test(v))).sort(),
        right,
        answer: say('question.return.answer', { owner: whose(p), value: right }),
        reason: say('question.return.why', { story: story(p, during, wasOf(p)), after }),
        mistakes,
      });
    }
    // A question with one choice asks nothing.
    return questions.filter((question) => question.choices.length > 1);
  }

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

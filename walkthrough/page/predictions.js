// SPDX-License-Identifier: MIT
//
// What the lesson asks the learner to predict, as data, with no page and
// no words: at which step, the choices, the right one and the
// misconception each wrong one fits, all from the trace (its output, its
// frames and the changes its instructions made), so a page built from
// another trace asks with that trace's answers. A choice is a printed
// line, a value as the trace holds it, or a set of the caller's variables
// by "function.name"; the questions' module words them.

import * as Model from './model.js';
import { Misconceptions } from './misconceptions.js';

const linesOf = (text) => text.split('\n').filter((line) => line !== '');
// A value as the trace writes it, a pair's as C++ does; a choice is one.
const text = (value) => (value !== null && typeof value === 'object'
  ? `{${Object.values(value).map(text).join(', ')}}` : String(value));
const uniqueBy = (values, keyOf) => values.filter((v, n) => values.findIndex((w) => keyOf(w) === keyOf(v)) === n);
// Worked out when first asked for: a wrong answer's misconception is not
// needed to draw the first step.
const later = (make) => {
  let made = null;
  return () => (made = made || make());
};
const { changesBetween, valueOf } = Model;
const theirsKey = (p) => `${p.caller}.${p.theirs.name}`;
const own = (p) => `${p.callee}.${p.parameter.name}`;

// Each question: { id, at (the lesson's step, from 0), step (its trace
// index), choices, right (its choice's place), mistakes () -> Map(a
// choice's place -> misconception), and what its words need: `stories`,
// each a parameter p with the changes it is told from and `was`, the
// caller's value before them }.
function make(trace) {
  const shown = Model.stepsOf(trace, 'lesson');
  const { steps } = trace;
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
  const during = changesBetween(trace, shown[callAt - 1], shown[backAt]);
  const wasOf = (p) => valueOf(before, p.caller, p.theirs.name);
  // A stale read's words: the caller's variable the routine changed
  // first, from its value then to the one it ends with.
  const staleWords = () => {
    const first = during.find((c) => pairs.some((p) => c.variable === theirsKey(p)));
    const p = first && pairs.find((q) => theirsKey(q) === first.variable);
    return p ? { owner: theirsKey(p), was: first.from, now: first.to } : { owner: '', was: '', now: '' };
  };
  // The routine's lines taken all at once: what it leaves in `key`.
  const allAtOnce = later(() => Misconceptions.allAtOnce(trace, shown.slice(callAt, backAt)));
  const asked = (question, keyOf, mistaken) => {
    const place = (choice) => question.choices.findIndex((c) => keyOf(c) === keyOf(choice));
    questions.push({ ...question, right: place(question.right), mistakes: later(() => new Map([...mistaken()]
      .map(([choice, found]) => [place(choice), found]).filter(([at]) => at >= 0))) });
  };

  // Before the call: the next line of output.
  const printed = linesOf(before.stdout);
  const all = linesOf(steps[steps.length - 1].stdout);
  if (printed.length && all.length > printed.length) {
    const last = printed[printed.length - 1];
    const right = all[printed.length];
    // What the line would print had the learner a mistaken model of the
    // call: the first line's words read as the caller's values before it.
    const mistaken = () => {
      const mistakes = new Map();
      const end = steps[shown[backAt - 1]];
      const named = last.split(' ').map((word) => before.frames[0].variables.find((v) => v.value !== undefined
        && text(v.value) === word));
      // Each model changes what it is about in every parameter alike: a
      // variable written through its parameter kept as it was, one whose
      // parameter's own box changed taking what that box ends with (a
      // pointer's, what it ends pointing at).
      const wroteTo = (p) => during.some((c) => c.variable === theirsKey(p));
      const about = (p) => (wroteTo(p) ? Misconceptions.keptThough(p) : Misconceptions.changedThough(p, true));
      const thought = (p) => {
        if (wroteTo(p)) return text(wasOf(p));
        const mine = valueOf(end, p.callee, p.parameter.name);
        if (p.how === 'copy') return text(mine);
        const at = String(mine).match(/0x[0-9a-f]+/i);
        const there = at && back.frames[0].variables.find((v) => v.address === at[0]);
        return there ? text(there.value) : null;
      };
      for (const model of named.every(Boolean) ? pairs.filter(about) : []) {
        const { id } = about(model);
        const line = named.map((v) => {
          const p = pairs.find((q) => q.theirs.name === v.name && about(q) && about(q).id === id);
          return p ? thought(p) : text(valueOf(back, before.frames[0].function, v.name));
        }).join(' ');
        // A model of a change that foresees none shows nothing: a routine
        // whose copies keep their values, copied back, leaves main as it was.
        if (line === last && !wroteTo(model)) continue;
        if (line !== right && !mistakes.has(line)) mistakes.set(line, about(model));
      }
      const held = allAtOnce();
      const stale = held && named.map((v) => text(held.get(`${before.frames[0].function}.${v.name}`))).join(' ');
      if (stale && stale !== right && !mistakes.has(stale)) mistakes.set(stale, { id: 'stale-value', words: staleWords() });
      return mistakes;
    };
    asked({
      id: 'output',
      at: callAt - 1,
      step: shown[callAt - 1],
      printed: last,
      count: printed.length + 1,
      choices: [...new Set([last, last.split(' ').reverse().join(' '), right])].sort(),
      right,
      stories: pairs.map((p) => ({ p, changes: during, was: wasOf(p) })),
    }, String, mistaken);
  }

  // Inside the call: the first line that changes a value already set. A
  // choice is the caller's variables it changes, none for none.
  const together = (keys) => keys.join(' ');
  for (let n = callAt; n < backAt - 1; n += 1) {
    const changed = changesBetween(trace, shown[n], shown[n + 1]);
    if (!changed.some((c) => c.from !== null && c.from !== undefined)) continue;
    const step = steps[shown[n]];
    const caller = step.frames[0].function;
    const theirs = [...new Set(changed.filter((c) => c.variable.startsWith(`${caller}.`)).map((c) => c.variable))];
    const none = [];
    const involved = pairs.filter((p) => changed.some((c) => c.variable === own(p) || c.variable === theirsKey(p)));
    // A caller's variable taken as changed: one whose copy changed, or
    // one the line reads; none taken as changed where one was written.
    const mistaken = () => {
      const mistakes = new Map();
      const stored = changed.map((c) => text(c.to));
      for (const p of pairs) {
        if (theirs.includes(theirsKey(p))) continue;
        const found = changed.some((c) => c.variable === own(p)) ? Misconceptions.changedThough(p, false)
          : stored.includes(text(valueOf(step, p.caller, p.theirs.name))) && Misconceptions.readThough(p);
        if (found) mistakes.set([theirsKey(p)], found);
      }
      const written = pairs.find((p) => theirs.includes(theirsKey(p)));
      if (written && Misconceptions.keptThough(written)) mistakes.set(none, Misconceptions.keptThough(written));
      return mistakes;
    };
    asked({
      id: 'line',
      at: n,
      step: shown[n],
      caller,
      choices: uniqueBy([...pairs.map(theirsKey), ...theirs].map((k) => [k])
        .concat(theirs.length > 1 ? [theirs] : [], [none]), together),
      right: theirs,
      // A line that changes none of them: why, from each left as it was.
      stories: (involved.length ? involved : pairs)
        .map((p) => ({ p, changes: changed, was: valueOf(step, p.caller, p.theirs.name) })),
    }, together, mistaken);
    break;
  }

  // Before the return: what the caller's first variable will hold.
  const lastAsked = questions.length ? questions[questions.length - 1].at : callAt - 1;
  const p = pairs[0];
  // A routine that hands back a value leaves main's variables to its
  // caller's line: what they hold after the return is not the call's.
  // Where the return lands is the toolchain's: on the caller's line, or
  // past it, once that line has taken what came back.
  const handedBack = Model.effectsBetween(trace, shown[backAt - 1], shown[backAt]).returned;
  if (p && backAt - 1 > lastAsked && back.frames.length && !handedBack) {
    const step = steps[shown[backAt - 1]];
    const right = valueOf(back, p.caller, p.theirs.name);
    const was = wasOf(p);
    // The others' first values too: what it would hold had they been
    // exchanged. A number's choices are numbers: a pointer's own value is
    // no answer.
    const number = (v) => /^-?\d+$/.test(text(v));
    const choices = uniqueBy([was, right, valueOf(step, p.caller, p.theirs.name),
      valueOf(step, p.callee, p.parameter.name), ...pairs.slice(1).map(wasOf)]
      .filter((v) => v !== undefined && (!number(right) || number(v))), text)
      .sort((a, b) => (text(a) < text(b) ? -1 : Number(text(a) > text(b))));
    // Kept: the value before the call; changed back: any other.
    const fits = (choice) => text(choice) !== text(right) && (text(right) !== text(was) ? text(choice) === text(was) : true);
    const mistaken = () => {
      const found = text(right) !== text(was) ? Misconceptions.keptThough(p) : Misconceptions.changedThough(p, true);
      const made = new Map(found ? choices.filter(fits).map((c) => [text(c), found]) : []);
      const held = allAtOnce();
      const stale = held && text(held.get(theirsKey(p)));
      if (stale && stale !== text(right) && !made.has(stale)) made.set(stale, { id: 'stale-value', words: staleWords() });
      return made;
    };
    asked({
      id: 'return',
      at: backAt - 1,
      step: shown[backAt - 1],
      choices,
      right,
      stories: [{ p, changes: during, was }],
    }, text, mistaken);
  }
  // A question with one choice asks nothing, nor one whose answer is none
  // of its choices, nor one with no parameter to tell why from.
  return questions.filter((question) => question.choices.length > 1 && question.right >= 0
    && question.stories.length > 0);
}

const made = new WeakMap();
export function questionsOf(trace) {
  if (!made.has(trace)) made.set(trace, make(trace));
  return made.get(trace);
}

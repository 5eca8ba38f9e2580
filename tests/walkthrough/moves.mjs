// SPDX-License-Identifier: MIT
//
// The moves of the view the learner runs, worked out from a trace: what
// each step asks, the right move, and the wrong moves each mistaken model
// makes; and performing a move as a learner does.

import assert from 'node:assert/strict';
import { drawn, Model, shownSteps, tasksOf } from './browser.mjs';

export const valuesAt = (step) => new Map(step.frames.flatMap((frame) => frame.variables
  .map((v) => [`${frame.function}.${v.name}`, v.value])));

// Each step's move, as the model (walkthrough.model) has it: a store's
// boxes and values, a call's parameters or a reference's binding and what
// each stands for, a return's frame and main's values; with what the
// wrong moves are worked out from.
export function movesOf(trace) {
  const lesson = shownSteps(trace, 'lesson');
  const callAt = (n) => Model.callOf(trace, lesson, n).at;
  const pairsOf = (task) => task.pairs.map((p) => ({ name: p.parameter.name, kind: p.how,
    own: `${p.callee}.${p.parameter.name}`, theirs: `${p.caller}.${p.theirs.name}` }));
  return tasksOf(trace).map((task, n) => {
    if (!task) return null;
    const step = trace.steps[lesson[n]];
    if (task.kind === 'call' || task.kind === 'bind') return { n, kind: task.kind, pairs: pairsOf(task) };
    const deep = step.frames.length > 1;
    const call = trace.steps[lesson[callAt(n)]];
    const pairs = pairsOf(Model.callOf(trace, lesson, n));
    if (task.kind === 'return') {
      return { n, kind: 'return', frame: task.callee, values: task.values.map((v) => {
        const p = pairs.find((q) => q.theirs === v.key);
        return { key: v.key, right: String(v.right), p, was: String(valuesAt(call).get(v.key)),
          end: p && String(valuesAt(step).get(p.own)) };
      }) };
    }
    return { n, kind: 'store', changes: task.changes, pairs, before: valuesAt(step), start: valuesAt(call),
      history: deep ? lesson.slice(callAt(n), n).map((k, j) => ({ at: k, next: lesson[callAt(n) + j + 1] })) : [] };
  }).filter(Boolean);
}

// The wrong moves each mistaken model makes at a step, with its id.
export function mistakenMoves(trace, move) {
  const found = [];
  if (move.kind === 'store') {
    for (const change of move.changes) {
      const to = String(change.to);
      for (const p of move.pairs) {
        if (change.variable === p.theirs && p.kind === 'refers') found.push(['reference-is-copy', { target: p.own, value: to }]);
        if (change.variable === p.theirs && p.kind === 'points') found.push(['pointer-is-pointee', { target: p.own, value: to }]);
        if (change.variable === p.own && p.kind === 'copy') found.push(['copy-is-alias', { target: p.theirs, value: to }]);
      }
      // What the line read: a box holding what it stores. Taken as it was
      // when the routine began, where a line since changed it; or, where
      // it was set from another box, taken to follow that box since.
      for (const [box, now] of move.before) {
        if (box === change.variable || String(now) !== to || !move.start.has(box)) continue;
        const then = move.start.get(box);
        if (then !== null && then !== undefined && String(then) !== to) found.push(['stale-value', { target: change.variable, value: String(then) }]);
        const set = move.history.flatMap(({ at, next }) => trace.steps.slice(at + 1, next + 1)
          .flatMap((s) => (s.instructions || []).flatMap((i) => i.changes || []))
          .filter((c) => c.variable === box).map((c) => ({ c, at }))).at(-1);
        if (!set) continue;
        for (const [source, was] of valuesAt(trace.steps[set.at])) {
          const later = move.before.get(source);
          if (source !== box && String(was) === String(set.c.to) && later !== undefined && String(later) !== to
            && String(later) !== String(was)) {
            found.push(['assignment-links', { target: change.variable, value: String(later) }]);
          }
        }
      }
    }
  }
  if (move.kind === 'call' || move.kind === 'bind') {
    const flip = { refers: ['copy', 'reference-is-copy'], copy: ['refers', 'copy-is-alias'], points: ['refers', 'pointer-is-pointee'] };
    for (const p of move.pairs) {
      const relations = Object.fromEntries(move.pairs.map((q) => [q.name, `${q.kind}:${q.theirs}`]));
      relations[p.name] = `${flip[p.kind][0]}:${p.theirs}`;
      found.push([flip[p.kind][1], { relations }]);
    }
  }
  if (move.kind === 'return') {
    const right = Object.fromEntries(move.values.map((v) => [v.key, v.right]));
    for (const v of move.values.filter((w) => w.p)) {
      if (v.p.kind === 'copy' && v.end !== v.right) found.push(['copy-back', { frame: move.frame, values: { ...right, [v.key]: v.end } }]);
      const id = v.p.kind === 'refers' ? 'reference-is-copy' : 'pointer-is-pointee';
      if (v.p.kind !== 'copy' && v.was !== v.right) found.push([id, { frame: move.frame, values: { ...right, [v.key]: v.was } }]);
    }
  }
  return found;
}

export const rightMove = (move, change) => {
  if (move.kind === 'store') return { target: change.variable, value: String(change.to) };
  if (move.kind === 'call' || move.kind === 'bind') return { relations: Object.fromEntries(move.pairs.map((p) => [p.name, `${p.kind}:${p.theirs}`])) };
  return { frame: move.frame, values: Object.fromEntries(move.values.map((v) => [v.key, v.right])) };
};

// Fills the form as a learner does, by keyboard where a field takes text:
// Enter in the last field checks; once the step is drawn whole, as on a
// page just loaded it may not be yet. The feedback as shown.
export async function perform(page, kind, move) {
  await drawn(page);
  const form = page.locator('[data-simulate]');
  await form.waitFor();
  assert.equal(await form.getAttribute('data-simulate'), kind);
  let last;
  if (kind === 'store') {
    await form.locator(`input[data-target="${move.target}"]`).check();
    last = form.locator('input[data-simulate-value]');
    await last.fill(move.value);
  } else if (kind === 'call' || kind === 'bind') {
    for (const [name, value] of Object.entries(move.relations)) {
      await form.locator(`[data-parameter$=".${name}"] input[value="${value}"]`).check();
    }
  } else {
    await form.locator(`input[data-frame="${move.frame}"]`).check();
    for (const [key, value] of Object.entries(move.values)) {
      last = form.locator(`input[data-simulate-value][data-target="${key}"]`);
      await last.fill(value);
    }
  }
  if (last) await last.press('Enter');
  else await form.locator('[data-simulate-check]').click();
  const feedback = form.locator('[data-simulate-feedback]');
  await feedback.locator('xpath=self::*[@data-correct]').waitFor();
  return { correct: await feedback.getAttribute('data-correct'), misconception: await feedback.getAttribute('data-misconception'),
    said: await feedback.textContent() };
}

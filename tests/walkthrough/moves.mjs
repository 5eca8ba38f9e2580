// SPDX-License-Identifier: MIT
//
// The moves of the view the learner runs, worked out from a trace: what
// each step asks, the right move, and the wrong moves each mistaken model
// makes; and performing a move as a learner does.

import assert from 'node:assert/strict';
import { drawn, lessonVariables, shownSteps, sourceLine } from './browser.mjs';

export const valuesAt = (step) => new Map(step.frames.flatMap((frame) => frame.variables
  .map((v) => [`${frame.function}.${v.name}`, v.value])));

// Each step's move, from the trace: a store's boxes and values, a call's
// parameters and what each stands for, a return's frame and main's values.
export function movesOf(trace) {
  const lesson = shownSteps(trace, 'lesson');
  const used = lessonVariables(trace);
  const callAt = (n) => {
    let at = n;
    while (at > 0 && trace.steps[lesson[at]].event !== 'call') at -= 1;
    return at;
  };
  const partnersAt = (index) => {
    const [main, routine] = trace.steps[index].frames;
    return routine.variables.flatMap((v) => {
      const kind = v.refers_to !== undefined ? 'refers' : (/\*\s*$/.test(v.type) ? 'points' : 'copy');
      const theirs = main.variables.find((m) => (kind === 'copy' ? m.value === v.value && m.value !== null
        : m.address === (v.refers_to ?? v.value)));
      return theirs ? [{ name: v.name, kind, own: `${routine.function}.${v.name}`, theirs: `main.${theirs.name}` }] : [];
    });
  };
  return lesson.map((index, n) => {
    if (n + 1 >= lesson.length) return null;
    const step = trace.steps[index];
    const next = trace.steps[lesson[n + 1]];
    if (next.event === 'call' && next.frames.length > step.frames.length) {
      const pairs = partnersAt(lesson[n + 1]).filter((p) => used.has(p.theirs));
      return pairs.length ? { n, kind: 'call', pairs } : null;
    }
    if (next.frames.length < step.frames.length && step.frames.length > 1) {
      const call = trace.steps[lesson[callAt(n)]];
      const pairs = partnersAt(lesson[callAt(n)]);
      const main = next.frames[0];
      return { n, kind: 'return', frame: step.frames.at(-1).function, values: main.variables
        .filter((v) => used.has(`main.${v.name}`)).map((v) => {
          const p = pairs.find((q) => q.theirs === `main.${v.name}`);
          return { key: `main.${v.name}`, right: String(v.value), p, was: String(valuesAt(call).get(`main.${v.name}`)),
            end: p && String(valuesAt(step).get(p.own)) };
        }) };
    }
    const last = new Map();
    for (const s of trace.steps.slice(index + 1, lesson[n + 1] + 1)) {
      for (const c of (s.instructions || []).flatMap((i) => i.changes || [])) if (used.has(c.variable)) last.set(c.variable, c);
    }
    // A store of what a box already holds leaves no change in the trace:
    // its line, `a = b;` or `*a = b;`, names the box.
    const assigned = /^\s*(\*?)(\w+)\s*=\s*\*?\w+\s*;/.exec(sourceLine(trace, step));
    const routine = step.frames.length > 1 ? step.frames.at(-1) : null;
    const named = assigned && routine && routine.variables.find((v) => v.name === assigned[2]);
    if (named) {
      const at = assigned[1] === '*' ? named.value : named.refers_to;
      const owner = at === undefined ? `${routine.function}.${named.name}`
        : step.frames[0].variables.filter((m) => m.address === at).map((m) => `main.${m.name}`)[0];
      const after = valuesAt(next);
      if (owner && used.has(owner) && !last.has(owner) && after.has(owner)) {
        last.set(owner, { variable: owner, from: valuesAt(step).get(owner), to: after.get(owner) });
      }
    }
    if (!last.size) return null;
    const deep = step.frames.length > 1;
    return { n, kind: 'store', changes: [...last.values()], pairs: deep ? partnersAt(lesson[callAt(n)]) : [],
      before: valuesAt(step), start: valuesAt(trace.steps[lesson[callAt(n)]]), history: deep
        ? lesson.slice(callAt(n), n).map((k, j) => ({ at: k, next: lesson[callAt(n) + j + 1] })) : [] };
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
        if (then !== null && String(then) !== to) found.push(['stale-value', { target: change.variable, value: String(then) }]);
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
  if (move.kind === 'call') {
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
  if (move.kind === 'call') return { relations: Object.fromEntries(move.pairs.map((p) => [p.name, `${p.kind}:${p.theirs}`])) };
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
  } else if (kind === 'call') {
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

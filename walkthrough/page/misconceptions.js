// SPDX-License-Identifier: MIT
//
// The mistaken models of a call, an assignment and a return that a wrong
// answer can show, and how to tell which one it fits. Each is recognised
// from what the learner chose and what the trace shows (how a parameter
// stands for the caller's variable, what a line changed and what it read),
// never from a version's name, so a teacher's version is judged by its own
// run; and a move of "You run it" judged, right or the misconception it
// fits. No words here: a misconception's words name its boxes by
// "function.name" and its values as the trace holds them, and the
// catalogues say them.

import * as Model from './model.js';

export const Misconceptions = (() => {
  // Each id (what a course site is told) and where it is described.
  const CATALOGUE = [
    { id: 'copy-is-alias', described: 'George (2000); Sorva (2012), Table A.1, calls' },
    { id: 'reference-is-copy', described: 'Ma et al. (2011), models of reference assignment; Sorva (2012), Table A.1' },
    { id: 'pointer-is-pointee', described: 'Caceffo et al. (2016); Sorva (2012), Table A.1, references and pointers' },
    { id: 'assignment-links', described: 'Ma et al. (2011); Dehnadi and Bornat (2006): assignment as an equation' },
    { id: 'stale-value', described: 'Dehnadi and Bornat (2006): a sequence of assignments taking place all at once' },
    { id: 'copy-back', described: 'George (2000); Sorva (2012), Table A.1, calls, no. 53' },
    { id: 'assignment-reversed', described: 'Dehnadi and Bornat (2006): assignment from left to right' },
  ];
  const ids = CATALOGUE.map((entry) => entry.id);

  // The words that explain a misconception: the parameter it is about,
  // the caller's variable it stands for, and the address the trace shows.
  const about = (p) => ({
    parameter: p.parameter.name,
    owner: `${p.caller}.${p.theirs.name}`,
    address: p.how === 'copy' ? p.parameter.address : p.theirs.address,
  });

  // The learner holds the caller's variable unchanged where the trace
  // shows it written through the parameter p.
  function keptThough(p) {
    if (p.how === 'refers') return { id: 'reference-is-copy', words: about(p) };
    if (p.how === 'points') return { id: 'pointer-is-pointee', words: about(p) };
    return null;
  }

  // The learner has the caller's variable changed where only p's own box
  // changed: a copy, while the routine runs or once it has returned, or a
  // pointer given another address.
  function changedThough(p, returned) {
    if (p.how === 'points') return { id: 'pointer-is-pointee', words: about(p) };
    if (p.how !== 'copy') return null;
    return { id: returned ? 'copy-back' : 'copy-is-alias', words: about(p) };
  }

  // The learner has a line change the variable it only read.
  const readThough = (p) => ({ id: 'assignment-reversed', words: about(p) });

  const { assignment, boxOf } = Model;
  const lineAt = (trace, step) => assignment(Model.codeAt(trace, step.file, step.line));
  const own = (p) => `${p.callee}.${p.parameter.name}`;
  const theirs = (p) => `${p.caller}.${p.theirs.name}`;

  // A store performed as `move` ({ target, value }) where the trace's line
  // made `change`, at the lesson's step n.
  function ofStore(trace, lesson, n, change, move) {
    const step = trace.steps[lesson[n]];
    const line = lineAt(trace, step);
    // What the line read: its assignment's right-hand side; on another line
    // (a helper's call), the one box that holds what it stores, if one does.
    const holding = [...Model.valuesOf(step)].filter(([box, value]) => box !== change.variable
      && value !== undefined && String(value) === String(change.to)).map(([box]) => box);
    const read = line ? boxOf(step, line.source) : (holding.length === 1 ? holding[0] : null);
    const readName = line ? line.source.name : read && Model.split(read).name;
    const { at, pairs } = Model.callOf(trace, lesson, n);
    // An address where a number goes: a pointer's own value taken for what
    // it points to.
    const pointer = !/^0x/i.test(String(change.to)) && pairs.find((p) => p.how === 'points'
      && [String(p.parameter.value), p.theirs.address].includes(move.value));
    if (pointer) return keptThough(pointer);
    if (move.target !== change.variable) {
      // Written through a parameter, kept in its own box.
      const through = pairs.find((p) => theirs(p) === change.variable && own(p) === move.target);
      if (through) return keptThough(through);
      // Its own box written, taken for the caller's.
      const mine = pairs.find((p) => own(p) === change.variable && theirs(p) === move.target);
      if (mine) return changedThough(mine, false);
      if (read && move.target === read) {
        return { id: 'assignment-reversed', words: { parameter: readName, owner: read, address: '' } };
      }
      return null;
    }
    if (move.value === String(change.to) || !read) return null;
    const now = String(Model.valuesOf(step).get(read));
    const then = String(Model.valuesOf(trace.steps[lesson[at]]).get(read));
    // What it read, as it was before an earlier line changed it.
    if (then !== now && move.value === then) {
      return { id: 'stale-value', words: { owner: read, was: then, now } };
    }
    // What the box read was set from, followed after that line.
    for (let k = n - 1; k >= at; k -= 1) {
      const earlier = trace.steps[lesson[k]];
      const set = lineAt(trace, earlier);
      if (!set || boxOf(earlier, set.target) !== read) continue;
      const from = boxOf(earlier, set.source);
      const later = from && String(Model.valuesOf(step).get(from));
      if (from && move.value === later && later !== now) {
        return { id: 'assignment-links', words: { parameter: readName, owner: from, was: now, now: later } };
      }
      break;
    }
    return null;
  }

  // A parameter of a call taken as `how` ('copy', 'refers', 'points') of
  // the caller's variable `of`, where the trace shows p.
  function ofCall(p, how, of) {
    if (of !== theirs(p) || how === p.how) return null;
    if (p.how === 'refers' && how === 'copy') return keptThough(p);
    if (p.how === 'copy' && how === 'refers') return changedThough(p, false);
    if (p.how === 'points') return keptThough(p);
    return null;
  }

  // At a return, the caller's box chosen to go: the pointers' boxes taken
  // for the variables they point to.
  function ofFrame(pairs, frame, caller) {
    const pointer = frame === caller && pairs.find((p) => p.how === 'points');
    return pointer ? keptThough(pointer) : null;
  }

  // A caller's variable given `value` after the return, where the trace
  // shows `right`; p is its parameter, `was` its value before the call and
  // `end` the parameter's own at the return.
  function ofReturn(p, value, right, was, end) {
    if (value === right) return null;
    if (p.how === 'copy' && value === end) return changedThough(p, true);
    if (p.how !== 'copy' && value === was && was !== right) return keptThough(p);
    return null;
  }

  // The caller's values after the routine's lesson steps (trace indices,
  // from its call to its return) had every line read what it reads as it
  // was when the routine began: the routine's lines taken all at once.
  // Null where a line writes memory and is no assignment of one variable
  // to another, or reads what had no value then.
  function allAtOnce(trace, steps) {
    const start = trace.steps[steps[0]];
    const values = Model.valuesOf(start);
    const held = new Map(values);
    for (let k = 0; k + 1 < steps.length; k += 1) {
      const step = trace.steps[steps[k]];
      const line = lineAt(trace, step);
      // An assignment writes even what leaves a value as it was, which
      // the trace records no change for.
      const writes = line || trace.steps.slice(steps[k] + 1, steps[k + 1] + 1)
        .some((s) => (s.instructions || []).some((i) => (i.changes || []).length));
      if (!writes) continue;
      const target = line && boxOf(step, line.target);
      const source = line && boxOf(step, line.source);
      if (!target || !source || values.get(source) === null || values.get(source) === undefined) return null;
      held.set(target, values.get(source));
    }
    return held;
  }

  // A value as typed matches one of the trace's, as the trace or the page
  // writes it (`shown`: the page's words for a value).
  const sameValue = (given, value, shown) => given === String(value) || given === shown(value);

  // A move judged at lesson step `at`: { right, found (a misconception or
  // null), change, left } for a store; { right, found } otherwise. `done`:
  // the changes of a store already performed.
  function judge(trace, at, task, move, done, shown = String) {
    const lesson = Model.stepsOf(trace, 'lesson');
    if (task.kind === 'store') {
      const left = task.changes.filter((change) => !done.includes(change.variable));
      const match = left.find((change) => change.variable === move.target && sameValue(move.value, change.to, shown));
      if (match) return { right: true, change: match, left: left.length - 1 };
      // The change the move was meant for: the one to its box, or any the
      // move fits a misconception of.
      const meant = left.filter((change) => change.variable === move.target);
      const found = (meant.length ? meant : left).map((change) => ofStore(trace, lesson, at, change,
        { target: move.target, value: move.value })).find(Boolean) || null;
      return { right: false, found };
    }
    if (task.kind === 'call' || task.kind === 'bind') {
      const right = task.pairs.every((p) => move.relations[p.parameter.name] === `${p.how}:${p.caller}.${p.theirs.name}`);
      const found = right ? null : task.pairs.map((p) => {
        const [how, of] = (move.relations[p.parameter.name] || ':').split(/:(.*)/s);
        return ofCall(p, how, of);
      }).find(Boolean) || null;
      return { right, found };
    }
    const frameRight = move.frame === task.callee;
    const right = frameRight && task.values.every((v) => sameValue(move.values[v.key], v.right, shown));
    const found = right ? null : (!frameRight && ofFrame(task.pairs, move.frame, task.caller))
      || task.values.map((v) => v.p && ofReturn(v.p, move.values[v.key],
        String(v.right), String(v.was), v.end === undefined ? undefined : String(v.end))).find(Boolean) || null;
    return { right, found };
  }

  // A move in a few characters, for a course site; and the right one's.
  function response(task, move) {
    if (task.kind === 'store') return `${move.target}=${move.value}`;
    if (task.kind === 'call' || task.kind === 'bind') {
      return task.pairs.map((p) => `${p.parameter.name}:${move.relations[p.parameter.name] || ''}`).join(',');
    }
    return [`-${move.frame}`, ...task.values.map((v) => `${v.key}=${move.values[v.key]}`)].join(',');
  }
  function rightResponse(task) {
    if (task.kind === 'store') return task.changes.map((change) => `${change.variable}=${change.to}`).join(',');
    if (task.kind === 'call' || task.kind === 'bind') {
      return task.pairs.map((p) => `${p.parameter.name}:${p.how}:${p.caller}.${p.theirs.name}`).join(',');
    }
    return [`-${task.callee}`, ...task.values.map((v) => `${v.key}=${v.right}`)].join(',');
  }

  return { CATALOGUE, ids, keptThough, changedThough, readThough, ofStore, ofCall, ofReturn, allAtOnce, judge, response,
    rightResponse };
})();

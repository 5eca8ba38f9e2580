// SPDX-License-Identifier: MIT
//
// The mistaken models of a call, an assignment and a return that a wrong
// answer can show, and how to tell which one it fits. Each is recognised
// from what the learner chose and what the trace shows (how a parameter
// stands for the caller's variable, what a line changed and what it read),
// never from a version's name, so a teacher's version is judged by its own
// run. Their names and explanations are the catalogues'.

import { Messages } from './messages.js';
import { Facts } from './facts.js';

export const Misconceptions = (() => {
  const { say } = Messages;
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
    owner: Facts.whose(p.caller, p.theirs.name),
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

  // A line that assigns one variable to another, each named alone or
  // through a *: what it writes and what it reads. Null for any other line.
  function assignment(code) {
    const found = /^\s*(?:[\w:]+[\s*&]+)*?(\*?)\s*([A-Za-z_]\w*)\s*=\s*(\*?)\s*([A-Za-z_]\w*)\s*;/.exec(code);
    return found && { target: { through: found[1] === '*', name: found[2] },
      source: { through: found[3] === '*', name: found[4] } };
  }
  // The box a side of it stands for at a step, by "function.name": the
  // variable's own, the one it refers to, or through a *, the one at the
  // address it holds.
  function boxOf(step, side) {
    const frame = Facts.innermost(step);
    const variable = frame.variables.find((v) => v.name === side.name);
    if (!variable) return null;
    const address = side.through ? Facts.pointsTo(variable) : variable.refers_to;
    if (address === undefined) return side.through ? null : Facts.key(frame, variable);
    const found = Facts.owner(step, address);
    return found ? Facts.key(found.frame, found.variable) : null;
  }
  const ownerOf = (box) => Facts.whose(box.slice(0, box.indexOf('.')), box.slice(box.indexOf('.') + 1));
  const lineAt = (trace, step) => assignment(Facts.codeAt(trace, step.file, step.line));
  // The lesson's call the step is in, and how its parameters stand.
  function callOf(trace, lesson, n) {
    const depth = trace.steps[lesson[n]].frames.length;
    let at = n;
    while (at > 0 && trace.steps[lesson[at]].event !== 'call') at -= 1;
    const call = trace.steps[lesson[at]];
    return depth > 1 && call.event === 'call' && call.frames.length === depth
      ? { at, pairs: Facts.partners(trace, lesson[at]) } : { at: n, pairs: [] };
  }
  const own = (p) => `${p.callee}.${p.parameter.name}`;
  const theirs = (p) => `${p.caller}.${p.theirs.name}`;

  // A store performed as `move` ({ target, value }) where the trace's line
  // made `change`, at the lesson's step n.
  function ofStore(trace, lesson, n, change, move) {
    const step = trace.steps[lesson[n]];
    const line = lineAt(trace, step);
    const read = line && boxOf(step, line.source);
    const { at, pairs } = callOf(trace, lesson, n);
    if (move.target !== change.variable) {
      // Written through a parameter, kept in its own box.
      const through = pairs.find((p) => theirs(p) === change.variable && own(p) === move.target);
      if (through) return keptThough(through);
      // Its own box written, taken for the caller's.
      const mine = pairs.find((p) => own(p) === change.variable && theirs(p) === move.target);
      if (mine) return changedThough(mine, false);
      if (read && move.target === read) {
        return { id: 'assignment-reversed', words: { parameter: line.source.name, owner: ownerOf(read), address: '' } };
      }
      return null;
    }
    if (move.value === String(change.to) || !read) return null;
    const now = String(Facts.valuesOf(step).get(read));
    const then = String(Facts.valuesOf(trace.steps[lesson[at]]).get(read));
    // What it read, as it was before an earlier line changed it.
    if (then !== now && move.value === then) {
      return { id: 'stale-value', words: { owner: ownerOf(read), was: then, now } };
    }
    // What the box read was set from, followed after that line.
    for (let k = n - 1; k >= at; k -= 1) {
      const earlier = trace.steps[lesson[k]];
      const set = lineAt(trace, earlier);
      if (!set || boxOf(earlier, set.target) !== read) continue;
      const from = boxOf(earlier, set.source);
      const later = from && String(Facts.valuesOf(step).get(from));
      if (from && move.value === later && later !== now) {
        return { id: 'assignment-links', words: { parameter: line.source.name, owner: ownerOf(from), was: now, now: later } };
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
    const values = Facts.valuesOf(start);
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

  // Why the answer fits it, in the page's language.
  function explain(found) {
    return say('misconception.named', { name: say(`misconception.${found.id}.name`),
      explanation: say(`misconception.${found.id}.explain`, found.words) });
  }

  return { CATALOGUE, ids, keptThough, changedThough, readThough, explain, assignment, boxOf, ofStore, ofCall, ofReturn, allAtOnce };
})();

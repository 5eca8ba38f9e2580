// SPDX-License-Identifier: MIT
//
// The lesson's model: what each line of a trace does to memory, worked out
// once per trace from the kinds its types record, with no page and no
// words. Which steps each view shows, which variables the exchange uses,
// how each parameter of a call stands for its caller's variable, and what
// the learner performs at each step of "You run it" and how a move is
// judged (the misconceptions' module judges it). Every view reads it; node
// reads it as it is.

// The functions a learner follows; a call into any other of ours is one step.
const LESSON = new Set(['main', 'exchange_values']);

export const key = (frame, variable) => `${frame.function}.${variable.name}`;
export const innermost = (step) => step.frames[step.frames.length - 1];
export const codeAt = (trace, file, line) => ((trace.sources[file] || '').split('\n')[line - 1] || '');
export const split = (id) => ({ function: id.slice(0, id.indexOf('.')), name: id.slice(id.indexOf('.') + 1) });
const HEX = /^0x[0-9a-f]+$/i;
// Whether two values of the trace are the same: a pair's, a list of its
// numbers, by what it holds.
export const same = (a, b) => a === b || (typeof a === 'object' && typeof b === 'object' && a !== null && b !== null
  && JSON.stringify(a) === JSON.stringify(b));
const POINTER = /\*(?:\s*(?:const|volatile)\b)*\s*$/;
const INTEGER = /^(?:std::)?(?:u?int(?:8|16|32|64)?_t|size_t|ptrdiff_t|bool|(?:(?:un)?signed\s+)?(?:char|short|int|long|long\s+long)(?:\s+int)?|(?:un)?signed)$/;

// What a variable is, from its type: 'reference', 'pointer' (however its
// own constness is written), 'integer', or 'other' (a pair, an optional),
// whose value the page shows but cannot judge.
export function kindOf(variable) {
  const type = String(variable.type || '').trim();
  if (variable.refers_to !== undefined || /&\s*$/.test(type)) return 'reference';
  if (POINTER.test(type)) return 'pointer';
  const bare = type.replace(/\b(?:const|volatile)\b/g, ' ').replace(/\s+/g, ' ').trim();
  return INTEGER.test(bare) ? 'integer' : 'other';
}
// Whether a value is one the learner can be asked for and judged on.
export const judgeable = (variable) => ['integer', 'pointer'].includes(kindOf(variable));

// The address a pointer holds; undefined for anything else. At a step,
// a reference to a pointer that is no variable of ours (one the call made
// from &x) holds what that pointer holds, and stands for it as a pointer
// does; one to a pointer of ours stays a reference to it.
export function pointsTo(variable, step) {
  if (!HEX.test(String(variable.value))) return undefined;
  const kind = kindOf(variable);
  if (kind === 'pointer') return variable.value;
  const referred = kind === 'reference' && step && variable.refers_to !== undefined
    && POINTER.test(String(variable.type || '').replace(/&\s*$/, '').trim());
  return referred && !owner(step, variable.refers_to) ? variable.value : undefined;
}

// Which variable of a frame of ours lives at an address.
export function owner(step, address) {
  for (const frame of step.frames) {
    for (const variable of frame.variables) {
      if (variable.address === address) return { frame, variable };
    }
  }
  return null;
}

// Values by "function.name".
export function valuesOf(step) {
  const values = new Map();
  if (!step) return values;
  for (const frame of step.frames) {
    for (const variable of frame.variables) values.set(key(frame, variable), variable.value);
  }
  return values;
}
export function variableOf(step, functionName, name) {
  const frame = step.frames.find((f) => f.function === functionName);
  return frame && frame.variables.find((v) => v.name === name);
}
export const valueOf = (step, functionName, name) => (variableOf(step, functionName, name) || {}).value;

// The step that entered the frame at `depth` of step `index`: the walk back
// to its call.
export function entryOf(trace, index, depth = trace.steps[index].frames.length - 1) {
  const name = trace.steps[index].frames[depth].function;
  let entry = index;
  while (entry > 0 && trace.steps[entry - 1].frames.length > depth
    && trace.steps[entry - 1].frames[depth].function === name) entry -= 1;
  return entry;
}

// What the lines run after step `from`, up to step `to`, changed: each
// variable once, in the order first changed, from its first value held
// (null where it had none) to its last. From the instructions' record, and
// from the frames that live through both steps, where a variable of a block
// entered again (a loop's) is set without a record.
export function changesBetween(trace, from, to) {
  const found = new Map();
  for (const step of trace.steps.slice(from + 1, to + 1)) {
    for (const instruction of step.instructions || []) {
      for (const change of instruction.changes || []) {
        const was = found.get(change.variable);
        found.set(change.variable, { variable: change.variable,
          from: was && was.from !== null && was.from !== undefined ? was.from : change.from, to: change.to });
      }
    }
  }
  const before = trace.steps[from];
  const after = trace.steps[to];
  const lives = (depth) => trace.steps.slice(from, to + 1).every((step) => step.frames.length > depth
    && step.frames[depth].function === before.frames[depth].function)
    && (depth === 0 || entryOf(trace, to, depth) <= from);
  before.frames.forEach((frame, depth) => {
    if (!lives(depth)) return;
    for (const variable of after.frames[depth].variables) {
      const id = key(frame, variable);
      if (found.has(id) || kindOf(variable) === 'reference' || variable.value === undefined || variable.value === null) continue;
      const was = frame.variables.find((v) => v.name === variable.name);
      if (was && !same(was.value, variable.value)) found.set(id, { variable: id, from: was.value ?? null, to: variable.value });
    }
  });
  return [...found.values()];
}

// What the lines run from step `before` to step `index` did, as the
// frames show it: each variable of ours given another value (`via`: the
// reference or pointer of the innermost frame it was written through,
// where it is another frame's; `copy`: the caller's variable a parameter
// was copied from), each reference bound to a box, and what a routine
// handed back to this frame.
export function effectsBetween(trace, before, index) {
  const step = trace.steps[index];
  const old = valuesOf(trace.steps[before]);
  const inner = innermost(step);
  const copied = copies(trace, index);
  // Of the names a box has in the innermost frame, the one the line wrote
  // through, where it names one.
  const line = assignment(codeAt(trace, trace.steps[before].file, trace.steps[before].line));
  const named = (candidates) => candidates.find((v) => line && v.name === line.target.name) || candidates[0];
  const changes = [];
  for (const frame of step.frames) {
    for (const variable of frame.variables) {
      const id = key(frame, variable);
      if (kindOf(variable) === 'reference' || variable.value === undefined || !old.has(id)
        || same(variable.value, old.get(id))) continue;
      let via = null;
      if (frame !== inner) {
        const through = named(inner.variables.filter((v) => v.refers_to === variable.address));
        const pointer = named(inner.variables.filter((v) => pointsTo(v, step) === variable.address));
        if (through) via = { how: 'refers', name: through.name };
        else if (pointer) via = { how: 'points', name: pointer.name };
      }
      changes.push({ variable: id, frame: frame.function, name: variable.name, from: old.get(id), to: variable.value,
        via, copy: copied.get(id) || null });
    }
  }
  // A line that stores what its box holds already changes nothing the
  // trace records: the line says which box it wrote.
  const target = line && index === before + 1 && inner.function === trace.steps[before].function
    && boxOf(trace.steps[before], line.target);
  if (target && !changes.some((c) => c.variable === target)) {
    const { function: fn, name } = split(target);
    const variable = variableOf(step, fn, name);
    if (variable && variable.value !== undefined && same(variable.value, old.get(target))) {
      const via = fn === inner.function ? null : { how: line.target.through ? 'points' : 'refers', name: line.target.name };
      changes.push({ variable: target, frame: fn, name, from: variable.value, to: variable.value, via, copy: null,
        again: true });
    }
  }
  const back = trace.steps.slice(before + 1, index + 1).reverse().find((s) => s.returned
    && s.returned.value !== undefined && s.function === step.function && s.frames.length === step.frames.length);
  return { changes, binds: bindsBetween(trace, before, index), returned: back ? back.returned : null };
}

// The references of the innermost frame bound between two steps of it,
// each as a call's parameter is: the box it names from then on.
function bindsBetween(trace, before, index) {
  const step = trace.steps[index];
  const inner = innermost(step);
  const was = inner && trace.steps[before].frames[step.frames.length - 1];
  if (!was || was.function !== inner.function) return [];
  return inner.variables.map((variable) => {
    const target = variable.refers_to !== undefined && owner(step, variable.refers_to);
    const then = was.variables.find((v) => v.name === variable.name);
    if (!target || (then && then.refers_to === variable.refers_to)) return null;
    return { parameter: variable, theirs: target.variable, how: 'refers', callee: inner.function,
      caller: target.frame.function };
  }).filter(Boolean);
}

// For a parameter taken by value, the caller's variable it was copied from: the
// one of the caller's that held the same value when the call began, where
// only one did. On a function's first line only its parameters hold
// values: no local's declaration has run yet.
export function copies(trace, index) {
  const found = new Map();
  const step = trace.steps[index];
  for (let depth = 1; depth < step.frames.length; depth += 1) {
    const start = trace.steps[entryOf(trace, index, depth)];
    const callee = start.frames[depth];
    const caller = start.frames[depth - 1];
    for (const parameter of callee.variables) {
      if (kindOf(parameter) !== 'integer' || parameter.address === undefined) continue;
      if (!/^-?\d+$/.test(String(parameter.value))) continue;
      const matches = caller.variables.filter((v) => v.address !== undefined && v.value === parameter.value);
      if (matches.length === 1) found.set(key(callee, parameter), { frame: caller.function, name: matches[0].name });
    }
  }
  return found;
}

// How a variable of the innermost frame stands to one of `others`' (a
// step's frames): it refers to it, holds its address, or was copied from
// it. Null where it stands for none.
function standsFor(trace, index, frame, variable, within) {
  const step = trace.steps[index];
  const at = (address) => within.find((v) => v.address !== undefined && v.address === address);
  const pointed = String(variable.points_to ?? pointsTo(variable, step) ?? '').match(/0x[0-9a-f]+/i);
  if (variable.refers_to !== undefined && at(variable.refers_to)) return { theirs: at(variable.refers_to), how: 'refers' };
  if (pointed && at(pointed[0])) return { theirs: at(pointed[0]), how: 'points' };
  const copy = copies(trace, index).get(key(frame, variable));
  const theirs = copy && within.find((v) => v.name === copy.name);
  return theirs && step ? { theirs, how: 'copy' } : null;
}

// How each parameter of a call stands to a variable of its caller.
export function partners(trace, call) {
  const step = trace.steps[call];
  const callee = innermost(step);
  const caller = step.frames[step.frames.length - 2];
  const found = [];
  for (const parameter of callee.variables) {
    const stands = standsFor(trace, call, callee, parameter, caller.variables);
    if (stands && !found.some((p) => p.theirs.name === stands.theirs.name)) {
      found.push({ parameter, ...stands, callee: callee.function, caller: caller.function });
    }
  }
  return found;
}

// What the exchange uses: the variables of the routine main's lesson
// steps into, those of its blocks too (a loop's, in scope only inside it),
// and main's that its parameters stand for. Null for a trace that makes no
// such call.
const usedBy = new WeakMap();
export function exchangeUses(trace) {
  if (usedBy.has(trace)) return usedBy.get(trace);
  let found = null;
  const call = trace.steps.findIndex((step) => step.event === 'call' && step.frames.length === 2
    && LESSON.has(innermost(step).function));
  if (call >= 0) {
    found = new Set();
    const routine = innermost(trace.steps[call]).function;
    for (let index = call; index < trace.steps.length && trace.steps[index].frames.length > 1
      && trace.steps[index].frames[1].function === routine; index += 1) {
      for (const v of trace.steps[index].frames[1].variables) found.add(`${routine}.${v.name}`);
    }
    for (const p of partners(trace, call)) found.add(`${p.caller}.${p.theirs.name}`);
  }
  usedBy.set(trace, found);
  return found;
}

// The indices of the steps a view shows: every traced step, or the
// lesson's: the steps of main and the routine whose next line does
// something the exchange uses (sets or changes one of its variables,
// writes output, enters the routine), every step in the routine, and the
// end. The rest, the prologue and the failure bookkeeping, are every
// traced line's.
const viewed = new WeakMap();
export function stepsOf(trace, view) {
  const mine = viewed.get(trace) || new Map();
  viewed.set(trace, mine);
  const wanted = view === 'every' ? 'every' : 'lesson';
  if (!mine.has(wanted)) mine.set(wanted, workOutSteps(trace, wanted));
  return mine.get(wanted);
}
function workOutSteps(trace, view) {
  const all = trace.steps.map((step, index) => index);
  if (view === 'every') return all;
  const followed = all.filter((index) => {
    const step = trace.steps[index];
    return step.event === 'exit' || LESSON.has(innermost(step).function);
  });
  const uses = exchangeUses(trace);
  if (!uses) return followed;
  const deep = (index) => trace.steps[index].frames.length > 1;
  const changed = (from, to) => trace.steps.slice(from + 1, to + 1)
    .some((step) => (step.instructions || []).some((i) => (i.changes || []).some((c) => uses.has(c.variable))));
  return followed.filter((index, k) => {
    const next = followed[k + 1];
    return trace.steps[index].event === 'exit' || deep(index) || (next !== undefined
      && (deep(next) || trace.steps[next].stdout !== trace.steps[index].stdout || changed(index, next)));
  });
}

// Where a step is in the program, so the other version or view can find
// the same point: its function, line and event, and how often that
// combination came before.
export function pointOf(trace, index) {
  const step = trace.steps[index];
  const same = (other) => other.function === step.function && other.line === step.line
    && other.event === step.event;
  const seen = trace.steps.slice(0, index).filter(same).length;
  return { function: step.function, line: step.line, event: step.event, seen };
}

// The first shown step at or after the point; failing that, the same
// share of the way through.
export function findPoint(trace, shownSteps, point, fallback) {
  let seen = 0;
  for (let index = 0; index < trace.steps.length; index += 1) {
    const step = trace.steps[index];
    if (step.function !== point.function || step.line !== point.line || step.event !== point.event) continue;
    if (seen === point.seen) {
      const at = shownSteps.findIndex((shownIndex) => shownIndex >= index);
      return at >= 0 ? at : shownSteps.length - 1;
    }
    seen += 1;
  }
  return Math.min(fallback, shownSteps.length - 1);
}

// The file each function was seen running in, for marking a caller's line.
export function functionFiles(trace) {
  const files = new Map();
  for (const step of trace.steps) {
    if (step.event !== 'exit' && !files.has(step.function)) files.set(step.function, step.file);
  }
  return files;
}

// The lesson's call a step of it is in, as the lesson's step that made it,
// and how its parameters stand; the step itself and none outside a call.
export function callOf(trace, lesson, n) {
  const step = trace.steps[lesson[n]];
  if (step.frames.length < 2) return { at: n, pairs: [] };
  const entry = entryOf(trace, lesson[n], 1);
  const at = lesson.findIndex((index) => index >= entry);
  return at >= 0 && trace.steps[lesson[at]].event === 'call' && trace.steps[lesson[at]].frames.length === 2
    ? { at, pairs: partners(trace, lesson[at]) } : { at: n, pairs: [] };
}

// A line that assigns one variable to another, each named alone or
// through a *: what it writes and what it reads. Null for any other line.
export function assignment(code) {
  const found = /^\s*(?:[\w:]+[\s*&]+)*?(\*?)\s*([A-Za-z_]\w*)\s*=\s*(\*?)\s*([A-Za-z_]\w*)\s*;/.exec(code);
  return found && { target: { through: found[1] === '*', name: found[2] },
    source: { through: found[3] === '*', name: found[4] } };
}
// The box a side of it stands for at a step, by "function.name": the
// variable's own, the one it refers to, or through a *, the one at the
// address it holds.
export function boxOf(step, side) {
  const frame = innermost(step);
  const variable = frame.variables.find((v) => v.name === side.name);
  if (!variable) return null;
  const address = side.through ? pointsTo(variable, step) : variable.refers_to;
  if (address === undefined) return side.through ? null : key(frame, variable);
  const found = owner(step, address);
  return found ? key(found.frame, found.variable) : null;
}

// -------------------------------------------------------------------
// "You run it": the move each step asks for, and how one is judged
// -------------------------------------------------------------------

// What the learner performs at each step of the lesson, from the trace:
// null where the next line writes no memory the exchange uses, or only
// what the page cannot judge. A call: what each parameter is. A
// reference bound: what it names, as a call's parameter is. A store: which
// box changes and what it will hold. A return: whose box goes and what
// the caller's then hold.
const tasksMade = new WeakMap();
function made(trace) {
  if (!tasksMade.has(trace)) {
    const lesson = stepsOf(trace, 'lesson');
    const only = exchangeUses(trace);
    const used = (id) => !only || only.has(id);
    const each = lesson.map((index, n) => (n + 1 < lesson.length ? taskAt(trace, lesson, n, used)
      : { task: null, watched: [] }));
    tasksMade.set(trace, { tasks: each.map((at) => at.task), watched: each.map((at) => at.watched) });
  }
  return tasksMade.get(trace);
}
export const tasksOf = (trace) => made(trace).tasks;
// At each step, what its line stores that the page cannot judge (a pair):
// shown to be watched, never asked.
export const watchedOf = (trace) => made(trace).watched;

function taskAt(trace, lesson, n, used) {
  const index = lesson[n];
  const step = trace.steps[index];
  const after = trace.steps[lesson[n + 1]];
  if (after.event === 'call' && after.frames.length > step.frames.length) {
    const pairs = partners(trace, lesson[n + 1]).filter((p) => used(`${p.caller}.${p.theirs.name}`));
    return { task: pairs.length ? { kind: 'call', pairs, caller: step.function, callee: after.function } : null,
      watched: [] };
  }
  if (after.frames.length < step.frames.length && step.frames.length > 1) {
    const { at, pairs } = callOf(trace, lesson, n);
    const caller = after.frames[after.frames.length - 1];
    const values = caller.variables.filter((v) => used(key(caller, v)) && judgeable(v)).map((v) => {
      const p = pairs.find((q) => q.theirs.name === v.name);
      const end = p && innermost(step).variables.find((w) => w.name === p.parameter.name);
      return { key: key(caller, v), right: v.value, p, was: valueOf(trace.steps[lesson[at]], caller.function, v.name),
        end: end && end.value };
    });
    // With no value of the caller's to fill in, there is nothing to ask.
    return { task: values.length ? { kind: 'return', callee: step.function, caller: caller.function,
      frames: step.frames.map((frame) => frame.function), pairs, values } : null, watched: [] };
  }
  // A reference bound on this line: what it names is the move, as a
  // parameter's is at a call.
  const inner = innermost(step);
  const binds = step.frames.length === after.frames.length
    ? bindsBetween(trace, index, lesson[n + 1]).filter((b) => used(key(inner, b.parameter))) : [];
  if (binds.length) return { task: { kind: 'bind', pairs: binds, caller: binds[0].caller, callee: inner.function }, watched: [] };
  const judged = (id) => {
    const { function: fn, name } = split(id);
    const variable = variableOf(after, fn, name) || variableOf(step, fn, name);
    return !variable || judgeable(variable);
  };
  const changes = changesBetween(trace, index, lesson[n + 1]).filter((change) => used(change.variable));
  // A store of the value a box already holds is a store the trace
  // records no change for: the line says which box it writes.
  const line = assignment(codeAt(trace, step.file, step.line));
  const target = line && boxOf(step, line.target);
  if (target && used(target) && !changes.some((change) => change.variable === target)) {
    const held = valuesOf(after);
    if (held.has(target)) changes.push({ variable: target, from: valuesOf(step).get(target), to: held.get(target) });
  }
  // What cannot be judged is shown and not asked.
  const watched = changes.filter((change) => !judged(change.variable));
  return { task: changes.length && !watched.length ? { kind: 'store', changes } : null, watched };
}

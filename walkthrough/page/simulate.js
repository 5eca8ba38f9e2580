// SPDX-License-Identifier: MIT
//
// "You run it": at each step of the lesson whose next line writes memory,
// the learner performs that line on the memory as it is before it runs
// (which box a store changes and what it will hold; what each parameter of
// a call is; whose box of variables a return takes away and what the
// caller's then hold), and the move is judged against the trace. A wrong
// one is named as the misconception it fits. Printed, the view is a trace
// table to fill in, with its key. What keeps the moves longer (a course
// site) hears of each as a 'performed' event.

import { State } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import { Draw } from './draw.js';
import { Handout } from './handout.js';
import { Misconceptions } from './misconceptions.js';

export const Simulate = (() => {
  const { element } = Draw;
  const { say } = Messages;
  const VIEW = 'simulate';

  // The last change our instructions made to each variable after lesson
  // step n, up to the next, in the order they were first made.
  function changesAfter(trace, lesson, n) {
    const last = new Map();
    for (const step of trace.steps.slice(lesson[n] + 1, lesson[n + 1] + 1)) {
      for (const instruction of step.instructions || []) {
        for (const change of instruction.changes || []) {
          last.set(change.variable, { ...(last.get(change.variable) || { from: change.from }), variable: change.variable,
            to: change.to });
        }
      }
    }
    return [...last.values()];
  }

  // What the learner performs at each step of the view, from the trace:
  // null where the next line writes no memory the exchange uses.
  const made = new WeakMap();
  function tasksOf(trace) {
    if (made.has(trace)) return made.get(trace);
    const lesson = Facts.stepsOf(trace, VIEW);
    const only = Facts.exchangeUses(trace);
    const used = (key) => !only || only.has(key);
    const tasks = lesson.map((index, n) => {
      if (n + 1 >= lesson.length) return null;
      const step = trace.steps[index];
      const after = trace.steps[lesson[n + 1]];
      if (after.event === 'call' && after.frames.length > step.frames.length) {
        const pairs = Facts.partners(trace, lesson[n + 1]).filter((p) => used(`${p.caller}.${p.theirs.name}`));
        return pairs.length ? { kind: 'call', pairs, caller: step.function, callee: after.function } : null;
      }
      if (after.frames.length < step.frames.length && step.frames.length > 1) {
        let call = n;
        while (call > 0 && trace.steps[lesson[call]].event !== 'call') call -= 1;
        const pairs = trace.steps[lesson[call]].event === 'call' ? Facts.partners(trace, lesson[call]) : [];
        const caller = after.frames[after.frames.length - 1];
        const values = caller.variables.filter((v) => used(Facts.key(caller, v))).map((v) => {
          const p = pairs.find((q) => q.theirs.name === v.name);
          const was = trace.steps[lesson[call]].frames.find((f) => f.function === caller.function)
            .variables.find((w) => w.name === v.name);
          const end = p && Facts.innermost(step).variables.find((w) => w.name === p.parameter.name);
          return { key: Facts.key(caller, v), right: Facts.shown(v.value), p, was: was && Facts.shown(was.value),
            end: end && Facts.shown(end.value) };
        });
        return { kind: 'return', callee: step.function, caller: caller.function,
          frames: step.frames.map((frame) => frame.function), values };
      }
      const changes = changesAfter(trace, lesson, n).filter((change) => used(change.variable));
      // A store of the value a box already holds is a store the trace
      // records no change for: the line says which box it writes.
      const line = Misconceptions.assignment(Facts.codeAt(trace, step.file, step.line));
      const target = line && Misconceptions.boxOf(step, line.target);
      if (target && used(target) && !changes.some((change) => change.variable === target)) {
        const held = Facts.valuesOf(after);
        if (held.has(target)) changes.push({ variable: target, from: Facts.valuesOf(step).get(target), to: held.get(target) });
      }
      return changes.length ? { kind: 'store', changes } : null;
    });
    made.set(trace, tasks);
    return tasks;
  }

  const ownerOf = (key) => Facts.whose(key.slice(0, key.indexOf('.')), key.slice(key.indexOf('.') + 1));
  // A value as typed: blanks around it dropped.
  const typed = (text) => String(text).trim();
  const sameValue = (given, value) => given === String(value) || given === Facts.shown(value);

  // -------------------------------------------------------------------
  // Judging a move: { right, found (a misconception or null), done }
  // -------------------------------------------------------------------

  function progressOf(version, at) {
    if (!State.performed.has(version)) State.performed.set(version, new Map());
    const mine = State.performed.get(version);
    if (!mine.has(at)) mine.set(at, { done: [], finished: false, shown: false, last: null });
    return mine.get(at);
  }

  function judge(trace, at, task, move, progress) {
    const lesson = Facts.stepsOf(trace, VIEW);
    if (task.kind === 'store') {
      const left = task.changes.filter((change) => !progress.done.includes(change.variable));
      const match = left.find((change) => change.variable === move.target && sameValue(move.value, change.to));
      if (match) return { right: true, change: match, left: left.length - 1 };
      // The change the move was meant for: the one to its box, or any the
      // move fits a misconception of.
      const meant = left.filter((change) => change.variable === move.target);
      const found = (meant.length ? meant : left).map((change) => Misconceptions.ofStore(trace, lesson, at, change,
        { target: move.target, value: move.value })).find(Boolean) || null;
      return { right: false, found };
    }
    if (task.kind === 'call') {
      const right = task.pairs.every((p) => move.relations[p.parameter.name] === `${p.how}:${p.caller}.${p.theirs.name}`);
      const found = right ? null : task.pairs.map((p) => {
        const [how, of] = (move.relations[p.parameter.name] || ':').split(/:(.*)/s);
        return Misconceptions.ofCall(p, how, of);
      }).find(Boolean) || null;
      return { right, found };
    }
    const frameRight = move.frame === task.callee;
    const right = frameRight && task.values.every((v) => sameValue(move.values[v.key], v.right));
    const found = right ? null : task.values.map((v) => v.p && Misconceptions.ofReturn(v.p, move.values[v.key],
      v.right, v.was, v.end)).find(Boolean) || null;
    return { right, found };
  }

  // A move in a few characters, for a course site.
  function response(task, move) {
    if (task.kind === 'store') return `${move.target}=${move.value}`;
    if (task.kind === 'call') return task.pairs.map((p) => `${p.parameter.name}:${move.relations[p.parameter.name] || ''}`).join(',');
    return [`-${move.frame}`, ...task.values.map((v) => `${v.key}=${move.values[v.key]}`)].join(',');
  }
  function rightResponse(task) {
    if (task.kind === 'store') return task.changes.map((change) => `${change.variable}=${change.to}`).join(',');
    if (task.kind === 'call') return task.pairs.map((p) => `${p.parameter.name}:${p.how}:${p.caller}.${p.theirs.name}`).join(',');
    return [`-${task.callee}`, ...task.values.map((v) => `${v.key}=${v.right}`)].join(',');
  }

  // -------------------------------------------------------------------
  // On screen
  // -------------------------------------------------------------------

  const relationWords = (p) => {
    const words = { name: p.parameter.name, owner: Facts.whose(p.caller, p.theirs.name) };
    if (p.how === 'refers') return say('relation.refers', words);
    if (p.how === 'points') return say('question.relation.points', words);
    return say('relation.copy', words);
  };

  // What the feedback says: the last move's result, or what was shown.
  function told(trace, at, task, progress) {
    const step = trace.steps[Facts.stepsOf(trace, VIEW)[at]];
    const all = () => {
      if (task.kind === 'store') {
        return task.changes.map((change) => say('simulate.shown.store', { line: step.line, value: Facts.shown(change.to),
          owner: ownerOf(change.variable) })).join(' ');
      }
      if (task.kind === 'call') return say('simulate.shown.call', { relations: Messages.clauses(task.pairs.map(relationWords)) });
      return say('simulate.shown.return', { callee: task.callee, values: Messages.list(task.values
        .map((v) => say('simulate.holds', { owner: ownerOf(v.key), value: v.right }))) });
    };
    if (progress.shown) return { text: all(), correct: null, found: null };
    // Performed in an earlier launch: the move made was the right one.
    if (!progress.last) return progress.finished ? { text: rightWords(step, task, task.changes), correct: true, found: null } : null;
    const result = judge(trace, at, task, progress.last, { ...progress, done: progress.doneBefore || [] });
    if (!result.right) {
      const wrong = say('simulate.wrong', { line: step.line });
      return { text: result.found ? `${wrong} ${Misconceptions.explain(result.found)}` : wrong, correct: false,
        found: result.found };
    }
    let text = rightWords(step, task, [result.change]);
    if (task.kind === 'store' && result.left) text = `${text} ${say('simulate.store.more', { count: result.left })}`;
    return { text, correct: true, found: null };
  }

  // The right move's words; of a store, for the changes given.
  function rightWords(step, task, changes) {
    if (task.kind === 'store') {
      return changes.map((change) => say('simulate.right.store', { line: step.line, value: Facts.shown(change.to),
        owner: ownerOf(change.variable) })).join(' ');
    }
    if (task.kind === 'call') return say('simulate.right.call', { relations: Messages.clauses(task.pairs.map(relationWords)) });
    return say('simulate.right.return', { callee: task.callee, values: Messages.list(task.values
      .map((v) => say('simulate.holds', { owner: ownerOf(v.key), value: v.right }))) });
  }

  const radio = (name, id, value, data, words) => element('div', { class: 'option' },
    element('input', { type: 'radio', name, id, value, ...data }), element('label', { for: id }, words));

  // The boxes a store may change: every variable of the exchange on screen.
  function boxes(trace, index) {
    const only = Facts.exchangeUses(trace);
    return trace.steps[index].frames.flatMap((frame) => frame.variables.map((v) => Facts.key(frame, v)))
      .filter((key) => !only || only.has(key));
  }

  function fields(trace, index, task) {
    if (task.kind === 'store') {
      const group = element('fieldset', {}, element('legend', {}, say('simulate.boxes')),
        ...boxes(trace, index).map((key, n) => radio('simulate-target', `simulate-target-${n}`, key,
          { 'data-target': key }, ownerOf(key))));
      return [element('p', { class: 'simulate-ask' }, say('simulate.store.ask')), group,
        element('p', {}, element('label', { for: 'simulate-value' }, say('simulate.value')), ' ',
          element('input', { type: 'text', id: 'simulate-value', 'data-simulate-value': '', autocomplete: 'off',
            spellcheck: 'false', size: '12' }))];
    }
    const callerFrame = trace.steps[index].frames.find((frame) => frame.function === task.caller);
    if (task.kind === 'call') {
      const theirs = callerFrame.variables.map((v) => Facts.key(callerFrame, v))
        .filter((key) => task.pairs.some((p) => `${p.caller}.${p.theirs.name}` === key));
      return [element('p', { class: 'simulate-ask' }, say('simulate.call.ask', { caller: task.caller, callee: task.callee })),
        ...task.pairs.map((p, n) => element('fieldset', { 'data-parameter': `${p.callee}.${p.parameter.name}` },
          element('legend', {}, element('code', {}, p.parameter.name)),
          ...theirs.flatMap((key, k) => ['copy', 'refers', 'points'].map((how, h) => radio(`simulate-${n}`,
            `simulate-${n}-${k}-${h}`, `${how}:${key}`, { 'data-relation': how, 'data-of': key },
            say(`simulate.call.${how}`, { owner: ownerOf(key) })))))),
      ];
    }
    return [element('p', { class: 'simulate-ask' }, say('simulate.return.ask', { callee: task.callee, caller: task.caller })),
      element('fieldset', {}, element('legend', {}, say('simulate.return.frame')),
        ...task.frames.map((name, n) => radio('simulate-frame', `simulate-frame-${n}`, name, { 'data-frame': name },
          say('simulate.return.frame-of', { function: name })))),
      ...task.values.map((v, n) => element('p', {}, element('label', { for: `simulate-value-${n}` },
        say('simulate.return.value-of', { owner: ownerOf(v.key) })), ' ',
      element('input', { type: 'text', id: `simulate-value-${n}`, 'data-simulate-value': '', 'data-target': v.key,
        autocomplete: 'off', spellcheck: 'false', size: '12' })))];
  }

  // The move as the form holds it, or null where something is missing.
  function moveOf(form, task) {
    const checked = (selector) => form.querySelector(`${selector}:checked`);
    if (task.kind === 'store') {
      const target = checked('input[data-target]');
      const value = typed(form.querySelector('[data-simulate-value]').value);
      return target && value !== '' ? { target: target.value, value } : null;
    }
    if (task.kind === 'call') {
      const relations = {};
      for (const p of task.pairs) {
        const chosen = checked(`[data-parameter="${p.callee}.${p.parameter.name}"] input`);
        if (!chosen) return null;
        relations[p.parameter.name] = chosen.value;
      }
      return { relations };
    }
    const frame = checked('input[data-frame]');
    const values = {};
    for (const input of form.querySelectorAll('input[data-simulate-value]')) values[input.dataset.target] = typed(input.value);
    return frame && Object.values(values).every((value) => value !== '') ? { frame: frame.value, values } : null;
  }

  let builtFor = null;
  function show(version, trace, at) {
    const area = document.getElementById('simulate');
    if (at === null) {
      area.hidden = true;
      return;
    }
    area.hidden = false;
    const key = [version, trace, at, Messages.language()];
    if (builtFor && key.every((part, n) => part === builtFor[n])) return;
    builtFor = key;
    const index = Facts.stepsOf(trace, VIEW)[at];
    const task = tasksOf(trace)[at];
    if (!task) {
      area.replaceChildren(element('p', { class: 'simulate-nothing' }, say('simulate.nothing')));
      return;
    }
    const step = trace.steps[index];
    const progress = progressOf(version, at);
    const feedback = element('p', { class: 'feedback', 'data-simulate-feedback': '', role: 'status', tabindex: '-1' });
    const check = element('button', { type: 'submit', 'data-simulate-check': '' }, say('simulate.check'));
    const showMe = element('button', { type: 'button', 'data-simulate-show': '' }, say('simulate.show'));
    const code = Facts.codeAt(trace, step.file, step.line).trim();
    const form = element('form', { class: 'simulate', 'data-simulate': task.kind, novalidate: '' },
      element('p', {}, say('simulate.lead', { line: step.line, function: step.function }), ' ', element('code', {}, code)),
      ...fields(trace, index, task), element('p', { class: 'simulate-actions' }, check, ' ', showMe), feedback);
    const paint = () => {
      const said = told(trace, at, task, progress);
      form.querySelectorAll('input, button').forEach((node) => { node.disabled = progress.finished; });
      feedback.className = 'feedback';
      feedback.removeAttribute('data-correct');
      feedback.removeAttribute('data-misconception');
      feedback.textContent = said ? said.text : '';
      if (said && said.correct !== null) {
        feedback.setAttribute('data-correct', String(said.correct));
        feedback.classList.add(said.correct ? 'right' : 'wrong');
      }
      if (said && said.found) feedback.setAttribute('data-misconception', said.found.id);
    };
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      if (progress.finished) return;
      const move = moveOf(form, task);
      if (!move) {
        feedback.removeAttribute('data-correct');
        feedback.removeAttribute('data-misconception');
        feedback.textContent = say(`simulate.${task.kind === 'store' ? '' : `${task.kind}.`}choose-first`);
        return;
      }
      const result = judge(trace, at, task, move, progress);
      progress.doneBefore = [...progress.done];
      progress.last = move;
      if (result.right && task.kind === 'store') progress.done.push(result.change.variable);
      progress.finished = result.right && (task.kind !== 'store' || result.left === 0);
      paint();
      if (result.right && !progress.finished) {
        form.querySelectorAll('input').forEach((input) => { if (input.type === 'radio') input.checked = false; else input.value = ''; });
      }
      // Done, Enter steps on to see it; otherwise the learner reads why.
      const next = document.querySelector('[data-next]');
      if (progress.finished && !next.disabled) next.focus();
      else feedback.focus();
      document.dispatchEvent(new CustomEvent('performed', { detail: { version, at, kind: task.kind, line: step.line,
        response: response(task, move), right: rightResponse(task), correct: result.right,
        misconception: result.found ? result.found.id : null } }));
    });
    // Shown is not performed: the site hears it as a move of its own, with
    // no response and no result either way.
    showMe.addEventListener('click', () => {
      if (progress.finished) return;
      progress.shown = true;
      progress.finished = true;
      paint();
      feedback.focus();
      document.dispatchEvent(new CustomEvent('performed', { detail: { version, at, kind: task.kind, line: step.line,
        response: null, right: rightResponse(task), correct: null, misconception: null } }));
    });
    area.replaceChildren(form);
    paint();
  }

  // -------------------------------------------------------------------
  // On paper: the trace table and its key
  // -------------------------------------------------------------------

  function handout(version, trace, title) {
    const lesson = Facts.stepsOf(trace, VIEW);
    const tasks = tasksOf(trace);
    const only = Facts.exchangeUses(trace);
    const columns = [];
    for (const index of lesson) {
      for (const frame of trace.steps[index].frames) {
        for (const v of frame.variables) {
          const key = Facts.key(frame, v);
          if ((!only || only.has(key)) && !columns.includes(key)) columns.push(key);
        }
      }
    }
    const rows = lesson.map((index, n) => [index, n]).filter(([, n]) => tasks[n]);
    const head = () => element('thead', {}, element('tr', {}, element('th', { scope: 'col' }, say('simulate.table.step')),
      element('th', { scope: 'col' }, say('simulate.table.line')),
      ...columns.map((key) => element('th', { scope: 'col', 'data-column': key }, ownerOf(key)))));
    const table = (filled) => element('table', { class: 'trace-table', 'data-trace-table': filled ? 'key' : 'blank' }, head(),
      element('tbody', {}, ...rows.map(([index, n]) => {
        const step = trace.steps[index];
        const next = trace.steps[lesson[n + 1]];
        const after = Facts.valuesOf(next);
        // A reference's cell names the box it is, never a value of its own.
        const cell = (key) => {
          if (!after.has(key)) return say('simulate.table.none');
          const frame = next.frames.find((f) => f.function === key.slice(0, key.indexOf('.')));
          const variable = frame.variables.find((v) => Facts.key(frame, v) === key);
          const named = variable.refers_to !== undefined && Facts.owner(next, variable.refers_to);
          return named ? say('simulate.table.refers', { value: Facts.shown(after.get(key)),
            owner: Facts.whose(named.frame.function, named.variable.name) }) : Facts.shown(after.get(key));
        };
        return element('tr', {}, element('th', { scope: 'row' }, String(n + 1)),
          element('td', {}, element('code', {}, `${step.line}  ${Facts.codeAt(trace, step.file, step.line).trim()}`)),
          ...columns.map((key) => element('td', { 'data-column': key },
            filled ? cell(key) : '')));
      })));
    const section = document.getElementById('handout');
    section.replaceChildren(element('h1', {}, say('page.title')), element('p', {}, title),
      element('article', { class: 'worksheet-sources' }, ...Handout.sources(trace, lesson)),
      element('h2', {}, say('simulate.table.title', { version: Versions.labelOf(version) })),
      element('p', {}, say('simulate.table.intro')), table(false),
      element('h2', { class: 'answer-key' }, say('simulate.table.key')), table(true));
  }

  // A step performed in an earlier launch comes back done with its right
  // move; one the learner asked to be shown, as shown.
  function restore(version, at, shown) {
    Object.assign(progressOf(version, at), { finished: true, shown, last: null });
    builtFor = null;
  }

  return { tasksOf, show, handout, restore };
})();


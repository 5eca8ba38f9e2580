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

import { State, change, subscribe, moveOf } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { Handout } from './handout.js';
import { Misconceptions } from './misconceptions.js';

export const Simulate = (() => {
  const { element } = Draw;
  const { say } = Messages;
  const VIEW = 'simulate';

  const { tasksOf } = Model;
  const { ownerOf, relation: relationWords } = Facts;
  // A value as typed: blanks around it dropped.
  const typed = (text) => String(text).trim();
  // A call's parameters and a reference bound are performed alike.
  const relating = (task) => task.kind === 'call' || task.kind === 'bind';

  const judge = (trace, at, task, move, progress) => Misconceptions.judge(trace, at, task, move, progress.done, Facts.shown);
  const { response, rightResponse } = Misconceptions;

  // -------------------------------------------------------------------
  // On screen
  // -------------------------------------------------------------------

  // What the feedback says: the last move's result, or what was shown.
  function told(trace, at, task, progress) {
    const step = trace.steps[Model.stepsOf(trace, VIEW)[at]];
    const all = () => {
      if (task.kind === 'store') {
        return task.changes.map((change) => say('simulate.shown.store', { line: step.line, value: Facts.shown(change.to),
          owner: ownerOf(change.variable) })).join(' ');
      }
      if (task.kind === 'bind') return say('simulate.shown.bind', { line: step.line, relations: Messages.clauses(task.pairs.map(relationWords)) });
      if (relating(task)) return say('simulate.shown.call', { relations: Messages.clauses(task.pairs.map(relationWords)) });
      return say('simulate.shown.return', { callee: task.callee, values: Messages.list(task.values
        .map((v) => say('simulate.holds', { owner: ownerOf(v.key), value: Facts.shown(v.right) }))) });
    };
    const result = progress.last && judge(trace, at, task, progress.last, { ...progress, done: progress.doneBefore || [] });
    // Shown after a wrong move: why that move fits its misconception too.
    if (progress.shown) {
      return { text: result && result.found ? `${all()} ${Facts.explain(result.found)}` : all(), correct: null, found: null };
    }
    // Performed in an earlier launch: the move made was the right one.
    if (!progress.last) return progress.finished ? { text: rightWords(step, task, task.changes), correct: true, found: null } : null;
    if (!result.right) {
      // A hint first: what the move shows, by name; the trace's facts that
      // explain it with a second wrong try.
      const wrong = say('simulate.wrong', { line: step.line });
      const why = result.found && (progress.wrong > 1 ? Facts.explain(result.found) : Facts.hint(result.found));
      return { text: why ? `${wrong} ${why}` : wrong, correct: false, found: result.found };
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
    if (relating(task)) return say('simulate.right.call', { relations: Messages.clauses(task.pairs.map(relationWords)) });
    return say('simulate.right.return', { callee: task.callee, values: Messages.list(task.values
      .map((v) => say('simulate.holds', { owner: ownerOf(v.key), value: Facts.shown(v.right) }))) });
  }

  const radio = (name, id, value, data, words) => element('div', { class: 'option' },
    element('input', { type: 'radio', name, id, value, ...data }), element('label', { for: id }, words));

  // The boxes a store may change: every variable of the exchange on screen.
  function boxes(trace, index) {
    const only = Model.exchangeUses(trace);
    return trace.steps[index].frames.flatMap((frame) => frame.variables.map((v) => Model.key(frame, v)))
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
    if (relating(task)) {
      const theirs = callerFrame.variables.map((v) => Model.key(callerFrame, v))
        .filter((key) => task.pairs.some((p) => `${p.caller}.${p.theirs.name}` === key));
      const ask = task.kind === 'bind'
        ? say('simulate.bind.ask', { line: trace.steps[index].line, names: task.pairs.map((p) => p.parameter.name) })
        : say('simulate.call.ask', { caller: task.caller, callee: task.callee });
      return [element('p', { class: 'simulate-ask' }, ask),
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
  function formMove(form, task) {
    const checked = (selector) => form.querySelector(`${selector}:checked`);
    if (task.kind === 'store') {
      const target = checked('input[data-target]');
      const value = typed(form.querySelector('[data-simulate-value]').value);
      return target && value !== '' ? { target: target.value, value } : null;
    }
    if (relating(task)) {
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
  let repaint = null; // the feedback of the form on screen, from its move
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
    const index = Model.stepsOf(trace, VIEW)[at];
    const task = tasksOf(trace)[at];
    if (!task) {
      const watched = Model.watchedOf(trace)[at];
      repaint = null;
      area.replaceChildren(element('p', { class: 'simulate-nothing' }, watched.length
        ? say('simulate.watch', { line: trace.steps[index].line, stores: watched.map((store) => say('simulate.holds',
          { owner: ownerOf(store.variable), value: Facts.shown(store.to) })) })
        : say('simulate.nothing')));
      return;
    }
    const step = trace.steps[index];
    const feedback = element('p', { class: 'feedback', 'data-simulate-feedback': '', role: 'status', tabindex: '-1' });
    const check = element('button', { type: 'submit', 'data-simulate-check': '' }, say('simulate.check'));
    const showMe = element('button', { type: 'button', 'data-simulate-show': '' }, say('simulate.show'));
    const code = Model.codeAt(trace, step.file, step.line).trim();
    const form = element('form', { class: 'simulate', 'data-simulate': task.kind, novalidate: '' },
      element('p', {}, say('simulate.lead', { line: step.line, function: step.function }), ' ', element('code', {}, code)),
      ...fields(trace, index, task), element('p', { class: 'simulate-actions' }, check, ' ', showMe), feedback);
    const paint = () => {
      const progress = moveOf(version, at);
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
      const progress = moveOf(version, at);
      if (progress.finished) return;
      const move = formMove(form, task);
      if (!move) {
        feedback.removeAttribute('data-correct');
        feedback.removeAttribute('data-misconception');
        feedback.textContent = say(`simulate.${task.kind === 'store' ? '' : `${task.kind}.`}choose-first`);
        return;
      }
      const result = judge(trace, at, task, move, progress);
      const finished = result.right && (task.kind !== 'store' || result.left === 0);
      // Painted as the state changes.
      change({ performed: { version, at, doneBefore: progress.done, last: move,
        wrong: (progress.wrong || 0) + (result.right ? 0 : 1),
        done: result.right && task.kind === 'store' ? [...progress.done, result.change.variable] : progress.done,
        finished } });
      if (result.right && !finished) {
        form.querySelectorAll('input').forEach((input) => { if (input.type === 'radio') input.checked = false; else input.value = ''; });
      }
      // Done, Enter steps on to see it; otherwise the learner reads why.
      const next = document.querySelector('[data-next]');
      if (finished && !next.disabled) next.focus();
      else feedback.focus();
      document.dispatchEvent(new CustomEvent('performed', { detail: { version, at, kind: task.kind, line: step.line,
        response: response(task, move), right: rightResponse(task), correct: result.right,
        misconception: result.found ? result.found.id : null } }));
    });
    // Shown is not performed: the site hears it as a move of its own, with
    // no response and no result either way.
    showMe.addEventListener('click', () => {
      if (moveOf(version, at).finished) return;
      change({ performed: { version, at, shown: true, finished: true } });
      feedback.focus();
      document.dispatchEvent(new CustomEvent('performed', { detail: { version, at, kind: task.kind, line: step.line,
        response: null, right: rightResponse(task), correct: null, misconception: null } }));
    });
    area.replaceChildren(form);
    repaint = { version, at, paint };
    paint();
  }

  // A box on screen is chosen by clicking it too, where a store asks for
  // one: its radio button checked, the value's field next.
  document.getElementById('frames').addEventListener('click', (event) => {
    const row = event.target.closest('[data-variable]');
    const choice = row && document.querySelector(`#simulate input[data-target="${CSS.escape(row.dataset.variable)}"]`);
    if (!choice || choice.disabled) return;
    choice.checked = true;
    document.querySelector('#simulate [data-simulate-value]').focus();
  });

  // -------------------------------------------------------------------
  // On paper: the trace table and its key
  // -------------------------------------------------------------------

  function handout(version, trace, title) {
    const lesson = Model.stepsOf(trace, VIEW);
    const tasks = tasksOf(trace);
    const only = Model.exchangeUses(trace);
    const columns = [];
    for (const index of lesson) {
      for (const frame of trace.steps[index].frames) {
        for (const v of frame.variables) {
          const key = Model.key(frame, v);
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
        const after = Model.valuesOf(next);
        // A reference's cell names the box it is, never a value of its own.
        const cell = (key) => {
          if (!after.has(key)) return say('simulate.table.none');
          const frame = next.frames.find((f) => f.function === key.slice(0, key.indexOf('.')));
          const variable = frame.variables.find((v) => Model.key(frame, v) === key);
          const named = variable.refers_to !== undefined && Model.owner(next, variable.refers_to);
          return named ? say('simulate.table.refers', { value: Facts.shown(after.get(key)),
            owner: Facts.whose(named.frame.function, named.variable.name) }) : Facts.shown(after.get(key));
        };
        return element('tr', {}, element('th', { scope: 'row' }, String(n + 1)),
          element('td', {}, element('code', {}, `${step.line}  ${Model.codeAt(trace, step.file, step.line).trim()}`)),
          ...columns.map((key) => element('td', { 'data-column': key },
            filled ? cell(key) : '')));
      })));
    // What the sheet alone must give: where each box is, for the addresses
    // a pointer's column holds, and the steps no row is for.
    const where = new Map();
    for (const index of lesson) {
      for (const frame of trace.steps[index].frames) {
        for (const v of frame.variables) {
          if (v.address !== undefined && columns.includes(Model.key(frame, v))) where.set(Model.key(frame, v), v.address);
        }
      }
    }
    const skipped = lesson.map((index, n) => n + 1).filter((number) => !tasks[number - 1]);
    const section = document.getElementById('handout');
    section.replaceChildren(element('h1', {}, say('page.title')), element('p', {}, title),
      element('article', { class: 'worksheet-sources' }, ...Handout.sources(trace, lesson)),
      element('h2', {}, say('simulate.table.title', { version: Versions.labelOf(version) })),
      element('p', {}, say('simulate.table.intro')),
      element('p', { 'data-where': '' }, say('simulate.table.where', { places: [...where].map(([key, address]) =>
        say('simulate.table.at', { owner: ownerOf(key), address })) })),
      skipped.length ? element('p', { 'data-skipped': '' }, say('simulate.table.skipped', { count: skipped.length,
        steps: skipped.map(String) })) : null,
      table(false),
      element('h2', { class: 'answer-key' }, say('simulate.table.key')), table(true));
  }

  // On screen in the view the learner runs, from the state; a move made,
  // here or given back by a course site, is painted at once where its form
  // is on screen.
  const follow = () => State.version !== null
    && show(State.version, Versions.traceOf(State.version), State.view === VIEW ? State.at : null);
  subscribe(['version', 'view', 'at', 'language'], follow);
  subscribe(['performed'], ({ performed }) => {
    if (repaint && repaint.version === performed.version && repaint.at === performed.at) repaint.paint();
  });

  return { tasksOf, handout };
})();


// SPDX-License-Identifier: MIT
//
// Predict, then see: at a few steps of the lesson the learner is asked what
// the call or the next line will do, before the page shows it. Each
// question, its choices, its right answer and the reason are worked out
// from the trace (its output, its frames and the changes its instructions
// made), so a page built from another trace asks with that trace's answers.
// Answers stay in the page, per version, while it is open; what keeps them
// longer (a course site) hears of each as a 'predicted' event, reads them
// with answered and gives them back with restore.
'use strict';

const Questions = (() => {
  const { element } = Draw;
  const ORDINALS = ['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth'];
  const linesOf = (text) => text.split('\n').filter((line) => line !== '');
  const quoted = (text) => `\u201C${text}\u201D`;
  const unique = (values) => [...new Set(values.map(String))];
  const listed = (names) => (names.length > 1
    ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : names.join(''));

  // Every change our instructions made after step `from`, up to step `to`.
  function changesBetween(trace, from, to) {
    const found = [];
    for (let index = from + 1; index <= to; index += 1) {
      for (const instruction of trace.steps[index].instructions || []) found.push(...(instruction.changes || []));
    }
    return found;
  }

  // How each parameter of a call stands to a variable of its caller: it
  // refers to it, holds its address, or was copied from it.
  function partners(trace, call) {
    const step = trace.steps[call];
    const callee = Facts.innermost(step);
    const caller = step.frames[step.frames.length - 2];
    const copied = Facts.copies(trace, call);
    const at = (address) => caller.variables.find((v) => v.address !== undefined && v.address === address);
    const found = [];
    for (const parameter of callee.variables) {
      let theirs;
      let how;
      const pointed = String(parameter.points_to ?? parameter.value ?? '').match(/0x[0-9a-f]+/i);
      if (parameter.refers_to !== undefined) {
        theirs = at(parameter.refers_to);
        how = 'refers';
      } else if (pointed && at(pointed[0])) {
        theirs = at(pointed[0]);
        how = 'points';
      } else if (copied.has(Facts.key(callee, parameter))) {
        theirs = caller.variables.find((v) => v.name === copied.get(Facts.key(callee, parameter)).name);
        how = 'copy';
      }
      if (theirs && !found.some((p) => p.theirs.name === theirs.name)) {
        found.push({ parameter, theirs, how, callee: callee.function, caller: caller.function });
      }
    }
    return found;
  }

  const whose = (p) => `${p.caller}'s ${p.theirs.name}`;
  const own = (p) => `${p.callee}.${p.parameter.name}`;
  const theirsKey = (p) => `${p.caller}.${p.theirs.name}`;

  function relation(p) {
    if (p.how === 'refers') return `${p.parameter.name} refers to ${whose(p)}`;
    if (p.how === 'points') return `${p.parameter.name} holds the address of ${whose(p)}`;
    return `${p.parameter.name} is a copy of ${whose(p)}`;
  }

  // What some changes did to a caller's variable and to the parameter that
  // stands for it, in words; `was` is the caller's value before them.
  function story(p, changes, was) {
    const theirs = changes.filter((c) => c.variable === theirsKey(p));
    // Its own changes after the call stored it.
    const mine = changes.filter((c) => c.variable === own(p) && c.from !== null);
    if (theirs.length) {
      const to = theirs[theirs.length - 1].to;
      return `${relation(p)}, so ${p.callee} stores ${to} at ${p.theirs.address}, ${whose(p)}'s own address: `
        + `${whose(p)} changes from ${theirs[0].from} to ${to}`;
    }
    const kept = `${whose(p)}, at ${p.theirs.address}, still holds ${was}`;
    if (mine.length) {
      return `${relation(p)}: ${p.callee} changes its own ${p.parameter.name}, at its own address `
        + `${p.parameter.address}, from ${mine[0].from} to ${mine[mine.length - 1].to}, and ${kept}`;
    }
    return `${relation(p)}, and ${kept}`;
  }

  const valueIn = (step, functionName, name) => {
    const frame = step.frames.find((f) => f.function === functionName);
    const variable = frame && frame.variables.find((v) => v.name === name);
    return variable ? variable.value : undefined;
  };

  // The questions of a trace's lesson, each at its step (`at` counts the
  // lesson's steps from 0).
  function make(trace) {
    const shown = Facts.stepsOf(trace, 'lesson');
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
    const pairs = partners(trace, call);
    const wasOf = (p) => Facts.shown(valueIn(before, p.caller, p.theirs.name));
    const during = changesBetween(trace, shown[callAt - 1], shown[backAt]);
    const source = (step) => (trace.sources[step.file] || '').split('\n')[step.line - 1];
    const code = (step) => (source(step) === undefined ? '' : source(step).trim());

    // Before the call: the next line of output.
    const printed = linesOf(before.stdout);
    const all = linesOf(steps[steps.length - 1].stdout);
    if (printed.length && all.length > printed.length) {
      const last = printed[printed.length - 1];
      const right = all[printed.length];
      const ordinal = ORDINALS[printed.length] || `next`;
      const reason = pairs.map((p) => story(p, during, wasOf(p))).join('; ');
      questions.push({
        id: 'output',
        at: callAt - 1,
        lead: `${before.function} has printed ${quoted(last)} so far, and runs line ${before.line} next: `,
        code: code(before),
        ask: `What will the ${ordinal} line print?`,
        choices: unique([last, last.split(' ').reverse().join(' '), right]).sort(),
        right,
        answer: `the ${ordinal} line prints ${quoted(right)}`,
        reason: reason ? `Why: ${reason}.` : '',
      });
    }

    // Inside the call: the first line that changes a value already set.
    for (let n = callAt; n < backAt - 1; n += 1) {
      const changed = changesBetween(trace, shown[n], shown[n + 1]);
      if (!changed.some((c) => c.from !== null && c.from !== undefined)) continue;
      const step = steps[shown[n]];
      const callerName = step.frames[0].function;
      const theirs = unique(changed.filter((c) => c.variable.startsWith(`${callerName}.`))
        .map((c) => `${callerName}'s ${c.variable.slice(callerName.length + 1)}`));
      const names = unique(pairs.map(whose).concat(theirs));
      const right = theirs.length ? listed(theirs) : 'none of them';
      const involved = pairs.filter((p) => changed.some((c) => c.variable === own(p) || c.variable === theirsKey(p)));
      const reason = involved.map((p) => story(p, changed, Facts.shown(valueIn(step, p.caller, p.theirs.name))));
      questions.push({
        id: 'line',
        at: n,
        lead: `${step.function} runs line ${step.line} next: `,
        code: code(step),
        ask: `Which of ${callerName}'s variables will it change?`,
        choices: unique(names.concat(theirs.length > 1 ? [right] : [], ['none of them'])),
        right,
        answer: theirs.length ? `it changes ${right}` : `it changes none of ${callerName}'s variables`,
        reason: reason.length ? `Why: ${reason.join('; ')}.` : '',
      });
      break;
    }

    // Before the return: what the caller's first variable will hold.
    const lastAsked = questions.length ? questions[questions.length - 1].at : callAt - 1;
    const p = pairs[0];
    if (p && backAt - 1 > lastAsked && back.frames.length) {
      const step = steps[shown[backAt - 1]];
      const right = Facts.shown(valueIn(back, p.caller, p.theirs.name));
      const after = p.how === 'copy'
        ? `Returning copies nothing back: ${p.callee}'s ${p.parameter.name} goes with its call`
        : 'Returning changes nothing more';
      questions.push({
        id: 'return',
        at: backAt - 1,
        lead: `${step.function} is about to return to ${p.caller}.`,
        code: '',
        ask: `What will ${whose(p)} hold then?`,
        choices: unique([wasOf(p), right, Facts.shown(valueIn(step, p.caller, p.theirs.name)),
          Facts.shown(valueIn(step, p.callee, p.parameter.name))])
          // A number's choices are numbers: a pointer's own value is no answer.
          .filter((v) => v !== Facts.shown(undefined) && (!/^-?\d+$/.test(right) || /^-?\d+$/.test(v))).sort(),
        right,
        answer: `${whose(p)} will hold ${right}`,
        reason: `Why: ${story(p, during, wasOf(p))}. ${after}.`,
      });
    }
    return questions;
  }

  const made = new WeakMap();
  function of(trace) {
    if (!made.has(trace)) made.set(trace, make(trace));
    return made.get(trace);
  }

  // The question as a learner reads it: the line it asks about as code.
  const asked = (question) => [question.lead, question.code ? element('code', {}, question.code) : null, ' ',
    question.ask];

  function feedback(question, choice) {
    const right = choice === question.right;
    return `${right ? '\u2713 Right' : '\u2717 Not this time'}: ${question.answer}`
      + `${right ? '' : ` (you chose ${quoted(choice)})`}. ${question.reason} Step on to see it happen.`;
  }

  // -------------------------------------------------------------------
  // On screen
  // -------------------------------------------------------------------

  const answers = new Map(); // version -> Map(question id -> { choice, checked })
  const answersOf = (version) => {
    if (!answers.has(version)) answers.set(version, new Map());
    return answers.get(version);
  };
  // Whether the lesson step `at` asks a question not yet checked: until it
  // is, the page keeps back what would answer it.
  const asking = (version, trace, at) => at !== null
    && of(trace).some((q) => q.at === at && !(answersOf(version).get(q.id) || {}).checked);

  let builtFor = null; // [version, trace]
  let nodes = [];

  function paint(version, question, box) {
    const given = answersOf(version).get(question.id);
    const said = box.querySelector('[data-feedback]');
    for (const input of box.querySelectorAll('input')) input.checked = given !== undefined && input.value === given.choice;
    box.querySelector('fieldset').disabled = Boolean(given && given.checked);
    if (given && given.checked) {
      const right = given.choice === question.right;
      said.setAttribute('data-correct', String(right));
      said.className = `feedback ${right ? 'right' : 'wrong'}`;
      if (said.textContent !== feedback(question, given.choice)) said.textContent = feedback(question, given.choice);
    } else {
      said.removeAttribute('data-correct');
      said.className = 'feedback';
      said.textContent = '';
    }
  }

  function questionBox(version, question) {
    const name = `question-${question.id}`;
    const group = element('fieldset', {}, element('legend', {}, element('span', { class: 'predict' }, 'Predict: '),
      ...asked(question)));
    question.choices.forEach((choice, i) => {
      const id = `${name}-${i}`;
      group.append(element('div', { class: 'option' },
        element('input', { type: 'radio', name, id, value: choice }),
        element('label', { for: id }, choice)));
    });
    const check = element('button', { type: 'button', 'data-check': '' }, 'Check');
    group.append(check);
    const said = element('p', { class: 'feedback', 'data-feedback': '', role: 'status', tabindex: '-1' });
    const box = element('div', { class: 'question', 'data-question': question.id, hidden: '' }, group, said);
    group.addEventListener('change', (event) => {
      answersOf(version).set(question.id, { choice: event.target.value, checked: false });
    });
    check.addEventListener('click', () => {
      const chosen = group.querySelector('input:checked');
      if (!chosen) {
        said.removeAttribute('data-correct');
        said.textContent = 'Choose an answer first, or step on without one.';
        return;
      }
      answersOf(version).set(question.id, { choice: chosen.value, checked: true });
      paint(version, question, box);
      // The group is now closed; the learner's place is the feedback.
      said.focus();
      box.dispatchEvent(new CustomEvent('predicted', { bubbles: true,
        detail: { version, question, choice: chosen.value } }));
    });
    return box;
  }

  function score(version, questions) {
    const given = answersOf(version);
    const checked = questions.filter((q) => given.has(q.id) && given.get(q.id).checked);
    const right = checked.filter((q) => given.get(q.id).choice === q.right).length;
    const unanswered = questions.length - checked.length;
    const parts = [`${right} right`, `${checked.length - right} wrong`, `${unanswered} unanswered`];
    const others = [...document.querySelectorAll('[data-version]')]
      .filter((button) => button.getAttribute('data-version') !== version);
    const untried = others.find((button) => ![...answersOf(button.getAttribute('data-version')).values()]
      .some((a) => a.checked)) || others[0];
    let next = unanswered ? ' Step back to a question you passed: it is still there.' : '';
    if (untried) {
      next += ` ${unanswered ? 'Then' : 'Now'} try another version, ${quoted(untried.textContent)}: `
        + 'do your predictions hold there?';
    }
    return `You predicted ${right} of ${questions.length} right (${parts.join(', ')}).${next}`;
  }

  // The question at a lesson step, the score at its last; at = null hides
  // them all (another view). A question's box is made when its step is
  // first shown, not before the first step is drawn.
  function show(version, trace, at) {
    const area = document.getElementById('questions');
    if (!area) return;
    if (!builtFor || builtFor[0] !== version || builtFor[1] !== trace) {
      nodes = of(trace).map((question) => ({ question, box: null }));
      area.replaceChildren(element('p', { class: 'score', 'data-score': '', role: 'status', hidden: '' }));
      builtFor = [version, trace];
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
    const last = at !== null && at === Facts.stepsOf(trace, 'lesson').length - 1 && nodes.length > 0;
    scored.hidden = !last;
    scored.textContent = last ? score(version, nodes.map((node) => node.question)) : '';
  }

  // The checked answers of a version, by question id.
  const answered = (version) => new Map([...answersOf(version)].filter(([, a]) => a.checked)
    .map(([id, a]) => [id, a.choice]));
  // An answer given before, checked and closed; shown when its step is.
  const restore = (version, id, choice) => answersOf(version).set(id, { choice, checked: true });

  return { of, show, asked, asking, answered, restore };
})();

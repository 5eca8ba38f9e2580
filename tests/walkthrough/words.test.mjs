// SPDX-License-Identifier: MIT
//
// The page's words read as a learner reads them, from the screen (walk.mjs's
// record of each step), and held against the traces: every sentence,
// memory box and arrow at every step of every version and view; the line
// each question quotes; the answer key; and that nothing on screen answers
// a question before it is checked.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  catalogue, isPointer, address, choiceByWords, expected, labelOf, lessonVariables, lines, manifest, openAfresh, openPanel, pageLanguages,
  shownSteps, sourceLine, summaryOf, traces, refersToPointer,
} from './browser.mjs';
import { forward, printedOf, walked } from './walk.mjs';


const versions = Object.keys(traces);
// A value as the page writes it: a pair's numbers as C++ braces them, an
// object the tracer could not read (a lambda's) in the catalogue's words.
const shown = (value) => (value === undefined ? 'not set yet'
  : Array.isArray(value) ? `{${value.join(', ')}}` : value === '{...}' ? catalogue('en')['value.object'] : String(value));
const variable = (step, functionName, name) => step.frames.find((f) => f.function === functionName)
  ?.variables.find((v) => v.name === name);
const pointsSomewhere = (v) => isPointer(v) && /^0x[0-9a-f]+$/i.test(String(v.value));
// Whose variable lives at an address, as "function.name".
function ownerAt(step, address) {
  for (const frame of step.frames) {
    for (const v of frame.variables) if (v.address !== undefined && v.address === address) return `${frame.function}.${v.name}`;
  }
  return undefined;
}
// The step that entered the frame a step runs in.
function entryOf(trace, index) {
  const depth = trace.steps[index].frames.length;
  let at = index;
  while (at > 0 && trace.steps[at - 1].frames.length >= depth) at -= 1;
  return at;
}

// What a word about a parameter claims, checked against the step: `frame`
// is the function whose variable `name` is. Fails with the claim quoted.
function checkRelation(trace, index, frame, claim) {
  const step = trace.steps[index];
  // Something of no frame of ours, by its name or its address.
  const other = claim.match(/^(\w+) (refers to the object at|refers to|holds the address) (\S+)$/);
  if (other) {
    const mine = variable(step, frame, other[1]);
    const at = other[2] === 'holds the address' ? mine.value : mine.refers_to;
    assert.ok(at !== undefined && ownerAt(step, at) === undefined, `${claim}: names one of ours`);
    if (other[2] === 'refers to') assert.equal(mine.value, other[3], claim);
    else assert.equal(at, other[3], claim);
    return;
  }
  // A reference to the pointer the call made: where that pointer is, and whose address it holds.
  const referred = claim.match(/^(\w+) refers to the pointer at (\S+), which holds the address of (\w+)'s (\w+); \*\1 is \3's \4$/);
  if (referred) {
    const [, name, at, owner, target] = referred;
    const mine = variable(step, frame, name);
    assert.ok(mine && refersToPointer(mine, step), `${claim}: ${name} is no reference to a pointer of no variable's`);
    assert.equal(mine.refers_to, at, claim);
    assert.equal(ownerAt(step, mine.value), `${owner}.${target}`, claim);
    return;
  }
  const relation = claim.match(/^(\w+) (refers to|holds the address of|is a copy of) (\w+)'s (\w+)(?:; \*\1 is \3's \4|: changing it leaves \3's \4 at (\S+))?$/);
  assert.ok(relation, `not a relation the trace can bear out: ${claim}`);
  const [, name, how, owner, target, leftAt] = relation;
  const mine = variable(step, frame, name);
  const theirs = variable(step, owner, target);
  assert.ok(mine && theirs, `${claim}: no such variables at this step`);
  if (how === 'refers to') {
    assert.equal(mine.refers_to, theirs.address, `${claim}: ${frame}'s ${name} refers to ${mine.refers_to}`);
  } else if (how === 'holds the address of') {
    assert.ok(pointsSomewhere(mine) && mine.refers_to === undefined, `${claim}: ${name} is no pointer (${mine.type})`);
    assert.equal(mine.value, theirs.address, claim);
    assert.ok(claim.includes(`; *${name} is ${owner}'s ${target}`), `${claim}: says not what *${name} is`);
  } else {
    assert.ok(mine.refers_to === undefined && !pointsSomewhere(mine), `${claim}: ${name} is no copy (${mine.type})`);
    assert.notEqual(mine.address, theirs.address, `${claim}: at the same address`);
    const entry = trace.steps[entryOf(trace, index)];
    assert.equal(variable(entry, frame, name).value, variable(entry, owner, target).value, `${claim}: not copied`);
    if (leftAt !== undefined) assert.equal(leftAt, shown(theirs.value), claim);
  }
}

// Every claim a step's sentence makes, each checked against the trace and
// taken out of it; what is left must be no claim at all, so a sentence
// cannot say what the checks here do not read.
// `used`: the variables the view shows, where it leaves some out (the
// lesson's), null for all.
function checkSentence(trace, index, before, said, used = null) {
  const step = trace.steps[index];
  const previous = before === undefined ? undefined : trace.steps[before];
  const callee = step.frames.at(-1)?.function;
  // At a call, the parameters are what is set: no local's declaration has run.
  const parameters = () => step.frames.at(-1).variables.filter((v) => v.value !== undefined || v.refers_to !== undefined);
  const was = (key) => {
    const [f, n] = key.split('.');
    return previous && variable(previous, f, n) ? variable(previous, f, n).value : undefined;
  };
  // Back in a caller, by the frames: a step with fewer than the one before
  // is a return, past whatever lines the view leaves out.
  const returned = previous !== undefined && step.event !== 'exit' && step.frames.length < previous.frames.length;
  if (returned) assert.match(said, /^\w+ returns to \w+, which goes on at line \d+/, `${said}: not said as a return`);
  const claims = [
    [/^The program starts in (\w+): its (?:variable already has a place in memory, but its declaration has not run yet, so it holds no value|(\d+) variables already have places in memory, but no declaration has run yet, so none holds a value)/, (m) => {
      assert.equal(previous, undefined);
      assert.equal(m[1], step.function);
      assert.equal(Number(m[2] ?? 1), step.frames[0].variables
        .filter((v) => !used || used.has(`${step.frames[0].function}.${v.name}`)).length);
      assert.ok(step.frames[0].variables.every((v) => v.value === undefined));
    }],
    [/^Line (\d+) ran/, (m) => {
      assert.equal(Number(m[1]), previous.line, `${said}: line ${previous.line} ran`);
      assert.ok(!returned, `${said}: ${previous.frames.at(-1).function} returned to ${step.function}`);
    }],
    [/nothing of ours changed/, () => {
      for (const frame of step.frames) {
        for (const v of frame.variables) {
          const old = variable(previous, frame.function, v.name);
          if (old) assert.equal(v.value, old.value, `${said}: ${frame.function}'s ${v.name} changed`);
        }
      }
    }],
    [/^(\w+) calls (\w+) from line (\d+)/, (m) => {
      assert.equal(step.event, 'call');
      assert.deepEqual([m[1], m[2], Number(m[3])], [step.frames.at(-2).function, callee, step.frames.at(-2).line]);
    }],
    [/nothing is copied, /, () => assert.ok(parameters().every((v) => v.refers_to !== undefined), said)],
    // Some copied and some not: each said for itself, never "nothing is copied".
    [/each parameter is its own kind: /, () => {
      const kinds = new Set(parameters().map((v) => (v.refers_to !== undefined ? 'refers' : pointsSomewhere(v) ? 'points' : 'copy')));
      assert.ok(kinds.size > 1, said);
    }],
    [/the values are copied: /, () => assert.ok(parameters().every((v) => v.refers_to === undefined && !pointsSomewhere(v)), said)],
    [/the addresses are copied, each into a pointer at its own address: /, () => assert.ok(parameters()
      .every((v) => pointsSomewhere(v) && v.address !== undefined), said)],
    [/the addresses are copied, each into a pointer the call makes with no name of its own, at its own address: /,
      () => assert.ok(parameters().every((v) => refersToPointer(v, step)), said)],
    [/((?:&\w+(?:, | and )?)+) on line (\d+) take the addresses of (\w+)'s ([\w, ]+?)(?=;)/, (m) => {
      const caller = step.frames.at(-2);
      const taken = m[1].split(/, | and /);
      assert.equal(Number(m[2]), caller.line);
      const code = trace.steps.slice(0, index).reverse().find((s) => s.function === caller.function);
      for (const name of taken) assert.ok(sourceLine(trace, { file: code.file, line: caller.line }).includes(name), name);
      assert.deepEqual(m[4].split(/, | and /), taken.map((name) => name.slice(1)));
    }],
    [/(\w+) refers to the pointer at 0x[0-9a-f]+, which holds the address of (\w+)'s (\w+); \*\1 is \2's \3/,
      (m) => checkRelation(trace, index, callee, m[0])],
    [/\b(?!which )(\w+) (?:refers to|holds the address of) (\w+)'s (\w+)(?:; \*\1 is \2's \3)?|(\w+) is a copy of (\w+)'s (\w+)|(\w+) refers to (?!the pointer at )(?:the object at )?[\w:]+(?=[ .;,]|$)/,
      (m) => checkRelation(trace, index, callee, m[0])],
    [/each at its own address/, () => {
      for (const v of parameters()) assert.equal(ownerAt(step, v.address), `${callee}.${v.name}`);
    }],
    [/(\w+)'s (\w+) changes from ([^,;]+?) to ([^,;]+?)(?=[,;]|\.$)(, written through (\*?)(\w+)(: the \* on line (\d+) goes to the address \7 holds)?)?(, and (\w+)'s (\w+) stays ([^,;]+?)(?=[,;]|\.$))?/, (m) => {
      const key = `${m[1]}.${m[2]}`;
      const now = variable(step, m[1], m[2]);
      assert.deepEqual([m[3], m[4]], [shown(was(key)), shown(now.value)], `${said}: ${key}`);
      if (m[5]) {
        const through = variable(step, callee, m[7]);
        if (m[6]) {
          assert.ok((pointsSomewhere(through) || refersToPointer(through, step)) && through.value === now.address,
            `${said}: ${m[7]} does not hold ${key}'s address`);
          assert.equal(Number(m[9]), previous.line);
          assert.ok(sourceLine(trace, previous).includes(`*${m[7]}`), sourceLine(trace, previous));
        } else {
          assert.ok(!m[8], said);
          assert.equal(through.refers_to, now.address, `${said}: ${m[7]} does not refer to ${key}`);
        }
      }
      if (m[10]) checkStays(m.slice(11, 14));
    }],
    [/(\w+) is set to (\{[^}]*\}|[^,;]+?)(?=[,;]|\.$)(, and (\w+)'s (\w+) stays ([^,;]+?)(?=[,;]|\.$))?/, (m) => {
      const set = step.frames.filter((f) => f.variables.some((v) => v.name === m[1] && v.value !== undefined
        && shown(v.value) === m[2] && was(`${f.function}.${v.name}`) === undefined));
      assert.ok(set.length, `${said}: no ${m[1]} was set to ${m[2]}`);
      if (m[3]) checkStays(m.slice(4, 7));
    }],
    // A store of what the box holds already: no change in the trace, and
    // the line that ran assigns.
    [/(\S+) is stored again in (\w+)'s (\w+), which already held it/, (m) => {
      const now = variable(step, m[2], m[3]);
      assert.equal(shown(now.value), m[1], said);
      assert.equal(was(`${m[2]}.${m[3]}`), now.value, `${said}: ${m[2]}'s ${m[3]} changed`);
      assert.match(sourceLine(trace, previous), /[^=!<>]=[^=]/, `${said}: ${sourceLine(trace, previous)} assigns nothing`);
    }],
    [/(\w+) becomes another name for (\w+)'s (\w+)/, (m) => {
      const reference = variable(step, callee, m[1]);
      const before = variable(previous, step.function, m[1]);
      assert.equal(ownerAt(step, reference.refers_to), `${m[2]}.${m[3]}`, said);
      assert.ok(!before || before.refers_to !== reference.refers_to, `${said}: ${m[1]} named it before`);
    }],
    [/(\w+) hands back (\{[^}]*\}|[^,;]+?)(?=[,;]|\.$)/, (m) => {
      assert.equal(step.event, 'return', said);
      assert.deepEqual([m[1], m[2]], [step.returned.function, shown(step.returned.value)], said);
    }],
    [/(\w+) returns to (\w+), which goes on at line (\d+)/, (m) => {
      // The return itself, or past it to the next line the lesson shows.
      assert.ok(step.event === 'return' || (used && step.frames.length < previous.frames.length), said);
      assert.deepEqual([m[1], m[2], Number(m[3])], [previous.frames.at(-1).function, step.function, step.line]);
    }],
    [/^(\w+) has returned, and the program ends with exit status (\d+)/, (m) => {
      assert.equal(step.event, 'exit');
      assert.equal(Number(m[2]), trace.exit_status);
    }],
    [/the program wrote ((?:"[^"]*"(?: and )?)+) to standard output/, (m) => {
      const wrote = lines(step.stdout.slice(previous.stdout.length));
      assert.ok(step.stdout.startsWith(previous.stdout));
      assert.equal(m[1], wrote.map((line) => `"${line}"`).join(' and '));
    }],
  ];
  function checkStays([owner, name, value]) {
    const now = variable(step, owner, name);
    assert.equal(value, shown(now.value), `${said}: ${owner}'s ${name} is ${now.value}`);
    assert.equal(now.value, was(`${owner}.${name}`), `${said}: ${owner}'s ${name} does not stay`);
  }
  let rest = said;
  for (const [pattern, check] of claims) {
    for (const match of said.matchAll(new RegExp(pattern, 'g'))) {
      try {
        check(match);
      } catch (error) {
        error.message = `${said}\n${error.message}`;
        throw error;
      }
      rest = rest.replace(match[0], ' ');
    }
  }
  assert.match(rest, /^(?:[\s.:;,]|\band\b)*$/, `${said}\nsays what no check reads: ${rest}`);
}

describe('every sentence, memory box and arrow says what the trace says, at every step', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const view of ['lesson', 'every']) {
      test(`${version}, ${view}`, async () => {
        const trace = traces[version];
        const steps = shownSteps(trace, view);
        const walking = await walked(version, view);
        for (const seen of forward(walking)) {
          const { n } = seen;
          const index = steps[n - 1];
          const step = trace.steps[index];
          const before = n > 1 ? steps[n - 2] : undefined;
          const where = `step ${n}`;
          assert.equal(seen.counter, `Step ${n} of ${steps.length}`);
          const used = view === 'lesson' ? lessonVariables(trace) : null;
          const boxed = (frame, v) => !used || used.has(`${frame.function}.${v.name}`);
          checkSentence(trace, index, before, seen.sentence, used);
          assert.equal(seen.announced, `${seen.counter}. ${seen.sentence}`, where);
          assert.deepEqual(seen.captions, step.frames.map((frame, depth) => `${frame.function} \u2014 `
            + `${depth === step.frames.length - 1 ? 'running' : 'waiting at'} line ${frame.line}`), where);
          const old = before === undefined ? undefined : trace.steps[before];
          assert.deepEqual(seen.rows.map((row) => row.id),
            step.frames.flatMap((frame) => frame.variables.filter((v) => boxed(frame, v))
              .map((v) => `${frame.function}.${v.name}`)), where);
          for (const row of seen.rows) {
            const [frame, name] = row.id.split('.');
            const v = variable(step, frame, name);
            const then = old && variable(old, frame, name);
            assert.equal(row.value, shown(v.value), `${where} ${row.id}`);
            // A pair by what it holds, not by being the same list.
            const changed = then !== undefined && v.value !== undefined && shown(v.value) !== shown(then.value);
            assert.equal(row.badge, changed ? (then.value === undefined ? 'set' : `changed, was ${shown(then.value)}`) : undefined,
              `${where} ${row.id}`);
            assert.equal(row.where, v.refers_to !== undefined ? `refers to ${v.refers_to}` : (v.address || ''), `${where} ${row.id}`);
            if (row.relation) checkRelation(trace, index, frame, row.relation.replace(/^\u2190 /, ''));
          }
          for (const [from, label] of seen.arrows) checkRelation(trace, index, from.split('.')[0], label);
        }
        assert.deepEqual(walking.problems, []);
      });
    }
  }
});

// A question's legend, read as the learner reads it: what it says runs next.
function checkLegend(trace, step, next, id, legend) {
  const runs = legend.match(/(\w+) (?:has printed \u201C([^\u201D]*)\u201D so far, and )?runs line (\d+) next: (.+?) (What|Which)/);
  if (id === 'return') {
    const returns = legend.match(/^Predict: (\w+) is about to return to (\w+)\. What will (\w+)'s (\w+) hold then\?$/);
    assert.ok(returns, legend);
    assert.equal(returns[1], step.function);
    assert.equal(returns[2], next.function);
    assert.ok(next.frames.length < step.frames.length, 'the next step is not back in the caller');
    return;
  }
  assert.ok(runs, legend);
  assert.equal(runs[1], step.function, legend);
  if (runs[2] !== undefined) assert.equal(runs[2], lines(step.stdout).at(-1), legend);
  assert.equal(Number(runs[3]), step.line, `${legend}: line ${step.line} runs next`);
  assert.equal(runs[4], sourceLine(trace, step).trim(), `${legend}: quotes another line than ${step.line}`);
}

test('each question quotes the line about to run, the one the listing marks', async () => {
  for (const version of versions) {
    const trace = traces[version];
    const lesson = shownSteps(trace, 'lesson');
    const seen = forward(await walked(version, 'lesson'));
    for (const [id, { step: n }] of Object.entries(expected(trace))) {
      const box = seen[n - 1].questions.find((question) => question.id === id);
      assert.ok(box, `${version} ${id} at step ${n}`);
      const legend = box.legend.replace(/\s+/g, ' ');
      const step = trace.steps[lesson[n - 1]];
      checkLegend(trace, step, trace.steps[lesson[n]], id, legend);
      assert.equal(box.code, id === 'return' ? 0 : 1);
      if (id !== 'return') assert.equal(seen[n - 1].current, sourceLine(trace, step), `${version} ${id}`);
    }
  }
});

// What would answer a question, in the page's own words, about the
// caller's variables: a copy's consequence, a value that stays or will be
// held, a line that will be printed.
const giveaways = (trace) => trace.steps.find((s) => s.frames.length).frames[0].variables.flatMap((v) => [
  `leaves main's ${v.name} at`, `main's ${v.name} stays`, `main's ${v.name} will`, `main's ${v.name} still holds`,
]).concat(['will print', 'prints \u201C']);

describe('before its Check, nothing on screen answers a question; then the words come back', { concurrency: 3 }, () => {
  for (const version of versions) {
    test(version, async () => {
      const trace = traces[version];
      const lesson = shownSteps(trace, 'lesson');
      for (const [id, { step: n, right }] of Object.entries(expected(trace))) {
        const { page, close } = await openAfresh(address(version, 'lesson', n));
        await openPanel(page);
        const box = page.locator(`[data-question="${id}"]`);
        // All the page shows and announces but the question itself.
        const elsewhere = () => page.evaluate((asked) => {
          const question = document.querySelector(`[data-question="${asked}"]`);
          question.hidden = true;
          const text = document.body.innerText;
          question.hidden = false;
          return text;
        }, id);
        // A choice clicked but not checked is no answer: nothing comes back
        // for it, there or on coming back to the step.
        await box.locator('input[type=radio]').first().check();
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('ArrowLeft');
        assert.equal(await box.locator('input:checked').count(), 1, `${version} ${id}: the choice not kept`);
        const before = await elsewhere();
        await choiceByWords(box, right).check();
        await box.locator('[data-check]').click();
        const said = await box.locator('[data-feedback]').textContent();
        const answer = said.match(/^\u2713 Right: (.+?)\. /)[1];
        for (const words of giveaways(trace).concat([answer])) {
          assert.ok(!before.includes(words), `${version} ${id}, step ${n}: "${words}" on screen before the Check`);
        }
        // Checked, each copy says again what changing it leaves.
        const after = await elsewhere();
        const step = trace.steps[lesson[n - 1]];
        for (const v of step.frames.at(-1)?.variables || []) {
          const copy = after.match(new RegExp(`${v.name} is a copy of main's (\\w+)(: changing it leaves main's \\1 at)?`));
          if (copy) assert.ok(copy[2], `${version} ${id}: ${v.name}'s words not back after the Check`);
        }
        await close();
      }
    });
  }
  test('stepping past an unanswered question brings the words back', async () => {
    const { step: n } = expected(traces['by-value']).line;
    const { page, close } = await openAfresh(address('by-value', 'lesson', n));
    const relation = () => page.textContent('[data-variable="exchange_values.first"] .refers');
    assert.equal(await relation(), 'first is a copy of main\'s x');
    await page.keyboard.press('ArrowRight');
    assert.equal(await relation(), 'first is a copy of main\'s x: changing it leaves main\'s x at 3');
    await close();
  });
});

test('no version is named by its folder: every step\'s words, the machine panel, the score and the handout use labels', async () => {
  // The teacher's own words aside, where a folder's name may well be.
  const own = versions.flatMap((version) => pageLanguages.flatMap((language) => [labelOf(version, language),
    summaryOf(version, language)]));
  const named = manifest.versions.filter((version) => version.name.includes('-'))
    .map((version) => [version.name, new RegExp(version.name.replace(/-/g, '[\\s-]'), 'i')]);
  for (const version of versions) {
    // With the handout made and the machine panel open.
    const walking = await walked(version, 'lesson');
    for (const { n, words } of forward(walking)) {
      let text = words;
      for (const given of own) text = text.split(given).join(' ');
      // A source file's path names its folder, as it should.
      text = text.replace(/\S*\/\S*/g, ' ');
      for (const [name, pattern] of named) assert.doesNotMatch(text, pattern, `${version} step ${n}: ${name} said`);
    }
    assert.deepEqual(walking.problems, []);
  }
});

test('the worksheet asks first, and its key answers each question at the step it was asked', async () => {
  for (const version of versions) {
    const trace = traces[version];
    const total = shownSteps(trace, 'lesson').length;
    const flat = (await printedOf(version, 'lesson')).replace(/\s+/g, ' ');
    const key = flat.indexOf('Answer key');
    assert.ok(key > 0, version);
    const seen = forward(await walked(version, 'lesson'));
    for (const [id, { step: n, right }] of Object.entries(expected(trace))) {
      const box = seen[n - 1].questions.find((question) => question.id === id);
      const legend = box.legend.replace(/\s+/g, ' ').replace(/^Predict: /, '');
      const entry = flat.indexOf(`Step ${n} of ${total}: ${legend}`, key);
      assert.ok(entry > key, `${version} ${id}: the key does not ask "${legend}" at step ${n}`);
      const given = flat.slice(entry).match(/Answer: (\([a-z]\)) (.+?)\. /);
      assert.equal(given[2], right, `${version} ${id}`);
      // Lettered as on screen: the key's letter is the right choice's there,
      // and the worksheet lists every choice with the screen's letters.
      const onScreen = box.labels;
      assert.ok(onScreen.includes(`${given[1]} ${right}`), `${version} ${id}: ${given[1]} ${right} not among ${onScreen}`);
      // The step's own page of the worksheet keeps its answer back.
      const from = flat.indexOf(`Step ${n} of ${total}`);
      const to = n < total ? flat.indexOf(`Step ${n + 1} of ${total}`, from) : key;
      for (const [at, words] of onScreen.entries()) {
        assert.equal(words.slice(0, 4), `(${'abcdefghijklmnopqrstuvwxyz'[at]}) `, `${version} ${id}: lettered in order`);
        assert.ok(flat.slice(from, to).includes(`\u2610 ${words}`), `${version} ${id}: "${words}" not on the worksheet`);
      }
      for (const words of giveaways(trace)) {
        assert.ok(!flat.slice(from, to).includes(words), `${version} ${id}: "${words}" on the worksheet's step ${n}`);
      }
    }
  }
});

// SPDX-License-Identifier: MIT
//
// Predict, then see: the lesson's questions in every version the build
// traced, their right answers read from each trace, the feedback's words,
// the keyboard, the score and the worksheet.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  isPointer, address, catalogue, choiceByWords, choose, axeViolations, expected, goTo, labelOf, lines, openAfresh,
  pageBuiltFrom, pageUrl, inExchange, screens, shownSteps, sourceLine, traces, work, refersToPointer,
} from './browser.mjs';
import { choicesOf, forward, printedOf, walked } from './walk.mjs';


const versions = Object.keys(traces);

// The answers a learner of this program must be told are right.
const known = {
  'by-reference': { output: '4 3', line: 'main\'s x', return: '4' },
  'by-value': { output: '3 4', line: 'none of them', return: '3' },
  'by-pointer': { output: '4 3', line: 'main\'s x', return: '4' },
};

// Chooses by the label a learner reads and checks; the feedback as shown.
async function answer(page, id, choice) {
  const box = page.locator(`[data-question="${id}"]`);
  await choiceByWords(box, choice).check();
  await box.locator('[data-check]').click();
  const feedback = box.locator('[data-feedback]');
  return { correct: await feedback.getAttribute('data-correct'), said: await feedback.textContent() };
}

test('every question of every version has at least two choices, the right one among them', async () => {
  for (const version of versions) {
    const walking = await walked(version, 'lesson');
    for (const [id, { step, right }] of Object.entries(expected(traces[version]))) {
      const [shown] = forward(walking)[step - 1].questions.filter((question) => question.id === id);
      assert.ok(shown, `${version}: no ${id} question at step ${step}`);
      assert.ok(new Set(shown.choices).size >= 2, `${version} ${id}: ${JSON.stringify(shown.choices)}`);
      assert.ok(shown.choices.includes(right), `${version} ${id}: ${right} not among ${JSON.stringify(shown.choices)}`);
    }
    assert.deepEqual(walking.problems, []);
  }
});

describe('each version asks its questions at their steps, with the trace\'s answers', { concurrency: 2 }, () => {
  for (const version of versions) {
    test(version, async () => {
      const trace = traces[version];
      const want = expected(trace);
      if (known[version]) {
        assert.deepEqual(Object.fromEntries(Object.entries(want).map(([id, q]) => [id, q.right])), known[version]);
      }
      const walking = await walked(version, 'lesson');
      // One question at its step and at no other; none in every traced line.
      const seen = {};
      for (const { n, questions } of forward(walking)) {
        for (const question of questions) {
          assert.equal(seen[question.id], undefined, `${question.id} shown twice`);
          seen[question.id] = { ...question, step: n };
        }
      }
      assert.deepEqual(Object.keys(seen).sort(), Object.keys(want).sort());
      for (const [id, { step, right }] of Object.entries(want)) {
        assert.equal(seen[id].step, step, `${id} at step ${seen[id].step}, not ${step}`);
        assert.ok(seen[id].choices.includes(right), `${id}: ${right} is not a choice: ${seen[id].choices}`);
        assert.ok(seen[id].legend.length > 20, seen[id].legend);
      }
      const printedSoFar = lines(trace.steps[shownSteps(trace, 'lesson')[want.output.step - 1]].stdout);
      assert.deepEqual(printedSoFar, ['3 4']);
      assert.match(seen.output.legend, /What will the second line print\?/);
      for (const choice of ['3 4', '4 3']) assert.ok(seen.output.choices.includes(choice), choice);
      if (want.line) {
        for (const choice of ['main\'s x', 'main\'s y', 'none of them']) assert.ok(seen.line.choices.includes(choice), choice);
        assert.match(seen.line.legend, /Which of main's variables will it change\?/);
      }
      if (want.return) assert.match(seen.return.legend, /What will main's x hold then\?/);

      // Each choice, on a fresh page: only the trace's answer is right.
      const tried = await choicesOf(version);
      for (const [id, { right }] of Object.entries(want)) {
        assert.deepEqual(tried[id].map(({ label }) => label), seen[id].choices, id);
        for (const { label: choice, correct, problems } of tried[id]) {
          assert.equal(correct, String(choice === right), `${id}: ${choice}`);
          assert.deepEqual(problems, [], `${id}: ${choice}`);
        }
      }
      for (const { n, questions } of forward(await walked(version, 'every'))) assert.deepEqual(questions, [], `every, step ${n}`);
      assert.deepEqual(walking.problems, []);
    });
  }
});

test('a page built from a doctored trace asks with that trace\'s answers', async () => {
  // By reference with another second line; by value with main's x written
  // by the line that changes the copy.
  const reference = structuredClone(traces['by-reference']);
  for (const step of reference.steps) step.stdout = step.stdout.replace('4 3\n', '7 5\n');
  const byValue = structuredClone(traces['by-value']);
  const want = expected(byValue);
  const line = shownSteps(byValue, 'lesson')[want.line.step - 1] + 1;
  for (const instruction of byValue.steps[line].instructions) {
    for (const change of instruction.changes) {
      if (change.variable === 'exchange_values.first') change.variable = 'main.x';
    }
  }
  const files = ['reference', 'by-value'].map((name) => join(work, `doctored-${name}.json`));
  writeFileSync(files[0], JSON.stringify(reference));
  writeFileSync(files[1], JSON.stringify(byValue));
  const url = pageBuiltFrom('doctored.html', files);
  const outputStep = expected(reference).output.step;
  for (const [version, id, step, choice, correct] of [
    ['by-reference', 'output', outputStep, '7 5', 'true'],
    ['by-reference', 'output', outputStep, '4 3', 'false'],
    ['by-value', 'line', want.line.step, 'main\'s x', 'true'],
    ['by-value', 'line', want.line.step, 'none of them', 'false'],
  ]) {
    const { page, problems, close } = await openAfresh(`${url}#version=${version}&step=${step}`);
    const result = await answer(page, id, choice);
    assert.equal(result.correct, correct, `${version} ${id} ${choice}: ${result.said}`);
    assert.deepEqual(problems, []);
    await close();
  }
});

describe('the feedback explains with the trace\'s facts, in words and announced', () => {
  const addressOf = (version, functionName, name) => {
    const step = traces[version].steps.find((s) => s.frames.some((f) => f.function === functionName
      && f.variables.some((v) => v.name === name && v.address)));
    return step.frames.find((f) => f.function === functionName).variables.find((v) => v.name === name).address;
  };
  const cases = [
    ['by-value', 'output', '4 3', 'false', () => [
      /^\u2717 Not this time: the second line prints \u201C3 4\u201D \(you chose \u201C4 3\u201D\)\./,
      `exchange_values changes its own first, at its own address ${addressOf('by-value', 'exchange_values', 'first')}, from 3 to 4`,
      `main's x, at ${addressOf('by-value', 'main', 'x')}, still holds 3`]],
    ['by-reference', 'output', '4 3', 'true', () => [
      /^\u2713 Right: the second line prints \u201C4 3\u201D\./,
      `first refers to main's x, so exchange_values stores 4 at ${addressOf('by-reference', 'main', 'x')}`]],
    ['by-reference', 'line', 'none of them', 'false', () => [
      /^\u2717 Not this time: it changes main's x \(you chose \u201Cnone of them\u201D\)\./, 'first refers to main\'s x',
      'main\'s x changes from 3 to 4']],
    ['by-value', 'line', 'none of them', 'true', () => [
      /^\u2713 Right: it changes none of main's variables\./, 'first is a copy of main\'s x']],
    ['by-value', 'return', '4', 'false', () => [
      /^\u2717 Not this time: main's x will hold 3 \(you chose \u201C4\u201D\)\./, 'Returning copies nothing back']],
  ];
  for (const [version, id, choice, correct, says] of cases) {
    test(`${version}, ${id}: ${choice}`, async () => {
      const step = expected(traces[version])[id].step;
      const { page, problems, requests, close } = await openAfresh(address(version, 'lesson', step));
      const feedback = page.locator(`[data-question="${id}"] [data-feedback]`);
      assert.equal(await feedback.getAttribute('role'), 'status');
      const result = await answer(page, id, choice);
      assert.equal(result.correct, correct);
      for (const words of says()) {
        if (typeof words === 'string') assert.ok(result.said.includes(words), `missing: ${words}\n${result.said}`);
        else assert.match(result.said, words);
      }
      assert.ok(await feedback.isVisible());
      assert.deepEqual(requests.filter((url) => url.split('#')[0] !== pageUrl.split('#')[0]), []);
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

// Each mistaken model run on the trace: what main's variables hold after
// the call, and which of them a line changes, had the learner that model.
// A wrong choice that one model gives must be named as it; one no model
// gives, named as nothing.
function mistakenModels(trace) {
  const lesson = shownSteps(trace, 'lesson').map((index) => trace.steps[index]);
  const valuesAt = (step) => new Map(step.frames.flatMap((frame) => frame.variables
    .map((v) => [`${frame.function}.${v.name}`, v.value])));
  const call = lesson.findIndex((step, n) => n > 0 && inExchange(step) && step.event === 'call');
  const back = lesson.findIndex((step, n) => n > call && !inExchange(step));
  const [main, routine] = lesson[call].frames;
  const before = Object.fromEntries(main.variables.map((v) => [v.name, v.value]));
  const after = Object.fromEntries(lesson[back].frames[0].variables.map((v) => [v.name, v.value]));
  const last = lesson[back - 1].frames[1];
  // Each parameter, how it stands for one of main's, and its value at the end.
  const partners = routine.variables.flatMap((v) => {
    const pointer = (v.refers_to === undefined && isPointer(v)) || refersToPointer(v, lesson[call]);
    const kind = pointer ? 'points' : (v.refers_to !== undefined ? 'refers' : 'copy');
    const theirs = main.variables.find((m) => (kind === 'copy' ? m.value === v.value
      : m.address === (pointer ? v.value : v.refers_to)));
    return theirs ? [{ name: v.name, kind, theirs: theirs.name, end: last.variables.find((w) => w.name === v.name).value }] : [];
  });
  const afterUnder = (id) => {
    const held = { ...after };
    for (const p of partners) {
      const written = after[p.theirs] !== before[p.theirs];
      if (id === 'reference-is-copy' && p.kind === 'refers') held[p.theirs] = before[p.theirs];
      // A copy the routine never changed gives back what main held.
      if (id === 'copy-back' && p.kind === 'copy' && p.end !== before[p.theirs]) held[p.theirs] = p.end;
      // A pointer taken for its pointee: what is written through it never
      // reaches main, and main's variable is whatever it ends pointing at.
      if (id === 'pointer-is-pointee' && p.kind === 'points') {
        held[p.theirs] = written ? before[p.theirs]
          : lesson[back].frames[0].variables.find((v) => v.address === p.end)?.value;
      }
    }
    return held;
  };
  // The first line printed, read as main's values before the call.
  const printedNames = lines(lesson[call - 1].stdout)[0].split(' ')
    .map((word) => main.variables.find((v) => String(v.value) === word).name);
  // A model shows only where it changes something: one that leaves every
  // value as the trace has it predicts what no misconception does.
  const onCall = ['reference-is-copy', 'pointer-is-pointee', 'copy-back']
    .filter((id) => Object.entries(afterUnder(id)).some(([name, value]) => value !== after[name]));
  const models = {
    output: onCall.map((id) => [id, printedNames.map((name) => afterUnder(id)[name]).join(' ')]),
    return: onCall.map((id) => [id, String(afterUnder(id).x)]),
  };
  // The routine's lines all at once: each `a = b;` (either through a *)
  // reads b as it was when the routine began. Not where a line that
  // writes is another kind, or reads what had no value yet.
  const boxOf = (step, through, name) => {
    const v = step.frames[1].variables.find((w) => w.name === name);
    const at = through ? v?.value : v?.refers_to;
    if (!v || (through && !isPointer(v) && !refersToPointer(v, step))) return null;
    if (at === undefined) return `exchange_values.${name}`;
    const m = step.frames[0].variables.find((w) => w.address === at);
    return m ? `main.${m.name}` : null;
  };
  const start = valuesAt(lesson[call]);
  const together = new Map(start);
  let whole = true;
  for (let n = call; n < back; n += 1) {
    const code = sourceLine(trace, lesson[n]).replace(/^\s*(const\s+)?(std::)?\w+\s*[*&]?\s+(?=\*?\w+\s*=)/, '');
    const parts = /^\s*(\*?)(\w+)\s*=\s*(\*?)(\w+)\s*;/.exec(code);
    // An assignment writes even where the value stays, and the trace has
    // no change for it; any other line that writes is no model's.
    const writes = parts || trace.steps.slice(trace.steps.indexOf(lesson[n]) + 1, trace.steps.indexOf(lesson[n + 1]) + 1)
      .some((s) => (s.instructions || []).some((i) => (i.changes || []).length));
    if (!writes) continue;
    const target = parts && boxOf(lesson[n], parts[1] === '*', parts[2]);
    const source = parts && boxOf(lesson[n], parts[3] === '*', parts[4]);
    if (!target || !source || start.get(source) === null || start.get(source) === undefined) whole = false;
    else together.set(target, start.get(source));
  }
  if (whole) {
    models.output.push(['stale-value', printedNames.map((name) => together.get(`main.${name}`)).join(' ')]);
    models.return.push(['stale-value', String(together.get('main.x'))]);
  }
  const { line } = expected(trace);
  if (line) {
    const step = lesson[line.step - 1];
    const changes = trace.steps.slice(trace.steps.indexOf(step) + 1, trace.steps.indexOf(lesson[line.step]) + 1)
      .flatMap((s) => (s.instructions || []).flatMap((i) => i.changes || []));
    const held = Object.fromEntries(step.frames[0].variables.map((v) => [v.name, v.value]));
    const changedUnder = (id) => partners.filter((p) => {
      const mine = changes.some((c) => c.variable === `exchange_values.${p.name}`);
      const theirs = changes.some((c) => c.variable === `main.${p.theirs}`);
      if (id === 'copy-is-alias') return theirs || (mine && p.kind === 'copy');
      if (id === 'pointer-is-pointee') return (theirs && p.kind !== 'points') || (mine && p.kind === 'points');
      if (id === 'assignment-reversed') return !theirs && !mine && changes.some((c) => c.to === held[p.theirs]);
      return theirs && !(id === 'reference-is-copy' && p.kind === 'refers') && !(id === 'pointer-is-pointee' && p.kind === 'points');
    }).map((p) => `main's ${p.theirs}`);
    const named = (names) => (names.length ? names.join(' and ') : 'none of them');
    models.line = ['reference-is-copy', 'pointer-is-pointee', 'copy-is-alias', 'assignment-reversed']
      .map((id) => [id, named(changedUnder(id))]);
  }
  return models;
}

describe('each wrong choice is named as the mistaken model it fits', { concurrency: 2 }, () => {
  for (const version of versions) {
    test(version, async () => {
      const tried = await choicesOf(version);
      for (const [id, { right }] of Object.entries(expected(traces[version]))) {
        const models = mistakenModels(traces[version])[id];
        // Each choice tried on a fresh page.
        for (const { label: choice, correct, misconception: named, said, problems } of tried[id]) {
          assert.deepEqual(problems, [], `${version} ${id} ${choice}`);
          // A right answer names none.
          if (choice === right) {
            assert.equal(named, null, `${version} ${id}: the right answer named ${named}`);
            continue;
          }
          const fits = models.filter(([, gives]) => gives === choice && gives !== right).map(([model]) => model);
          assert.equal(correct, 'false');
          if (fits.length) {
            assert.ok(fits.includes(named), `${version} ${id} ${choice}: named ${named}, fits ${fits}`);
            assert.ok(said.includes(`a common mistaken idea: ${catalogue('en')[`misconception.${named}.name`]}.`), said);
          } else assert.equal(named, null, `${version} ${id} ${choice}: named ${named}, fits none`);
        }
      }
    });
  }
});

test('keyboard alone: Tab to the choices, choose, Check, and step on', async () => {
  const step = expected(traces['by-reference']).output.step;
  const { page, close } = await openAfresh(address('by-reference', 'lesson', step));
  const focused = () => page.evaluate(() => {
    const node = document.activeElement;
    return { tag: node.tagName, type: node.type, label: node.labels?.[0]?.querySelector('.words').textContent,
      check: node.hasAttribute('data-check') };
  });
  for (let tabs = 0; (await focused()).type !== 'radio'; tabs += 1) {
    assert.ok(tabs < 30, 'no choice reached by Tab');
    await page.keyboard.press('Tab');
  }
  await page.keyboard.press('Space');
  const first = (await focused()).label;
  await page.keyboard.press('ArrowDown');
  const chosen = (await focused()).label;
  assert.notEqual(chosen, first);
  await page.keyboard.press('Tab');
  assert.equal((await focused()).check, true);
  await page.keyboard.press('Enter');
  const feedback = page.locator('[data-question="output"] [data-feedback]');
  assert.equal(await feedback.getAttribute('data-correct'), String(chosen === '4 3'));
  assert.equal(await feedback.evaluate((node) => node === document.activeElement), true);
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.textContent('[data-step]'), `Step ${step + 1} of ${shownSteps(traces['by-reference'], 'lesson').length}`);
  await close();
});

test('while a choice has the focus the arrow keys move between choices, not the steps', async () => {
  const step = expected(traces['by-value']).line.step;
  const { page, close } = await openAfresh(address('by-value', 'lesson', step));
  const counter = await page.textContent('[data-step]');
  const box = page.locator('[data-question="line"]');
  await box.locator('input[type=radio]').first().focus();
  const labels = await box.locator('input[type=radio]').evaluateAll((inputs) => inputs.map((i) => i.labels[0].querySelector('.words').textContent));
  const checked = () => box.locator('input:checked').evaluate((input) => input.labels[0].querySelector('.words').textContent);
  await page.keyboard.press('ArrowRight');
  assert.equal(await checked(), labels[1]);
  await page.keyboard.press('ArrowDown');
  assert.equal(await checked(), labels[2]);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await checked(), labels[1]);
  for (const key of ['Home', 'End', 'ArrowUp']) await page.keyboard.press(key);
  assert.equal(await page.textContent('[data-step]'), counter);
  assert.equal(new URL(page.url()).hash, `#version=by-value&step=${step}`);
  await close();
});

test('asking never blocks: step past, step back to the answer, kept per version', async () => {
  const want = expected(traces['by-reference']);
  const { page, close } = await openAfresh(address('by-reference', 'lesson', want.output.step));
  // Past it without an answer, and Check with no choice says so.
  await page.click('[data-question="output"] [data-check]');
  assert.equal(await page.getAttribute('[data-question="output"] [data-feedback]', 'data-correct'), null);
  assert.match(await page.textContent('[data-question="output"] [data-feedback]'), /Choose an answer first/);
  await page.click('[data-next]');
  assert.equal(await page.isVisible('[data-question="output"]'), false);
  await page.click('[data-prev]');
  const { said } = await answer(page, 'output', '3 4');
  await page.click('[data-next]');
  await page.click('[data-prev]');
  assert.equal(await page.textContent('[data-question="output"] [data-feedback]'), said);
  assert.equal(await page.isChecked('[data-question="output"] input[value="3 4"]'), true);
  // Another version has its own answers; coming back finds these.
  await choose(page, { version: 'by-value' });
  assert.equal(await page.isVisible('[data-question="output"]'), true);
  assert.equal(await page.textContent('[data-question="output"] [data-feedback]'), '');
  await choose(page, { version: 'by-reference' });
  assert.equal(await page.textContent('[data-question="output"] [data-feedback]'), said);
  await close();
});

test('the score at the last step counts right, wrong and unanswered', async () => {
  const want = expected(traces['by-reference']);
  const total = shownSteps(traces['by-reference'], 'lesson').length;
  const { page, close } = await openAfresh(address('by-reference', 'lesson', want.output.step));
  assert.equal(await page.isVisible('[data-score]'), false);
  await answer(page, 'output', want.output.right);
  await goTo(page, 'by-reference', 'lesson', want.line.step);
  await answer(page, 'line', 'main\'s y');
  // Chosen but never checked: no answer yet, right as it is.
  await goTo(page, 'by-reference', 'lesson', want.return.step);
  await choiceByWords(page.locator('[data-question="return"]'), want.return.right).check();
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('End');
  assert.equal(await page.textContent('[data-step]'), `Step ${total} of ${total}`);
  const score = await page.textContent('[data-score]');
  assert.match(score, /^You predicted 1 of 3 right \(1 right, 1 wrong, 1 unanswered\)\./);
  // The first other version on the switch, untried.
  const other = await page.textContent(`[data-version="${versions[1]}"]`);
  assert.ok(score.includes(`try another version, \u201C${other}\u201D`), score);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.isVisible('[data-score]'), false);
  // Nothing answered at all is counted as such too.
  await choose(page, { version: 'by-value' });
  await page.keyboard.press('End');
  assert.match(await page.textContent('[data-score]'), /^You predicted 0 of 3 right \(0 right, 0 wrong, 3 unanswered\)/);
  await close();
});

// At the first version's last step, what the score suggests once the
// learner has answered all, one or none of each version's questions (by
// its place on the switch): a version to try next, by its place, or that
// every version is done; none at all where only this one is left.
describe('the end suggests a version still to do, or says all are done', { concurrency: 2 }, () => {
  const ALL_DONE = 'You have answered every question of every version.';
  const last = versions.length - 1;
  const others = versions.map((_, n) => n).slice(1);
  const cases = [
    ['nothing answered yet: the next on the switch', {}, 1],
    ['the next partly answered: still the next', { 1: 'one' }, 1],
    ['the next wholly answered: the one after it', { 1: 'all' }, 2],
    ['all but the last others done: the last', Object.fromEntries(others.slice(0, -1).map((n) => [n, 'all'])), last],
    ['every other done, this one not: step back, no other to try', Object.fromEntries(others.map((n) => [n, 'all'])), null],
    ['every version done', Object.fromEntries([0, ...others].map((n) => [n, 'all'])), 'done'],
  ];
  for (const [name, answered, suggests] of cases) {
    test(name, async () => {
      const { page, problems, close } = await openAfresh(address(versions[0], 'lesson', 1));
      for (const [n, how] of Object.entries(answered)) {
        const version = versions[n];
        const asked = Object.entries(expected(traces[version])).sort(([, a], [, b]) => a.step - b.step);
        for (const [id, { step, right }] of how === 'one' ? asked.slice(0, 1) : asked) {
          await goTo(page, version, 'lesson', step);
          await answer(page, id, right);
        }
      }
      await goTo(page, versions[0], 'lesson', shownSteps(traces[versions[0]], 'lesson').length);
      const score = await page.textContent('[data-score]');
      const tried = versions.filter((version) => score.includes(`try another version, \u201C${labelOf(version)}\u201D`));
      if (typeof suggests === 'number') assert.deepEqual(tried, [versions[suggests]], score);
      else assert.deepEqual(tried, [], score);
      assert.equal(score.includes(ALL_DONE), suggests === 'done', score);
      assert.equal(score.includes('Step back to a question you passed'), !answered[0], score);
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

test('a checked question stays closed: no other choice, no second Check, the score keeps the first', async () => {
  const want = expected(traces['by-value']);
  const total = shownSteps(traces['by-value'], 'lesson').length;
  const { page, close } = await openAfresh(address('by-value', 'lesson', want.output.step));
  const box = page.locator('[data-question="output"]');
  const wrong = (await box.locator('input[type=radio]').evaluateAll((inputs) => inputs.map((i) => i.value)))
    .find((choice) => choice !== want.output.right);
  const first = await answer(page, 'output', wrong);
  assert.equal(first.correct, 'false');
  // As a learner who wants a second try would: the other choice's label
  // and button clicked; the keyboard, which passes the closed choices by;
  // and clicks a script makes, then Check again.
  await box.getByText(want.output.right, { exact: true }).click({ force: true });
  await box.locator(`input[value="${want.output.right}"]`).click({ force: true });
  const onChoice = () => page.evaluate(() => document.activeElement.matches('[data-question] input'));
  assert.equal(await onChoice(), false, 'a closed choice takes the focus from the mouse');
  await box.locator('[data-feedback]').focus();
  for (let tabs = 0; tabs < 6; tabs += 1) {
    await page.keyboard.press('Shift+Tab');
    assert.equal(await onChoice(), false, 'a closed choice takes the focus from the keyboard');
  }
  await box.locator(`input[value="${want.output.right}"]`).dispatchEvent('click');
  await box.locator('[data-check]').dispatchEvent('click');
  assert.equal(await box.locator('input:checked').getAttribute('value'), wrong);
  assert.equal(await box.locator('[data-feedback]').getAttribute('data-correct'), 'false');
  assert.equal(await box.locator('[data-feedback]').textContent(), first.said);
  // Still closed after stepping away and back.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await box.locator(`input[value="${want.output.right}"]`).click({ force: true });
  assert.equal(await box.locator('input:checked').getAttribute('value'), wrong);
  await goTo(page, 'by-value', 'lesson', total);
  assert.match(await page.textContent('[data-score]'), /^You predicted 0 of 3 right \(0 right, 1 wrong, 2 unanswered\)/);
  await close();
});

describe('axe-core finds no violation with a question and its feedback on screen', { concurrency: 2 }, () => {
  for (const [width, scheme] of screens) {
    test(`${width} px, ${scheme}`, async () => {
      const want = expected(traces['by-value']);
      const { page, close } = await openAfresh(address('by-value', 'lesson', want.output.step), { width, scheme });
      await answer(page, 'output', '4 3');
      assert.deepEqual(await axeViolations(page), [], 'a question and its feedback');
      const [scrollWidth, clientWidth] = await page.evaluate(() =>
        [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(scrollWidth <= clientWidth, `the page scrolls sideways: ${scrollWidth} > ${clientWidth}`);
      await page.keyboard.press('End');
      assert.deepEqual(await axeViolations(page), [], 'score');
      await close();
    });
  }
});

test('printing gives a worksheet: each question at its step with a box per choice, then the answer key', async () => {
  for (const version of versions) {
    const want = expected(traces[version]);
    const total = shownSteps(traces[version], 'lesson').length;
    const text = await printedOf(version, 'lesson');
    const flat = text.replace(/\s+/g, ' ');
    let from = 0;
    for (const [id, { step, right }] of Object.entries(want).sort((a, b) => a[1].step - b[1].step)) {
      const heading = flat.indexOf(`Step ${step} of ${total}`, from);
      const asked = flat.indexOf('Predict:', heading);
      // Up to the next step printed, or the key.
      const next = [flat.indexOf('Step ', heading + 1), flat.indexOf('Answer key')].filter((at) => at > heading)
        .reduce((a, b) => Math.min(a, b), flat.length);
      assert.ok(heading >= 0 && asked > heading && asked < next, `${version} ${id}: not at step ${step}`);
      // A box to tick before each choice, lettered in order, the right one among them.
      const boxes = (flat.slice(asked, next).match(/\u2610[^\u2610]+/g) || []).map((box) => box.slice(1).trim());
      assert.ok(boxes.length >= 2, `${version} ${id}: ${boxes}`);
      boxes.forEach((box, at) => assert.ok(box.startsWith(`(${'abcdefghijklmnopqrstuvwxyz'[at]}) `), `${version} ${id}: ${box}`));
      assert.ok(boxes.some((box) => box.slice(4) === right), `${version} ${id}: no box for ${right}: ${boxes}`);
      from = asked;
    }
    // Before the first step, what the questions are answered from on paper
    // alone: the routine the lesson steps into, every line of its file, and
    // each line of main the lesson runs, numbered as the sources are.
    const trace = traces[version];
    const lesson = shownSteps(trace, 'lesson').map((index) => trace.steps[index]).filter((s) => s.event !== 'exit');
    const routine = lesson.find((s) => s.function !== lesson[0].function);
    const opening = flat.slice(0, flat.indexOf('Step '));
    const said = (file, line) => `${line} ${sourceLine(trace, { file, line }).trim().replace(/\s+/g, ' ')}`;
    trace.sources[routine.file].split('\n').forEach((code, n) => {
      if (code.trim() && !code.includes('SPDX-License-Identifier')) {
        assert.ok(opening.includes(said(routine.file, n + 1)), `${version}: ${said(routine.file, n + 1)} not printed`);
      } else if (code.trim()) assert.ok(!opening.includes(code.trim()), `${version}: the licence line printed`);
    });
    for (const step of lesson.filter((s) => s.function === lesson[0].function)) {
      assert.ok(opening.includes(said(step.file, step.line)), `${version}: ${said(step.file, step.line)} not printed`);
    }
    const key = flat.indexOf('Answer key');
    for (const { step } of Object.values(want)) assert.ok(flat.indexOf(`Step ${step} of ${total}`) < key, 'the answer key comes last');
    for (const { right } of Object.values(want)) assert.match(flat.slice(key), new RegExp(`Answer: \\([a-z]\\) ${right.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\.`), right);
    assert.match(flat.slice(key), version === 'by-value' ? /first is a copy of main's x/ : /Why: /);
  }
  // Every traced line asks nothing.
  assert.doesNotMatch(await printedOf('by-reference', 'every'), /Answer key|Predict:/);
});

// SPDX-License-Identifier: MIT
//
// The walkthrough page in Debian's chromium, headless, opened from disk
// with the network off, checked by what a learner sees. Besides what
// browser.mjs reads from the environment: FIXTURE, a trace whose texts hold
// markup.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join, sep } from 'node:path';
import { describe, test } from 'node:test';
import {
  address, arrowsSeen, axeViolations, currentPoint, inExchange, labelOf, LESSON, lessonStep, lessonVariables,
  mainValue, manifest, open, openAfresh, pageBuiltFrom, pageUrl, printed, screens, shownSteps, traces,
  until, versions, choose, drawn, goTo, handoutMade, openPanel,
} from './browser.mjs';
import { forward, printedOf, walked } from './walk.mjs';

test('opens from disk with the network off: no request, no error, the first step drawn', async () => {
  const { page, problems, requests, close } = await openAfresh(pageUrl);
  const lesson = shownSteps(traces['by-reference'], 'lesson').length;
  assert.equal(await page.textContent('[data-step]'), `Step 1 of ${lesson}`);
  assert.deepEqual(requests.filter((url) => url.split('#')[0] !== pageUrl.split('#')[0]), []);
  assert.deepEqual(problems, []);
  const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  assert.match(policy, /default-src 'none'/);
  assert.match(policy, /script-src ('sha256-[^']+' )+'wasm-unsafe-eval'/);
  await close();
});

test('with scripts off, the page says why nothing is drawn instead of showing empty panes', async () => {
  const { page, close } = await open(pageUrl, { javaScript: false });
  assert.match(await page.innerText('body'), /allow\s+JavaScript for this page/);
  assert.equal(await page.isVisible('#walkthrough'), false);
  await close();
});

// Steps worth a look in each version and view: where they are, what must show.
const views = [];
for (const version of ['by-reference', 'by-value', 'by-pointer']) {
  for (const view of ['lesson', 'every']) {
    const trace = traces[version];
    const steps = shownSteps(trace, view);
    const find = (predicate) => steps.findIndex((index) => predicate(trace.steps[index]));
    views.push(
      [version, view, 'the start of main', 0],
      [version, view, 'the call into exchange_values', find(inExchange)],
      [version, view, 'the first line of exchange_values changed something', find((s) => inExchange(s) && s.line === 10)],
      [version, view, 'the end', steps.length - 1],
    );
  }
}

describe('each version and view draws its steps: line, frames, values, arrows and output', { concurrency: 3 }, () => {
  for (const [version, view, name, at] of views) {
    test(`${version}, ${view}, step ${at + 1}: ${name}`, async () => {
      assert.ok(at >= 0, name);
      const trace = traces[version];
      const steps = shownSteps(trace, view);
      const step = trace.steps[steps[at]];
      const walking = await walked(version, view);
      const seen = forward(walking)[at];
      assert.equal(seen.counter, `Step ${at + 1} of ${steps.length}`);
      assert.deepEqual([...seen.pressed].sort(), [version, view].sort());
      assert.equal(seen.output, step.stdout);
      const marked = seen.marks.filter((item) => item.className.split(' ').includes('current'))
        .map(({ file, line, mark }) => ({ file, line, mark }));
      assert.deepEqual(marked, step.event === 'exit' ? [] : [{ file: step.file, line: step.line, mark: '\u25B6 next' }]);
      const waiting = seen.marks.filter((item) => item.className.split(' ').includes('waiting')).map((item) => item.line);
      assert.deepEqual(waiting, step.frames.slice(0, -1).map((frame) => frame.line));
      // The lesson boxes what the exchange uses; every traced line, all.
      const used = view === 'lesson' ? lessonVariables(trace) : null;
      for (const frame of step.frames) {
        for (const variable of frame.variables) {
          const id = `${frame.function}.${variable.name}`;
          const rows = seen.rows.filter((row) => row.id === id);
          if (used && !used.has(id)) {
            assert.equal(rows.length, 0, `${id} boxed in the lesson`);
            continue;
          }
          assert.equal(rows.length, 1, id);
          assert.equal(rows[0].value, variable.value === undefined ? 'not set yet' : String(variable.value), id);
        }
      }
      const relation = (id) => seen.rows.find((row) => row.id === id)?.relation;
      if (inExchange(step) && version === 'by-reference') {
        assert.deepEqual(seen.refers, [
          ['exchange_values.first', 'main.x', 'first refers to main\'s x'],
          ['exchange_values.second', 'main.y', 'second refers to main\'s y'],
        ]);
        assert.match(relation('exchange_values.first'), /first refers to main's x/);
      } else {
        assert.deepEqual(seen.refers.filter(([from]) => from.startsWith('exchange_values.')), []);
      }
      if (inExchange(step) && version === 'by-value') {
        assert.equal(relation('exchange_values.first'), 'first is a copy of main\'s x: changing it leaves main\'s x at 3');
      }
      assert.deepEqual(walking.problems, []);
    });
  }
});

test('the lesson is the exchange: no step of the prologue or the failure bookkeeping, and what it leaves out unsaid', async () => {
  for (const version of Object.keys(traces)) {
    const trace = traces[version];
    const lesson = shownSteps(trace, 'lesson');
    const used = lessonVariables(trace);
    const seen = forward(await walked(version, 'lesson')).map((visit) => ({ said: visit.sentence, counter: visit.counter,
      next: visit.marks.find((item) => item.className.split(' ').includes('current'))?.line,
      rows: visit.rows.map((row) => row.id), frames: visit.frames }));
    // Each step but the end has main at a line that does something the
    // exchange uses, or is in the routine; none is in a helper.
    lesson.forEach((index, n) => {
      const step = trace.steps[index];
      // The page's lesson is these steps, each at its line.
      assert.equal(seen[n].counter, `Step ${n + 1} of ${lesson.length}`, version);
      if (step.event !== 'exit') assert.equal(Number(seen[n].next), step.line, `${version} step ${n + 1}`);
      assert.ok(!seen[n].frames.some((name) => !LESSON.has(name)), `${version} step ${n + 1}: ${seen[n].frames}`);
      // Only what the exchange uses is boxed and said.
      assert.ok(seen[n].rows.every((id) => used.has(id)), `${version} step ${n + 1}: ${seen[n].rows}`);
      for (const name of step.frames.flatMap((f) => f.variables.map((v) => `${f.function}.${v.name}`))) {
        if (!used.has(name)) assert.ok(!seen[n].said.includes(name.split('.')[1]), `${version} step ${n + 1}: ${seen[n].said}`);
      }
      assert.doesNotMatch(seen[n].said, /called note_write_failure|nothing of ours changed/, `${version} step ${n + 1}`);
    });
    // Each step in main is at a line that does something the exchange uses:
    // up to the next step of main or the routine, a variable of its set or
    // changed, output written, or the routine entered.
    const followed = trace.steps.map((s, index) => index)
      .filter((index) => trace.steps[index].event === 'exit' || LESSON.has(trace.steps[index].frames.at(-1).function));
    for (const index of lesson) {
      const step = trace.steps[index];
      if (step.event === 'exit' || step.frames.length > 1) continue;
      const next = followed[followed.indexOf(index) + 1];
      const between = trace.steps.slice(index + 1, next + 1);
      const does = trace.steps[next].frames.length > 1 || trace.steps[next].stdout !== step.stdout
        || between.some((s) => (s.instructions || []).some((i) => (i.changes || []).some((c) => used.has(c.variable))));
      assert.ok(does, `${version}: the lesson stops at line ${step.line}, which does nothing the exchange uses`);
    }
    // The exchange's moments, each a step: x and y set, each line written,
    // the call, the routine's lines, the return, the end.
    const sets = lesson.filter((index, n) => n > 0 && trace.steps[index].instructions
      && trace.steps.slice(lesson[n - 1] + 1, index + 1).some((s) => (s.instructions || [])
        .some((i) => (i.changes || []).some((c) => c.variable.startsWith('main.') && c.from === null))));
    assert.ok(sets.length >= 2, `${version}: x and y are not each set at a step`);
    assert.ok(lesson.length < trace.steps.length / 2, `${version}: ${lesson.length} of ${trace.steps.length} steps`);
  }
});

test('the listing follows the lesson: what it never visits is folded behind one control, the routine\'s signature is whole, the marked line in view', async () => {
  for (const [width, version] of [[320, 'by-reference'], [1280, 'by-reference'], [320, 'by-pointer'], [1280, 'by-value']]) {
    const trace = traces[version];
    const lesson = shownSteps(trace, 'lesson');
    const visited = new Set(lesson.flatMap((index) => {
      const step = trace.steps[index];
      return [`${step.file}:${step.line}`];
    }));
    const routine = trace.steps.find((s) => s.function === 'exchange_values');
    const signature = trace.sources[routine.file].split('\n').findIndex((code) => code.includes('exchange_values(')) + 1;
    const { page, problems, close } = await openAfresh(address(version, 'lesson', 1), { width });
    const lines = () => page.$$eval('.source li', (items) => items.map((item) => ({
      at: `${item.closest('ol').getAttribute('aria-label')}:${item.dataset.line}`, shown: item.checkVisibility(),
      cut: item.scrollWidth > item.clientWidth + 1 })));
    let seen = await lines();
    // Every line the lesson visits is shown; a helper's body is not.
    for (const line of seen) if (visited.has(line.at)) assert.ok(line.shown, `${version} ${width}: ${line.at} folded`);
    const helper = trace.steps.find((s) => s.frames.length > 1 && s.function !== 'exchange_values');
    if (helper) assert.ok(!seen.find((line) => line.at === `${helper.file}:${helper.line}`).shown, `${version}: the helper shown`);
    // The signature, whole: shown and not cut at this width.
    const whole = seen.find((line) => line.at === `${routine.file}:${signature}`);
    assert.ok(whole.shown && !whole.cut, `${version} ${width}: the signature ${JSON.stringify(whole)}`);
    assert.deepEqual(await page.$$eval('.source', (lists) => lists.filter((list) => list.scrollWidth > list.clientWidth + 1).length), 0);
    // One control shows the folded lines, and folds them again.
    await page.click('[data-unfold]');
    assert.equal(await page.getAttribute('[data-unfold]', 'aria-pressed'), 'true');
    assert.ok((await lines()).every((line) => line.shown), 'not every line shown');
    await page.click('[data-unfold]');
    // At every step the marked line is in view within its listing.
    for (const { n, inView } of forward(await walked(version, 'lesson', { width }))) {
      assert.ok(inView.every(Boolean), `${version} ${width} step ${n}: a marked line out of view`);
    }
    // Every traced line shows whole files, with no control.
    await choose(page, { view: 'every' });
    assert.ok((await lines()).every((line) => line.shown));
    assert.equal(await page.locator('[data-unfold]').isVisible(), false);
    assert.deepEqual(problems, []);
    await close();
  }
});

test('the folded listing numbers each line as its source does: the marked lines and the lines a sentence names carry their own numbers', async () => {
  for (const version of Object.keys(traces)) {
    const trace = traces[version];
    const lesson = shownSteps(trace, 'lesson');
    const walking = await walked(version, 'lesson');
    let ranBefore = null;
    for (const { n, listing: seen, sentence: said } of forward(walking)) {
      const step = trace.steps[lesson[n - 1]];
      const where = `${version} step ${n}`;
      for (const line of seen) {
        assert.equal(line.code, trace.sources[line.file].replace(/\n$/, '').split('\n')[Number(line.number) - 1],
          `${where}: ${line.file} shows "${line.code}" as line ${line.number}`);
      }
      const marked = (mark) => seen.filter((line) => line.mark === mark).map((line) => [line.file, line.number]);
      const current = marked('current');
      assert.deepEqual(current, step.event === 'exit' ? [] : [[step.file, String(step.line)]], where);
      assert.deepEqual(marked('waiting').map(([, number]) => number), step.frames.slice(0, -1).map((f) => String(f.line)), where);
      // A line the sentence names is one marked now, or the one marked next before.
      const named = [...said.matchAll(/\bline (\d+)/gi)].map((m) => m[1]);
      const onScreen = [...current, ...marked('waiting'), ...(ranBefore ? [ranBefore] : [])].map(([, number]) => number);
      for (const number of named) assert.ok(onScreen.includes(number), `${where}: "${said}" names line ${number}; marked: ${onScreen}`);
      ranBefore = current[0] ?? null;
    }
    assert.deepEqual(walking.problems, []);
  }
});

test('the mistake\'s sentences: copies at their own addresses, and main\'s x never changes', async () => {
  const call = lessonStep('by-value', inExchange);
  const changed = lessonStep('by-value', (s) => inExchange(s) && s.line === 10);
  const { page, close } = await openAfresh(address('by-value', 'lesson', call));
  assert.match(await page.textContent('#sentence'),
    /^main calls exchange_values from line 53: the values are copied: first is a copy of main's x and second is a copy of main's y, each at its own address\.$/);
  await goTo(page, 'by-value', 'lesson', changed);
  assert.equal(await page.textContent('#sentence'),
    'Line 9 ran: exchange_values\'s first changes from 3 to 4, and main\'s x stays 3.');
  assert.equal(await page.textContent('[data-variable="main.x"] .value'), '3');
  await page.keyboard.press('End');
  assert.equal(await page.textContent('[data-output]'), '3 4\n3 4\n');
  await close();
});

test('a value that just changed says so in words, not colour alone', async () => {
  const at = lessonStep('by-reference', (s) => inExchange(s) && mainValue(s, 'x') === 4);
  const { page, close } = await openAfresh(address('by-reference', 'lesson', at));
  assert.equal(await page.textContent('[data-variable="main.x"] .badge'), 'changed, was 3');
  assert.match(await page.textContent('#sentence'), /main's x changes from 3 to 4, written through first/);
  await close();
});

test('to a screen reader each variable\'s name heads its own row, and the headings its columns', async () => {
  for (const version of Object.keys(traces)) {
    const at = lessonStep(version, (s) => inExchange(s));
    const step = traces[version].steps[shownSteps(traces[version], 'lesson')[at - 1]];
    const { page, close } = await openAfresh(address(version, 'lesson', at));
    const used = lessonVariables(traces[version]);
    for (const frame of step.frames) {
      for (const v of frame.variables.filter((w) => used.has(`${frame.function}.${w.name}`))) {
        const row = page.locator(`[data-variable="${frame.function}.${v.name}"]`);
        assert.equal(await row.getByRole('rowheader', { name: v.name, exact: true }).count(), 1, `${version} ${v.name}`);
        assert.equal(await row.getByRole('columnheader').count(), 0, `${version} ${v.name}`);
      }
    }
    // One row of column headings a box, over its variables.
    assert.equal(await page.getByRole('columnheader').count(), step.frames.length * 5, version);
    await close();
  }
});

test('switching version or view keeps the learner at the same point, and the address follows', async () => {
  const at = lessonStep('by-reference', (s) => inExchange(s) && s.line === 10);
  const { page, close } = await openAfresh(address('by-reference', 'lesson', at));
  const where = () => currentPoint(page);
  await choose(page, { version: 'by-value' });
  assert.deepEqual(await where(), [`#version=by-value&step=${at}`, ['walkthrough/versions/by-value/exchange_values.cpp', 10]]);
  assert.equal(await page.getAttribute('[data-version="by-value"]', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('[data-version="by-reference"]', 'aria-pressed'), 'false');
  await choose(page, { view: 'every' });
  const every = shownSteps(traces['by-value'], 'every').findIndex((index) => {
    const step = traces['by-value'].steps[index];
    return inExchange(step) && step.line === 10;
  }) + 1;
  assert.deepEqual(await where(), [`#version=by-value&view=every&step=${every}`, ['walkthrough/versions/by-value/exchange_values.cpp', 10]]);
  assert.equal(await page.textContent('[data-step]'), `Step ${every} of ${traces['by-value'].steps.length}`);
  // Inside a function the lesson leaves out, the lesson goes on from its return.
  const inside = traces['by-value'].steps.findIndex((s) => s.frames.at(-1)?.function === 'note_write_failure');
  await goTo(page, 'by-value', 'every', inside + 1);
  await choose(page, { view: 'lesson' });
  assert.deepEqual((await where())[1], ['walkthrough/versions/by-value/main.cpp', traces['by-value'].steps.find((s, i) => i > inside && s.function === 'main').line]);
  await close();
});

test('keys and buttons move through the steps, and the address follows', async () => {
  const total = shownSteps(traces['by-reference'], 'lesson').length;
  const { page, close } = await openAfresh(pageUrl);
  const at = async () => [await page.textContent('[data-step]'), new URL(page.url()).hash];
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await at(), [`Step 2 of ${total}`, '#step=2']);
  assert.match(await page.textContent('#announce'), new RegExp(`^Step 2 of ${total}\\. `));
  await page.keyboard.press('End');
  assert.deepEqual(await at(), [`Step ${total} of ${total}`, `#step=${total}`]);
  assert.equal(await page.isDisabled('[data-next]'), true);
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await at(), [`Step ${total} of ${total}`, `#step=${total}`]);
  await page.keyboard.press('Home');
  assert.deepEqual(await at(), [`Step 1 of ${total}`, '#step=1']);
  assert.equal(await page.isDisabled('[data-prev]'), true);
  await page.click('[data-next]');
  await page.click('[data-next]');
  await page.click('[data-prev]');
  assert.deepEqual(await at(), [`Step 2 of ${total}`, '#step=2']);
  await page.focus('[data-next]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await at(), [`Step 3 of ${total}`, '#step=3']);
  await close();
});

test('an address the learner changes is followed, even when a step is drawn before its change is heard', async () => {
  const total = shownSteps(traces['by-reference'], 'lesson').length;
  const { page, close } = await open(pageUrl);
  // A key pressed in the same task as the change: the step it draws comes
  // before the hashchange that the change fires.
  await page.evaluate(() => {
    window.location.hash = '#step=5&view=lesson';
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' }));
  });
  await drawn(page, 'by-reference', 'lesson', 5);
  assert.deepEqual([await page.textContent('[data-step]'), new URL(page.url()).hash], [`Step 5 of ${total}`, '#step=5']);
  await close();
});

test('an address out of range or garbled opens the nearest sensible step', async () => {
  const every = traces['by-reference'].steps.length;
  const lesson = shownSteps(traces['by-reference'], 'lesson').length;
  for (const [hash, shown, kept] of [
    ['#step=0', `Step 1 of ${lesson}`],
    [`#step=${every + 5}`, `Step ${lesson} of ${lesson}`],
    [`#view=every&step=${every + 5}`, `Step ${every} of ${every}`],
    ['#step=15&view=every', `Step 15 of ${every}`],
    ['#version=nonsense&view=&step=x', `Step 1 of ${lesson}`, '#step=1'],
    // Names every object has are no version or view of the page's.
    ['#version=toString&view=constructor&step=2', `Step 2 of ${lesson}`, '#step=2'],
  ]) {
    const { page, close } = await openAfresh(`${pageUrl}${hash}`);
    assert.equal(await page.textContent('[data-step]'), shown, hash);
    if (kept) assert.equal(new URL(page.url()).hash, kept, hash);
    await close();
  }
});

test('Run runs the real program: its two lines and status 0', async () => {
  const { page, problems, close } = await openAfresh(pageUrl);
  await page.click('[data-run]');
  await until(page, '[data-run-status]', ['not run yet', 'running']);
  assert.equal(await page.textContent('[data-run-status]'), '0');
  assert.equal(await page.textContent('[data-run-output]'), '3 4\n4 3\n');
  assert.deepEqual(problems, []);
  await close();
});

test('Run runs the version shown, its own program, and says which; another version clears what it printed', async () => {
  const { page, problems, close } = await openAfresh(pageUrl);
  for (const version of Object.keys(traces)) {
    const trace = traces[version];
    await choose(page, { version });
    assert.equal(await page.textContent('[data-run-output]'), '', `${version}: another version's output left`);
    assert.equal(await page.textContent('[data-run]'), `Run ${labelOf(version)}`);
    await page.click('[data-run]');
    await until(page, '[data-run-status]', ['not run yet', 'running']);
    // What its own trace says it printed, and its status.
    assert.equal(await page.textContent('[data-run-output]'), trace.steps.at(-1).stdout, version);
    assert.equal(await page.textContent('[data-run-status]'), String(trace.exit_status), version);
  }
  assert.deepEqual(problems, []);
  await close();
});

test('Run across switches of language: the status a run gave stays beside its output, and "not run yet" is said in the language chosen', async () => {
  const { page, problems, close } = await openAfresh(pageUrl);
  const printedBy = (version) => traces[version].steps.at(-1).stdout;
  const status = (version) => String(traces[version].exit_status);
  const notYet = { en: 'not run yet', es: 'aún no se ha ejecutado', 'pt-BR': 'ainda não executado' };
  const button = { en: 'Run', es: 'Ejecutar', 'pt-BR': 'Executar' };
  const running = ['running', 'ejecutando', 'executando'];
  // What the learner does, and then the version and language on screen,
  // the status and the output.
  for (const [done, act, version, language, shown, output] of [
    ['another version', () => page.click('[data-version="by-pointer"]'), 'by-pointer', 'en', notYet.en, ''],
    ['Spanish, before any run', () => page.click('[data-lang="es"]'), 'by-pointer', 'es', notYet.es, ''],
    ['Run', () => page.click('[data-run]'), 'by-pointer', 'es', status('by-pointer'), printedBy('by-pointer')],
    ['Portuguese, after the run', () => page.click('[data-lang="pt-BR"]'), 'by-pointer', 'pt-BR', status('by-pointer'),
      printedBy('by-pointer')],
    ['another version, after the run', () => page.click('[data-version="by-value"]'), 'by-value', 'pt-BR', notYet['pt-BR'], ''],
    ['English, after that switch', () => page.click('[data-lang="en"]'), 'by-value', 'en', notYet.en, ''],
  ]) {
    await act();
    await page.locator(`[data-version="${version}"][aria-pressed="true"]`).waitFor();
    await until(page, '[data-run-status]', running);
    assert.equal(await page.textContent('[data-run-status]'), shown, done);
    assert.equal(await page.textContent('[data-run-output]'), output, done);
    assert.equal(await page.textContent('[data-run]'), `${button[language]} ${labelOf(version, language)}`, done);
  }
  assert.deepEqual(problems, []);
  await close();
});

test('Run, then another version before the program has finished: what it printed is not shown as the other\'s', async () => {
  const { page, problems, close } = await openAfresh(pageUrl);
  const [ran, other] = [versions[1], versions[0]];
  await page.click(`[data-version="${ran}"]`);
  await page.locator(`[data-version="${ran}"][aria-pressed="true"]`).waitFor();
  // Both at once, as a quick learner's two clicks.
  await page.evaluate((name) => {
    document.querySelector('[data-run]').click();
    document.querySelector(`[data-version="${name}"]`).click();
  }, other);
  await page.evaluate(() => new Promise((done) => {
    const check = () => (performance.getEntriesByName('program-ran').length ? done() : setTimeout(check, 5));
    check();
  }));
  await page.locator(`[data-version="${other}"][aria-pressed="true"]`).waitFor();
  assert.equal(await page.textContent('[data-run-output]'), '');
  assert.equal(await page.textContent('[data-run-status]'), 'not run yet');
  assert.deepEqual(problems, []);
  await close();
});

test('printing gives the chosen version and view, every step in order with its heading', async () => {
  for (const [version, view, words] of [
    ['by-reference', 'every', /first refers to main's x/],
    ['by-value', 'every', /first is a copy of main's x/],
  ]) {
    const total = shownSteps(traces[version], view).length;
    const text = await printedOf(version, view);
    let from = 0;
    for (let n = 1; n <= total; n += 1) {
      const at = text.indexOf(`Step ${n} of ${total}`, from);
      assert.ok(at >= 0, `${version} ${view}: Step ${n} of ${total} is missing or out of order`);
      from = at;
    }
    assert.ok(!text.includes(`Step ${total + 1} of`));
    assert.match(text, /Standard output so far/);
    assert.match(text, words);
  }
  // A choice made after opening is what prints, the machine panel with it
  // once it is open.
  const text = await printed(pageUrl, (page) => choose(page, { version: 'by-value' }));
  assert.match(text, /By value \(the common mistake\)/);
  assert.doesNotMatch(text, /instructions of ours ran/);
  const opened = await printed(address('by-reference', 'every', 1), openPanel);
  assert.match(opened, /stores 4 at 0x[0-9a-f]+: main's x changes from 3 to 4/);
});

// The machine panel at the steps that matter: what it must say, and what
// it must never say there.
const xAddress = traces['by-reference'].steps[0].frames[0].variables.find((v) => v.name === 'x').address;
const machineViews = [
  ['by-reference', 'the call', (s) => inExchange(s) && s.event === 'call',
    [`, the address of main's x`, `, the address of main's y`], [/main's x changes/]],
  ['by-reference', 'the store into main\'s x', (s) => inExchange(s) && s.line === 10,
    [`stores 4 at ${xAddress}: main's x changes from 3 to 4. In memory: 04 00 00 00 (little-endian)`], []],
  ['by-value', 'the call', (s) => inExchange(s) && s.event === 'call',
    [', the number 3', 'exchange_values\'s first is set to 3'], [/the address of main's x/]],
  ['by-value', 'the store into the copy', (s) => inExchange(s) && s.line === 10,
    ['exchange_values\'s first changes from 3 to 4. In memory: 04 00 00 00 (little-endian)'], [/main's x changes/]],
];

describe('the machine panel says what each instruction did', { concurrency: 3 }, () => {
  for (const [version, name, predicate, says, never] of machineViews) {
    test(`${version}: ${name}`, async () => {
      const { page, problems, close } = await openAfresh(address(version, 'lesson', lessonStep(version, predicate)));
      assert.equal(await page.$eval('[data-machine]', (panel) => panel.open), false, 'closed by default');
      await openPanel(page);
      const text = await page.innerText('[data-machine] .machine-body');
      for (const words of says) assert.ok(text.includes(words), `missing: ${words}\n${text}`);
      for (const words of never) assert.doesNotMatch(text, words);
      // Open, it stays open as the learner steps, and follows the step.
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.$eval('[data-machine]', (panel) => panel.open), true);
      assert.notEqual(await page.innerText('[data-machine] .machine-body'), text);
      assert.deepEqual(problems, []);
      await close();
    });
  }
  test('what ships: the release routine on both targets, in either version', async () => {
    const { page, close } = await openAfresh(address('by-value', 'lesson', 1));
    await openPanel(page);
    const listed = await page.$$eval('[data-shipped] h3', (heads) => heads.map((head) => head.textContent));
    assert.deepEqual(listed, traces['by-reference'].shipped.flatMap((entry) => ['by-reference', 'by-value']
      .map((version) => `exchange_values, release build for ${entry.target}, ${labelOf(version)}`)));
    const text = await page.innerText('[data-shipped]');
    assert.equal(text.match(/i32\.store/g).length, 2);
    // Optimised, the exchange of copies is gone: nothing the caller could see.
    const memory = await page.$$eval('[data-shipped] [data-memory]', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(memory.map((words) => /none of them loads from memory or stores to it/.test(words)),
      [false, true, false, true]);
    await close();
  });
});

describe('the arrows are drawn where they point, on every screen', { concurrency: 3 }, () => {
  for (const [width, scheme] of screens) {
    test(`${width} px, ${scheme}`, async () => {
      const at = lessonStep('by-reference', (s) => inExchange(s) && s.line === 10);
      const { page, close } = await openAfresh(address('by-reference', 'lesson', at), { width, scheme });
      const arrows = await arrowsSeen(page);
      assert.deepEqual(arrows.map((a) => [a.refers, a.to]),
        [['exchange_values.first', 'main.x'], ['exchange_values.second', 'main.y']]);
      for (const arrow of arrows) {
        assert.ok(arrow.visible, `${arrow.refers} is not visible`);
        assert.ok(arrow.contrast >= 3, `${arrow.refers} has contrast ${arrow.contrast.toFixed(2)}`);
        assert.ok(arrow.startsOnItsRow, `${arrow.refers} does not start on its row`);
        assert.ok(arrow.landsOnItsRow, `${arrow.refers} does not land on ${arrow.to}`);
      }
      const [scrollWidth, clientWidth] = await page.evaluate(() =>
        [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(scrollWidth <= clientWidth, `the page scrolls sideways: ${scrollWidth} > ${clientWidth}`);
      await close();
    });
  }
  test('under forced colours (high contrast), arrows and change marks stay drawn', async () => {
    const at = lessonStep('by-reference', (s) => inExchange(s) && s.line === 10);
    const { page, close } = await openAfresh(address('by-reference', 'lesson', at), { forcedColors: 'active' });
    for (const arrow of await arrowsSeen(page)) {
      assert.ok(arrow.visible && arrow.contrast >= 3 && arrow.landsOnItsRow, JSON.stringify(arrow));
    }
    const mark = await page.$eval('[data-variable="main.x"] .value', (value) => getComputedStyle(value).outlineStyle);
    assert.equal(mark, 'dashed');
    await close();
  });
});

describe('axe-core finds no WCAG 2.1 A or AA violation', { concurrency: 3 }, () => {
  for (const [width, scheme] of screens) {
    for (const version of ['by-reference', 'by-value', 'by-pointer']) {
      test(`${width} px, ${scheme}, ${version}`, async () => {
        const steps = shownSteps(traces[version], 'lesson');
        const { page, close } = await openAfresh(address(version, 'lesson', 1), { width, scheme });
        // The machine panel open, as it stays while the learner steps.
        await openPanel(page);
        for (const at of [1, lessonStep(version, (s) => inExchange(s) && s.line === 10), steps.length]) {
          await goTo(page, version, 'lesson', at);
          assert.deepEqual(await axeViolations(page), [], `step ${at}`);
        }
        await close();
      });
    }
  }
});

test('every box that scrolls is reached from the keyboard and has a name', async () => {
  const { page, close } = await openAfresh(pageUrl, { width: 320 });
  const boxes = await page.$$eval('*', (all) => all.filter((node) => {
    const style = getComputedStyle(node);
    return /(auto|scroll)/.test(style.overflowX + style.overflowY)
      && (node.scrollWidth > node.clientWidth || node.scrollHeight > node.clientHeight);
  }).map((node) => [node.tagName, node.tabIndex, node.getAttribute('aria-label') || node.getAttribute('aria-labelledby')]));
  assert.ok(boxes.length > 0);
  for (const [tag, tabIndex, name] of boxes) {
    assert.equal(tabIndex, 0, tag);
    assert.ok(name, `${tag} has no name`);
  }
  await close();
});

test('markup in the sources, the output and the types shows as text and runs nothing', async () => {
  const fixturePage = pageBuiltFrom('markup.html', [process.env.FIXTURE, process.env.FIXTURE]);
  const fixture = JSON.parse(readFileSync(process.env.FIXTURE, 'utf8'));
  const { page, problems, close } = await openAfresh(`${fixturePage}#step=2`);
  const lines = await page.$$eval('.source code', (codes) => codes.map((code) => code.textContent));
  assert.deepEqual(lines, fixture.sources['src/markup.cpp'].replace(/\n$/, '').split('\n'));
  assert.equal(await page.textContent('[data-output]'), fixture.steps[1].stdout);
  assert.equal(await page.textContent('[data-variable="main.x"] .type'), '<b>int</b>');
  assert.equal(await page.evaluate(() => window.planted), undefined);
  assert.equal(await page.locator('img, b, i').count(), 0);
  assert.equal(await page.textContent('[data-step]'), 'Step 2 of 3');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.textContent('[data-step]'), 'Step 3 of 3');
  assert.deepEqual(problems, []);
  await close();
});

test('the policy admits exactly the page\'s own scripts and style, by hash, and nothing else', async () => {
  const { page, close } = await openAfresh(pageUrl);
  const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  const [scripts, style] = await page.evaluate(() => [
    [...document.querySelectorAll('script:not([type])')].map((script) => script.textContent),
    document.querySelector('style').textContent]);
  await close();
  const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
  const directives = Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/))
    .map(([name, ...sources]) => [name, sources]));
  assert.deepEqual(directives, {
    'default-src': ["'none'"],
    'script-src': [...scripts.map(hash), "'wasm-unsafe-eval'"],
    'style-src': [hash(style)],
    'img-src': ["'none'"],
    'connect-src': ["'none'"],
    'base-uri': ["'none'"],
    'form-action': ["'none'"],
  });
});

test('each step\'s sentence reaches a live region, for screen readers', async () => {
  const { page, close } = await openAfresh(pageUrl);
  for (const key of ['ArrowRight', 'ArrowRight', 'End', 'Home']) {
    await page.keyboard.press(key);
    const said = await page.textContent('#sentence');
    const heard = await page.$$eval('[aria-live]:not([aria-live="off"]), [role="status"], [role="alert"], [role="log"]',
      (regions) => regions.filter((region) => !region.closest('[aria-hidden="true"]')
        && getComputedStyle(region).display !== 'none').map((region) => region.textContent));
    assert.ok(said && heard.some((text) => text.includes(said)), `${key}: "${said}" reaches no live region: ${JSON.stringify(heard)}`);
  }
  await close();
});

test('the arrow keys in a focused source listing scroll it and leave the step alone', async () => {
  const { page, close } = await openAfresh(address('by-reference', 'lesson', 2), { width: 320 });
  await page.focus('.source');
  for (const key of ['ArrowRight', 'ArrowLeft', 'ArrowRight']) {
    await page.keyboard.press(key);
    assert.equal(new URL(page.url()).hash, '#step=2', key);
  }
  assert.match(await page.textContent('[data-step]'), /^Step 2 of /);
  await close();
});

test('after the window is resized, from a desktop\'s width to a phone\'s, the arrows land on their rows', async () => {
  const at = lessonStep('by-reference', (s) => inExchange(s) && s.line === 10);
  const { page, close } = await openAfresh(address('by-reference', 'lesson', at), { width: 1280 });
  for (const width of [320, 1280]) {
    await page.setViewportSize({ width, height: 900 });
    // The resize is handled, then the page painted.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const arrows = await arrowsSeen(page);
    assert.equal(arrows.length, 2);
    for (const arrow of arrows) {
      assert.ok(arrow.visible && arrow.startsOnItsRow && arrow.landsOnItsRow, `${width} px: ${JSON.stringify(arrow)}`);
    }
  }
  await close();
});

test('each address a register holds is named after its own variable', async () => {
  // Every address of ours at every step, as the trace has it.
  const trace = traces['by-reference'];
  const owners = new Map();
  for (const step of trace.steps) {
    for (const frame of step.frames) {
      for (const v of frame.variables) if (v.address) owners.set(`${frame.function}'s ${v.name}`, BigInt(v.address));
    }
  }
  const named = [];
  for (const { n, machine: text } of forward(await walked('by-reference', 'lesson'))) {
    for (const [, register, value, owner] of text.matchAll(/(\w+) = (0x[0-9a-f]+), the address of (\w+'s \w+)/g)) {
      named.push(owner);
      assert.equal(BigInt(value), owners.get(owner), `step ${n}: ${register} = ${value} is not the address of ${owner}`);
    }
  }
  assert.ok(named.includes('main\'s x') && named.includes('main\'s y'), named.join());
});

test('the machine panel, once open, stays open through a switch of version, and the handout holds it at once', async () => {
  // The store in the routine, in every traced line: by reference into
  // main's x, by value into the copy.
  const storeStep = (version) => shownSteps(traces[version], 'every')
    .findIndex((index) => inExchange(traces[version].steps[index]) && traces[version].steps[index].line === 10) + 1;
  const { page, problems, close } = await openAfresh(address('by-reference', 'every', storeStep('by-reference')));
  await handoutMade(page);
  const byReference = /stores 4 at 0x[0-9a-f]+: main's x changes from 3 to 4/;
  const byValue = /exchange_values's first changes from 3 to 4\. In memory/;
  assert.doesNotMatch(await page.textContent('#handout'), byReference);
  await openPanel(page);
  assert.match(await page.textContent('#handout'), byReference, 'the handout, before any printing');
  await choose(page, { version: 'by-value' });
  assert.equal(await page.$eval('[data-machine]', (panel) => panel.open), true);
  const panel = await page.innerText('[data-machine] .machine-body');
  assert.match(panel, byValue);
  assert.doesNotMatch(panel, byReference);
  const handout = await page.textContent('#handout');
  assert.match(handout, /By value \(the common mistake\)/);
  assert.match(handout, byValue);
  assert.deepEqual(problems, []);
  await close();
});

test('the handout follows a switch of version at once, not only when printing starts', async () => {
  const { page, close } = await openAfresh(pageUrl);
  await handoutMade(page);
  await choose(page, { version: 'by-value' });
  const handout = await page.textContent('#handout');
  assert.match(handout, /By value \(the common mistake\)/);
  assert.match(handout, /first is a copy of main's x/);
  assert.doesNotMatch(handout, /first refers to main's x/);
  await close();
});

// What the compiler warns of each example of a teacher's, as its source
// is written, in either of its quotes.
const UNUSED = /^(\S+):(\d+):\d+: warning: unused variable [‘']temporary[’'] \[-Wunused-variable\]$/m;
const EXAMPLES = {
  'forgotten-temporary': UNUSED, 'no-temporary': null, 'one-of-each': null, 'pointers-exchanged': null,
  'through-swap': null,
};
const under = (folder, ...parts) => folder.startsWith(join(process.env.SOURCE_DIR, ...parts) + sep);

test('what the compiler warned of, beside each version\'s listing: nothing for the built-in ones, the examples\' as written', async () => {
  const { page, problems, close } = await openAfresh(pageUrl);
  const box = page.locator('[data-compiled]');
  for (const { name, folder } of manifest.versions) {
    let warned;
    if (under(folder, 'walkthrough', 'versions')) warned = null;
    else if (under(folder, 'tests', 'walkthrough', 'versions') && Object.hasOwn(EXAMPLES, name)) warned = EXAMPLES[name];
    else continue;
    await page.click(`[data-version="${name}"]`);
    await page.locator(`[data-version="${name}"][aria-pressed="true"]`).waitFor();
    assert.equal(await box.isVisible(), warned !== null, name);
    if (!warned) continue;
    const text = await box.locator('pre').textContent();
    const [, file, line] = warned.exec(text) || assert.fail(`${name}: ${text}`);
    const source = readFileSync(join(folder, 'exchange_values.cpp'), 'utf8').split('\n')[Number(line) - 1];
    assert.equal(await page.textContent(`.source[aria-label="${file}"] li[data-line="${line}"] code`), source, name);
  }
  assert.deepEqual(problems, []);
  await close();
});

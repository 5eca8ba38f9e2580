// SPDX-License-Identifier: MIT
//
// "You run it": the learner performs each line of the exchange that writes
// memory, and the page judges the move against the trace. What each step
// asks, which move is right and which misconception a wrong one shows are
// worked out here from each trace: by running the mistaken models on it.
// Each wrong move those models make is performed in walkthrough.mistakes.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  catalogue,
  address, axeViolations, drawn, lessonVariables, openAfresh, reload, screens, shownSteps, traces, versions,
} from './browser.mjs';
import {
  mistakenMoves, movesOf, perform, rightMove, valuesAt,
} from './moves.mjs';
import { printedOf } from './walk.mjs';

const opened = async (version, n, options) => {
  const shown = await openAfresh(address(version, 'simulate', n + 1), options);
  await drawn(shown.page, version, 'simulate', n + 1);
  return shown;
};

describe('each step that writes memory is performed, and the right move is taken as right', { concurrency: 2 }, () => {
  for (const version of versions) {
    test(version, async () => {
      const moves = movesOf(traces[version]);
      const used = lessonVariables(traces[version]);
      assert.ok(moves.some((m) => m.kind === 'store') && moves.some((m) => m.kind === 'return'), version);
      const { page, problems, close } = await openAfresh(address(version, 'simulate', 1));
      for (const move of moves) {
        await reload(page, address(version, 'simulate', move.n + 1));
        if (move.kind === 'store') {
          // The boxes offered are the exchange's on screen, no other.
          await page.locator('[data-simulate]').waitFor();
          const offered = await page.$$eval('[data-simulate] input[data-target]', (inputs) => inputs.map((i) => i.dataset.target));
          assert.deepEqual(offered.sort(), [...move.before.keys()].filter((key) => used.has(key)).sort(),
            `${version} step ${move.n + 1}: the boxes offered`);
        }
        if (move.kind === 'return') {
          // The caller's box taken away is wrong, whatever the values.
          const right = rightMove(move);
          const caller = await perform(page, 'return', { ...right, frame: 'main' });
          assert.equal(caller.correct, 'false', `${version} step ${move.n + 1}: main's box goes: ${caller.said}`);
        }
        const all = move.kind === 'store' ? move.changes : [null];
        for (const [k, change] of all.entries()) {
          const result = await perform(page, move.kind, rightMove(move, change));
          assert.equal(result.correct, 'true', `${version} step ${move.n + 1}: ${result.said}`);
          assert.equal(result.misconception, null);
          // The form closes once every box the line changes is done.
          assert.equal(await page.locator('[data-simulate-check]').isDisabled(), k === all.length - 1);
        }
      }
      // A step whose line writes no memory asks nothing.
      const quiet = shownSteps(traces[version], 'lesson').findIndex((index, n) => n > 0 && !moves.some((m) => m.n === n));
      await reload(page, address(version, 'simulate', quiet + 1));
      await page.locator('#simulate .simulate-nothing').waitFor();
      assert.equal(await page.locator('[data-simulate]').count(), 0);
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

test('the misconceptions the built-in versions show, at the lines they show them', () => {
  const seen = new Set();
  for (const version of versions) {
    for (const move of movesOf(traces[version])) for (const [id] of mistakenMoves(traces[version], move)) seen.add(id);
  }
  for (const id of ['copy-is-alias', 'reference-is-copy', 'pointer-is-pointee', 'assignment-links', 'copy-back']) {
    assert.ok(seen.has(id), `no version's trace lets a learner show ${id}`);
  }
  // A routine with no variable of its own that copies twice reads, the
  // second time, what the first copy changed (a teacher's version
  // without a temporary): its second store lets a learner show stale-value.
  // Arithmetic (a sum, an exclusive or) stores no box's value as it is.
  for (const version of versions) {
    const moves = movesOf(traces[version]);
    const stores = moves.filter((m) => m.kind === 'store' && m.pairs.length);
    const call = moves.find((m) => m.kind === 'call');
    const routine = call && traces[version].steps[shownSteps(traces[version], 'lesson')[call.n + 1]].frames.at(-1);
    if (!routine || routine.variables.length !== call.pairs.length || stores.length < 2) continue;
    const copied = (move) => move.changes.every((c) => [...move.before.values()].map(String).includes(String(c.to)));
    if (!copied(stores[1])) continue;
    assert.ok(mistakenMoves(traces[version], stores[1]).some(([id]) => id === 'stale-value'), `${version}: no stale-value`);
  }
});

test('by keyboard: the arrow keys in the form never step the page, Enter checks, the result is announced', async () => {
  const version = versions[0];
  const move = movesOf(traces[version]).find((m) => m.kind === 'store');
  const { page, problems, close } = await opened(version, move.n);
  const counter = await page.locator('[data-step]').textContent();
  const value = page.locator('[data-simulate] input[data-simulate-value]');
  await page.locator(`[data-simulate] input[data-target="${move.changes[0].variable}"]`).focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await value.focus();
  for (const key of ['ArrowLeft', 'ArrowRight', 'Home', 'End']) await page.keyboard.press(key);
  assert.equal(await page.locator('[data-step]').textContent(), counter);
  // The box chosen by keyboard alone: the first radio focused, arrows to
  // the right one, Space.
  const boxes = await page.$$eval('[data-simulate] input[data-target]', (inputs) => inputs.map((i) => i.dataset.target));
  await page.locator('[data-simulate] input[data-target]').first().focus();
  for (let k = 0; k < boxes.indexOf(move.changes[0].variable); k += 1) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Space');
  await value.fill(String(move.changes[0].to));
  await value.press('Enter');
  const feedback = page.locator('[data-simulate-feedback]');
  assert.equal(await feedback.getAttribute('data-correct'), 'true');
  assert.equal(await feedback.getAttribute('role'), 'status');
  assert.equal(await page.locator('[data-step]').textContent(), counter);
  // Done, Enter steps on to see the line run.
  assert.equal(await page.evaluate(() => document.activeElement.hasAttribute('data-next')), true);
  await page.keyboard.press('Enter');
  assert.notEqual(await page.locator('[data-step]').textContent(), counter);
  // Each field has its label.
  const unlabelled = await page.$$eval('[data-simulate] input', (inputs) => inputs.filter((i) => !i.labels.length).length);
  assert.equal(unlabelled, 0);
  assert.deepEqual(problems, []);
  await close();
});

test('asked to be shown, the page gives the move, and the learner steps on', async () => {
  const version = versions[0];
  const move = movesOf(traces[version]).find((m) => m.kind === 'store' && m.pairs.length);
  const { page, problems, close } = await opened(version, move.n);
  await page.locator('[data-simulate-show]').click();
  const said = await page.locator('[data-simulate-feedback]').textContent();
  for (const change of move.changes) assert.ok(said.includes(String(change.to)), said);
  assert.ok(await page.locator('[data-simulate-check]').isDisabled());
  await page.click('[data-next]');
  assert.ok((await page.locator('[data-step]').textContent()).includes(String(move.n + 2)));
  assert.deepEqual(problems, []);
  await close();
});

test('in Spanish and Portuguese the form and its feedback are the language\'s own, opened so or switched to after a move', async () => {
  const version = versions[0];
  const english = catalogue('en');
  const move = movesOf(traces[version]).find((m) => m.kind === 'store' && mistakenMoves(traces[version], m).length);
  const [id, wrong] = mistakenMoves(traces[version], move)[0];
  for (const [language, switched] of [['es', false], ['pt-BR', false], ['es', true], ['pt-BR', true]]) {
    const words = catalogue(language);
    const { page, problems, close } = await openAfresh(`${address(version, 'simulate', move.n + 1)}${switched ? '' : `&lang=${language}`}`);
    let result = await perform(page, move.kind, wrong);
    if (switched) {
      await page.click(`[data-lang="${language}"]`);
      const feedback = page.locator('[data-simulate-feedback]');
      result = { misconception: await feedback.getAttribute('data-misconception'), said: await feedback.textContent() };
    }
    assert.equal(result.misconception, id);
    assert.ok(result.said.includes(words[`misconception.${id}.name`]), `${language}: ${result.said}`);
    const text = await page.locator('[data-simulate]').innerText();
    assert.ok(text.includes(words['simulate.store.ask']), `${language}: the question is not the language's: ${text}`);
    for (const key of Object.keys(english).filter((k) => k.startsWith('simulate.') || k.startsWith('misconception.'))) {
      const message = english[key];
      if (typeof message !== 'string' || message === words[key]) continue;
      const fixed = message.split(/\{\w+\}/).filter((part) => part.trim().length > 8);
      for (const part of fixed) assert.ok(!text.includes(part), `${language}: English "${part}" left in ${text}`);
    }
    assert.deepEqual(problems, []);
    await close();
  }
});

test('printed, the view is a trace table: a column for each variable, blank cells, and the key from the trace', async () => {
  for (const version of versions) {
    const trace = traces[version];
    const moves = movesOf(trace);
    const lesson = shownSteps(trace, 'lesson');
    const used = lessonVariables(trace);
    const { page, problems, close } = await opened(version, 0);
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    const tables = await page.$$eval('#handout [data-trace-table]', (all) => all.map((table) => ({
      kind: table.dataset.traceTable,
      columns: [...table.querySelectorAll('thead th[data-column]')].map((th) => th.dataset.column),
      rows: [...table.querySelectorAll('tbody tr')].map((tr) => Object.fromEntries([...tr.querySelectorAll('td[data-column]')]
        .map((td) => [td.dataset.column, td.textContent]))),
    })));
    assert.deepEqual(tables.map((t) => t.kind), ['blank', 'key']);
    for (const table of tables) assert.deepEqual([...table.columns].sort(), [...used].sort(), `${version}: columns`);
    assert.equal(tables[0].rows.length, moves.length);
    assert.ok(tables[0].rows.every((row) => Object.values(row).every((cell) => cell === '')), 'blank cells to fill in');
    moves.forEach((move, r) => {
      const next = trace.steps[lesson[move.n + 1]];
      const after = valuesAt(next);
      for (const key of used) {
        if (!after.has(key) || typeof after.get(key) !== 'number') continue;
        // A reference's cell names main's variable it is, with its value.
        const variable = next.frames.flatMap((f) => f.variables.map((v) => [`${f.function}.${v.name}`, v]))
          .find(([k]) => k === key)[1];
        const named = variable.refers_to !== undefined
          && next.frames[0].variables.find((m) => m.address === variable.refers_to);
        assert.equal(tables[1].rows[r][key], named ? `${after.get(key)}, in main's ${named.name}` : String(after.get(key)),
          `${version} row ${r + 1} ${key}`);
      }
    });
    assert.deepEqual(problems, []);
    await close();
  }
  const text = await printedOf(versions[0], 'simulate');
  assert.match(text, /Trace table/);
  for (const key of lessonVariables(traces[versions[0]])) {
    const [fn, name] = key.split('.');
    assert.ok(text.includes(`${fn}'s ${name}`) || text.includes(name), `${key} not printed`);
  }
});

describe('axe-core finds no violation with a move and its feedback on screen, and nothing scrolls sideways', { concurrency: 2 }, () => {
  for (const [width, scheme] of screens) {
    test(`${width} px, ${scheme}`, async () => {
      const version = versions[0];
      const moves = movesOf(traces[version]);
      const { page, problems, close } = await opened(version, moves[0].n, { width, scheme });
      for (const kind of ['store', 'call', 'return']) {
        const move = moves.find((m) => m.kind === kind && mistakenMoves(traces[version], m).length)
          || moves.find((m) => m.kind === kind);
        await reload(page, address(version, 'simulate', move.n + 1));
        const [wrong] = mistakenMoves(traces[version], move);
        await perform(page, kind, wrong ? wrong[1] : rightMove(move, move.changes?.[0]));
        assert.deepEqual(await axeViolations(page), [], kind);
        const [scrollWidth, clientWidth] = await page.evaluate(() =>
          [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
        assert.ok(scrollWidth <= clientWidth, `${kind}: the page scrolls sideways: ${scrollWidth} > ${clientWidth}`);
      }
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

test('the move\'s form sits under the boxes it changes at every width, and a box is chosen by clicking it', async () => {
  const version = versions[0];
  const move = movesOf(traces[version]).find((m) => m.kind === 'store');
  const target = move.changes[0].variable;
  for (const [width] of screens.filter(([, scheme]) => scheme === 'light')) {
    const { page, problems, close } = await openAfresh(address(version, 'simulate', move.n + 1), { width });
    await page.locator('[data-simulate]').waitFor();
    const frames = await page.locator('#frames').boundingBox();
    const form = await page.locator('[data-simulate]').boundingBox();
    assert.ok(form.y >= frames.y + frames.height && form.y - (frames.y + frames.height) < 60,
      `${width} px: the form is ${form.y - (frames.y + frames.height)} px from the boxes`);
    await page.click(`#frames [data-variable="${target}"] th`);
    assert.equal(await page.isChecked(`[data-simulate] input[data-target="${target}"]`), true, `${width} px`);
    assert.equal(await page.evaluate(() => document.activeElement.matches('[data-simulate-value]')), true, `${width} px`);
    assert.deepEqual(problems, []);
    await close();
  }
});

// SPDX-License-Identifier: MIT
//
// The page on paper, read as a learner or a teacher reads the printout
// (pdftotext): the worksheet, the trace table and the listings they are
// answered from, against the trace and against the screen the printout
// comes from.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  address, choiceByWords, expected, lessonVariables, printed, shownSteps, sourceLine, traces, until, versions,
} from './browser.mjs';
import { movesOf } from './moves.mjs';
import { forward, printedOf, walked } from './walk.mjs';

const flat = (text) => text.replace(/\s+/g, ' ').trim();
const codeOf = (trace, file, line) => flat(sourceLine(trace, { file, line }));
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Goes to a step of the page already open, keeping what the learner did
// there: the address changes, the page does not load again.
async function goTo(page, version, view, n, total) {
  await page.goto(address(version, view, n));
  await until(page, '[data-step]', [...Array(total).keys()].filter((k) => k + 1 !== n).map((k) => `Step ${k + 1} of ${total}`));
}

// The rows of a printed trace table, from the lines pdftotext lays out: a
// row starts with its step and its line's number at the left edge, and a
// long line of code goes on in the lines below it.
function tableRows(part) {
  const rows = [];
  let inHead = false;
  for (const text of part.replace(/\f/g, '\n').split('\n')) {
    const start = /^(\d+)\s{2,}(\d+)(?:\s+(.*))?$/.exec(text);
    if (start) {
      rows.push({ number: Number(start[1]), line: Number(start[2]), code: start[3] || '' });
      inHead = false;
    } else if (/^\s*Step\s{2,}Line\b/.test(text)) {
      // A table that runs onto the next sheet has its heading again.
      inHead = true;
    } else if (rows.length && !inHead && /^\s+\S/.test(text)) {
      rows.at(-1).code += ` ${text}`;
    }
  }
  return rows.map((row) => ({ ...row, code: flat(row.code) }));
}

test('the trace table numbers each row as the screen numbers its step, and quotes the line marked there', async () => {
  for (const version of versions) {
    const trace = traces[version];
    const steps = shownSteps(trace, 'simulate');
    const total = steps.length;
    // A row for each step whose next line writes memory the exchange uses.
    const want = movesOf(trace).map(({ n }) => {
      const step = trace.steps[steps[n]];
      return { number: n + 1, line: step.line, code: codeOf(trace, step.file, step.line), file: step.file };
    });
    assert.ok(want.length > 2, version);
    const text = await printedOf(version, 'simulate');
    const blankAt = text.indexOf('Trace table:');
    const keyAt = text.indexOf('Trace table, filled in');
    assert.ok(blankAt >= 0 && keyAt > blankAt, `${version}: no table and key`);
    const blank = tableRows(text.slice(blankAt, keyAt));
    const key = tableRows(text.slice(keyAt));
    assert.deepEqual(blank, want.map(({ number, line, code }) => ({ number, line, code })), `${version}: the table`);
    assert.deepEqual(key.map(({ number, line }) => [number, line]), want.map(({ number, line }) => [number, line]),
      `${version}: the key`);
    // Filled in from the sheet alone: each address the key expects is on
    // it, and each step with no row is named there.
    const sheet = flat(text.slice(0, keyAt));
    for (const at of new Set(text.slice(keyAt).match(/0x[0-9a-f]+/g) || [])) {
      assert.ok(sheet.includes(at), `${version}: the key expects ${at}, which the sheet never gives`);
    }
    const rowless = steps.map((index, n) => n + 1).filter((number) => !want.some((row) => row.number === number));
    const named = /Steps? ([\d, and]+) ha(?:s|ve) no row/.exec(sheet);
    assert.deepEqual(named ? named[1].match(/\d+/g).map(Number) : [], rowless, `${version}: the steps with no row`);
    // On screen, the step a row is numbered as is the one that asks for
    // that line, marked in its listing.
    const walking = await walked(version, 'simulate');
    for (const row of want) {
      const seen = forward(walking)[row.number - 1];
      assert.equal(seen.counter, `Step ${row.number} of ${total}`);
      const marked = seen.marks.filter((item) => item.className.split(' ').includes('current')).map((item) => [item.file, item.line]);
      assert.deepEqual(marked, [[row.file, row.line]], `${version} step ${row.number}: the listing's mark`);
      assert.equal(flat(seen.simulate), row.code, `${version} step ${row.number}`);
    }
    assert.deepEqual(walking.problems, []);
  }
});

test('a worksheet printed after the questions were answered on screen is as blank as before, its key at the end', async () => {
  for (const version of versions) {
    const trace = traces[version];
    const total = shownSteps(trace, 'lesson').length;
    const asked = Object.entries(expected(trace));
    const unanswered = flat(await printedOf(version, 'lesson'));
    const given = [];
    const answered = flat(await printed(address(version, 'lesson', 1), async (page) => {
      for (const [k, [id, { step, right }]] of asked.entries()) {
        await goTo(page, version, 'lesson', step, total);
        const box = page.locator(`[data-question="${id}"]`);
        const choices = await box.locator('label .words').allTextContents();
        // The first answered wrong, the rest right: paper gives away neither.
        const choice = k === 0 ? choices.find((words) => words !== right) : right;
        await choiceByWords(box, choice).check();
        await box.locator('[data-check]').click();
        const said = await box.locator('[data-feedback]').textContent();
        const answer = /^\S+ [^:]+: (.+?)(?: \(you chose .+?\))?\. /.exec(said);
        assert.ok(answer, `${version} ${id}: ${said}`);
        given.push({ id, choice, right, answer: answer[1], letter: (await box.locator('label').allTextContents())
          .find((label) => label.endsWith(` ${right}`)).split(' ')[0] });
      }
    }));
    const key = answered.indexOf('Answer key');
    for (const [id, { step }] of asked) {
      const at = answered.indexOf(`Step ${step} of ${total}`);
      assert.ok(at >= 0 && at < key, `${version} ${id}: the key is not after its step`);
    }
    const sheet = answered.slice(0, key);
    for (const { id, choice, right, answer, letter } of given) {
      assert.ok(!sheet.includes(answer), `${version} ${id}: "${answer}" on the worksheet`);
      assert.ok(sheet.includes(`\u2610 ${letter} ${right}`), `${version} ${id}: no empty box for ${right}`);
      assert.ok(sheet.includes(`\u2610 `) && !/[\u2611\u2612\u2713\u2714\u2717\u2718\u25a0\u25cf]/.test(sheet),
        `${version} ${id}: a box ticked for ${choice}`);
      assert.match(answered.slice(key), new RegExp(`Answer: ${escaped(letter)} ${escaped(right)}\\.`), `${version} ${id}`);
    }
    assert.ok(!sheet.includes('you chose'), version);
    // A question's own step says nothing of what the call leaves main's
    // variables holding, nor what will be printed.
    const giveaways = trace.steps.find((step) => step.frames.length).frames[0].variables.flatMap((v) => [
      `leaves main's ${v.name} at`, `main's ${v.name} stays`, `main's ${v.name} will`, `main's ${v.name} still holds`,
    ]).concat(['will print']);
    for (const [id, { step }] of asked) {
      const from = sheet.indexOf(`Step ${step} of ${total}`);
      const next = sheet.indexOf('Step ', from + 1);
      const to = next > from ? next : sheet.length;
      assert.ok(from >= 0, `${version} ${id}: step ${step} not on the worksheet`);
      const words = giveaways.find((giveaway) => sheet.slice(from, to).includes(giveaway));
      assert.equal(words, undefined, `${version} ${id}: the worksheet's step ${step} says "${words}"`);
    }
    // Nothing else differs from the sheet printed before any answer.
    assert.equal(answered, unanswered, `${version}: the printout changed with the answers`);
  }
});

describe('the printed listings: the routine main steps into, from its file, and main\'s lines, from main\'s', () => {
  for (const view of ['lesson', 'simulate']) {
    test(view, async () => {
      for (const version of versions) {
        const trace = traces[version];
        const fileOf = (name) => trace.steps.find((step) => step.function === name).file;
        const [main, routine] = [fileOf('main'), fileOf('exchange_values')];
        const total = shownSteps(trace, view).length;
        const ran = [...new Set(shownSteps(trace, view).map((index) => trace.steps[index])
          .filter((step) => step.event !== 'exit' && step.function === 'main').map((step) => step.line))]
          .sort((a, b) => a - b);
        // Every line of the routine's file but the blank ones and the
        // licence, and each file by its own name, as the learner knows it.
        const routineLines = trace.sources[routine].split('\n').map((code, n) => [n + 1, code])
          .filter(([, code]) => code.trim() !== '' && !code.includes('SPDX-License-Identifier'));
        const want = flat([
          `The routine main steps into, ${routine.split('/').pop()}, as this version writes it:`,
          ...routineLines.map(([line, code]) => `${line} ${code}`),
          `The lines of main the lesson runs, ${main.split('/').pop()}:`,
          ...ran.map((line) => `${line} ${sourceLine(trace, { file: main, line })}`),
        ].join(' '));
        const text = flat(await printedOf(version, view));
        for (const file of [main, routine].filter((path) => path.includes('/'))) {
          assert.equal(text.includes(file), false, `${version} ${view}: the sheet names ${file} by its path`);
        }
        const from = text.indexOf('The routine');
        const to = text.indexOf(view === 'lesson' ? 'Step ' : 'Trace table:', from);
        assert.ok(from > 0 && to > from, `${version}: no listings before the first step`);
        // A long file name may break at a hyphen on paper.
        const joined = (words) => words.replace(/-\s+/g, '-');
        assert.equal(joined(text.slice(from, to).trim()), joined(want), `${version} ${view}`);
        // The file main's lines are from is the one the screen marks main's
        // first line in.
        const [first] = forward(await walked(version, view));
        assert.deepEqual(first.marks.filter((item) => item.className.split(' ').includes('current')).map((item) => item.file),
          [main], version);
      }
    });
  }
});

// The variables a printed step boxes, frame by frame, read from the lines
// between the step's first box and its output: a row starts under its
// box's "name" heading, what wraps goes on further right, and each box
// starts with its caption.
function boxedIn(section) {
  const caption = section.search(/^\s*\w+ \u2014 /m);
  if (caption < 0) return [];
  const names = [];
  let column = null;
  for (const text of section.slice(caption, section.indexOf('Standard output so far:')).split('\n')) {
    const head = /^(\s*)name\s{2,}type\s{2,}address/.exec(text);
    const start = text.search(/\S/);
    if (head) column = head[1].length;
    else if (/^\s*\w+ \u2014 /.test(text)) column = null;
    else if (column !== null && start >= 0 && Math.abs(start - column) <= 1) names.push(text.trim().split(/\s/)[0]);
  }
  return names;
}

test('on paper each step boxes the variables the screen shows there: the lesson leaves out write_failure', async () => {
  for (const version of versions) {
    const trace = traces[version];
    const used = lessonVariables(trace);
    for (const view of ['lesson', 'every']) {
      const steps = shownSteps(trace, view);
      const total = steps.length;
      const want = steps.map((index) => trace.steps[index].frames.flatMap((frame) => frame.variables
        .filter((v) => view === 'every' || used.has(`${frame.function}.${v.name}`)).map((v) => v.name)));
      if (view === 'lesson') assert.ok(!want.flat().includes('write_failure'), `${version}: the lesson uses write_failure`);
      else assert.ok(want.flat().includes('write_failure'), `${version}: main has no write_failure`);
      const text = (await printedOf(version, view)).replace(/\f/g, '\n');
      const end = text.includes('Answer key') ? text.indexOf('Answer key') : text.length;
      const seen = forward(await walked(version, view));
      // The lesson prints as its worksheet: the steps its questions are at.
      const numbers = view === 'lesson' ? Object.values(expected(trace)).map(({ step }) => step).sort((a, b) => a - b)
        : steps.map((index, n) => n + 1);
      for (const n of numbers) {
        const from = text.indexOf(`Step ${n} of ${total}`);
        const next = text.indexOf('Step ', from + 1);
        const to = next > from && next < end ? next : end;
        assert.ok(from >= 0 && to > from, `${version} ${view}: step ${n} not printed`);
        assert.deepEqual(boxedIn(text.slice(from, to)), want[n - 1], `${version} ${view} step ${n}: on paper`);
        assert.deepEqual(seen[n - 1].rows.map((row) => row.name), want[n - 1], `${version} ${view} step ${n}: on screen`);
      }
    }
  }
});

test('a lesson\'s worksheet fits in a few pages: at most five A4 sheets', async () => {
  for (const version of versions) {
    const pages = (await printedOf(version, 'lesson')).split('\f').filter((page) => page.trim()).length;
    assert.ok(pages <= 5, `${version}: ${pages} pages`);
  }
});

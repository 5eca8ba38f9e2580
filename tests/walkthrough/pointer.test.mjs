// SPDX-License-Identifier: MIT
//
// The by-pointer version of the walkthrough page, in Debian's chromium: a
// pointer drawn as a variable of its own whose value is an address, its
// arrow, the words that tell it from a reference, and the machine panel's
// comparison with by reference, all as the traces have them.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  address, arrowsSeen, choose, currentPoint, goTo, inExchange, labelOf, lessonStep, openAfresh, openPanel, pageBuiltFrom,
  printed, screens, shownSteps, traces, work,
} from './browser.mjs';
import { forward, printedOf, walked } from './walk.mjs';

const trace = traces['by-pointer'];
const mainsAddress = (name) => trace.steps[0].frames[0].variables.find((v) => v.name === name).address;
const parameter = (step, name) => step.frames.at(-1).variables.find((v) => v.name === name);
const store = (s) => inExchange(s) && s.line === 10;
const storeStep = lessonStep('by-pointer', store);

describe('first is a variable of its own holding main\'s x\'s address, with an arrow to main\'s x', { concurrency: 2 }, () => {
  for (const [width, scheme] of screens) {
    test(`${width} px, ${scheme}`, async () => {
      const step = trace.steps[shownSteps(trace, 'lesson')[storeStep - 1]];
      const { page, problems, close } = await openAfresh(address('by-pointer', 'lesson', storeStep), { width, scheme });
      for (const [name, theirs] of [['first', 'x'], ['second', 'y']]) {
        const row = `[data-variable="exchange_values.${name}"]`;
        assert.equal(await page.textContent(`${row} .where`), parameter(step, name).address);
        assert.equal(await page.textContent(`${row} .value`), mainsAddress(theirs));
        assert.notEqual(parameter(step, name).address, mainsAddress(theirs));
        assert.equal(await page.textContent(`${row} .refers`),
          `\u2190 ${name} holds the address of main's ${theirs}; *${name} is main's ${theirs}`);
      }
      const arrows = await arrowsSeen(page, 'points');
      assert.deepEqual(arrows.map((a) => [a.refers, a.to]),
        [['exchange_values.first', 'main.x'], ['exchange_values.second', 'main.y']]);
      for (const arrow of arrows) {
        assert.ok(arrow.visible, `${arrow.refers} is not visible`);
        assert.ok(arrow.contrast >= 3, `${arrow.refers} has contrast ${arrow.contrast.toFixed(2)}`);
        assert.ok(arrow.startsOnItsRow, `${arrow.refers} does not start on the address it holds`);
        assert.ok(arrow.landsOnItsRow, `${arrow.refers} does not land on ${arrow.to}`);
      }
      // No reference is drawn: a pointer is not one.
      assert.deepEqual(await arrowsSeen(page), []);
      const [scrollWidth, clientWidth] = await page.evaluate(() =>
        [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(scrollWidth <= clientWidth, `the page scrolls sideways: ${scrollWidth} > ${clientWidth}`);
      assert.deepEqual(problems, []);
      await close();
    });
  }
  test('under forced colours (high contrast), the pointers\' arrows stay drawn', async () => {
    const { page, close } = await openAfresh(address('by-pointer', 'lesson', storeStep), { forcedColors: 'active' });
    const arrows = await arrowsSeen(page, 'points');
    assert.equal(arrows.length, 2);
    for (const arrow of arrows) assert.ok(arrow.visible && arrow.contrast >= 3 && arrow.landsOnItsRow, JSON.stringify(arrow));
    await close();
  });
});

test('the words tell a pointer from a reference, at the call\'s &x and at *first', async () => {
  const call = lessonStep('by-pointer', (s) => inExchange(s) && s.event === 'call');
  const { page, close } = await openAfresh(address('by-pointer', 'lesson', call));
  assert.equal(await page.textContent('#sentence'), 'main calls exchange_values from line 53: &x and &y on line 53 '
    + 'take the addresses of main\'s x and y; the addresses are copied, each into a pointer at its own address: '
    + 'first holds the address of main\'s x; *first is main\'s x and second holds the address of main\'s y; '
    + '*second is main\'s y.');
  await goTo(page, 'by-pointer', 'lesson', storeStep);
  assert.equal(await page.textContent('#sentence'), 'Line 9 ran: main\'s x changes from 3 to 4, written through '
    + '*first: the * on line 9 goes to the address first holds.');
  // By reference the words stay, and the reference has no storage of its own.
  await choose(page, { version: 'by-reference' });
  assert.equal(await page.textContent('#sentence'), 'Line 9 ran: main\'s x changes from 3 to 4, written through first.');
  assert.equal(await page.textContent('[data-variable="exchange_values.first"] .refers'), '\u2190 first refers to main\'s x');
  assert.match(await page.textContent('[data-variable="exchange_values.first"] .where'), /^refers to 0x[0-9a-f]+$/);
  await close();
});

test('switching to and from by pointer keeps the same point, and the address follows', async () => {
  const at = lessonStep('by-reference', store);
  const { page, close } = await openAfresh(address('by-reference', 'lesson', at));
  const where = () => currentPoint(page);
  await choose(page, { version: 'by-pointer' });
  assert.deepEqual(await where(), [`#version=by-pointer&step=${storeStep}`, ['walkthrough/versions/by-pointer/exchange_values.cpp', 10]]);
  assert.equal(await page.getAttribute('[data-version="by-pointer"]', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('[data-version="by-reference"]', 'aria-pressed'), 'false');
  await choose(page, { version: 'by-value' });
  assert.deepEqual((await where())[1], ['walkthrough/versions/by-value/exchange_values.cpp', 10]);
  // The derived main is shown as traced: the call passes the addresses.
  await goTo(page, 'by-pointer', 'lesson', storeStep);
  assert.equal(await page.textContent('.source li.waiting code'), '    exchange_values(&x, &y);');
  await close();
});

describe('the machine panel compares by pointer with by reference, from the traces', { concurrency: 2 }, () => {
  test('each step of exchange_values: the same instructions, as many as ran; what ships: one listing each', async () => {
    const lesson = shownSteps(trace, 'lesson');
    const walking = await walked('by-pointer', 'lesson');
    let compared = 0;
    for (const { n, counter, compare: said } of forward(walking)) {
      assert.equal(counter, `Step ${n} of ${lesson.length}`);
      const step = trace.steps[lesson[n - 1]];
      if (!inExchange(step)) {
        assert.deepEqual(said, [], `step ${n}`);
        continue;
      }
      compared += 1;
      const count = step.instructions.length;
      assert.deepEqual(said, [['same', `${labelOf('by-pointer')} ran the same ${count} instruction${count === 1 ? '' : 's'} `
        + `as ${labelOf('by-reference')} to reach this step, code addresses and function names aside.`]], `step ${n}`);
    }
    assert.equal(compared, lesson.filter((index) => inExchange(trace.steps[index])).length);
    assert.ok(compared >= 4);
    assert.deepEqual(walking.shipped.heads, traces['by-reference'].shipped.map((entry) => `exchange_values, release build for ${entry.target}`));
    assert.deepEqual(walking.shipped.compare, trace.shipped.map(() => 'same'));
    assert.deepEqual(walking.problems, []);
    // By reference compares with nothing, switched to from by pointer.
    const { page, problems, close } = await openAfresh(address('by-pointer', 'lesson', 1));
    await openPanel(page);
    await choose(page, { version: 'by-reference' });
    assert.equal(await page.locator('[data-machine] [data-compare]').count(), 0);
    assert.deepEqual(problems, []);
    await close();
  });

  test('a variant compiled otherwise is told apart, at the step and in what ships', async () => {
    const doctored = structuredClone(trace);
    const changed = doctored.steps.find(store);
    changed.instructions[0].text = 'mov    rax,QWORD PTR [rbp-0x28]';
    doctored.shipped[0].instructions[1].text = 'mov    eax,DWORD PTR [rdx]';
    const file = join(work, 'doctored-trace.json');
    writeFileSync(file, JSON.stringify(doctored));
    const url = pageBuiltFrom('doctored.html', [process.env.TRACE, process.env.BY_VALUE_TRACE, file]);
    const { page, close } = await openAfresh(`${url}#version=by-pointer&step=${storeStep}`);
    await openPanel(page);
    assert.equal(await page.getAttribute('.machine-body [data-compare]', 'data-compare'), 'different');
    assert.match(await page.textContent('.machine-body [data-compare]'), /instruction 1 is mov rax,QWORD PTR \[rbp-0x28\] and /);
    const heads = await page.$$eval('[data-shipped] h3', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(heads.slice(0, 2), [`exchange_values, release build for ${trace.shipped[0].target}, ${labelOf('by-reference')}`,
      `exchange_values, release build for ${trace.shipped[0].target}, ${labelOf('by-pointer')}`]);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await page.getAttribute('.machine-body [data-compare]', 'data-compare'), 'same');
    await close();
  });

  test('the panel names the address a pointer is set to', async () => {
    const call = lessonStep('by-pointer', (s) => inExchange(s) && s.event === 'call');
    const text = forward(await walked('by-pointer', 'lesson'))[call - 1].machine;
    assert.ok(text.includes(`exchange_values's first is set to ${mainsAddress('x')}, the address of main's x`), text);
  });
});

test('printing the by-pointer version gives its own words', async () => {
  const text = await printedOf('by-pointer', 'lesson');
  assert.match(text, /By pointer \(the C way\), main and exchange_values\./);
  assert.match(text, /first\s+holds\s+the\s+address\s+of\s+main's\s+x;\s+\*first\s+is\s+main's\s+x/);
  assert.doesNotMatch(text, /first refers to/);
  // With the machine panel open, each step of exchange_values compared:
  // every step is printed in every traced line, not on the worksheet.
  const opened = await printed(address('by-pointer', 'every', 1), openPanel);
  const inside = shownSteps(trace, 'every').filter((index) => inExchange(trace.steps[index])).length;
  assert.equal(opened.replace(/\s+/g, ' ').match(/By pointer \(the C way\) ran the same \d+ instructions? as By reference \(this program\) to reach this step/g).length, inside);
});

test('the page offers the versions whose traces it holds', async () => {
  const url = pageBuiltFrom('two.html', [process.env.TRACE, process.env.BY_VALUE_TRACE]);
  const { page, problems, close } = await openAfresh(`${url}#version=by-pointer&step=3`);
  assert.deepEqual(await page.$$eval('[data-version]', (buttons) => buttons.map((b) => b.dataset.version)),
    ['by-reference', 'by-value']);
  assert.equal(await page.getAttribute('[data-version="by-reference"]', 'aria-pressed'), 'true');
  assert.equal(new URL(page.url()).hash, '#step=3');
  assert.deepEqual(problems, []);
  await close();
});

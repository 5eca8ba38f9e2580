// SPDX-License-Identifier: MIT
//
// The walkthrough page in Debian's chromium, headless, opened from disk
// with the network off, checked by what a learner sees. From the
// environment: PAGE, TRACE and BY_VALUE_TRACE (what the build made),
// NODE_MODULES (the pinned driver and axe-core), CHROMIUM, PDFTOTEXT,
// PYTHON3, BUILD_PAGE and MODULE (to build the markup fixture's page),
// FIXTURE (that trace).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

const require = createRequire(join(process.env.NODE_MODULES, 'index.js'));
const { chromium } = require('playwright-core');
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const traces = {
  'by-reference': JSON.parse(readFileSync(process.env.TRACE, 'utf8')),
  'by-value': JSON.parse(readFileSync(process.env.BY_VALUE_TRACE, 'utf8')),
};
const pageUrl = pathToFileURL(process.env.PAGE).href;
const work = mkdtempSync(join(tmpdir(), 'walkthrough-test-'));

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

// Waits in the page until its text at a selector is not one of some texts,
// or (with no selector) until the step is drawn: the page paints its frame
// first and draws the step just after. Not waitForFunction, whose polling
// evaluates a string that the page's policy rightly refuses.
const until = (page, selector, not = []) => page.evaluate(([where, texts]) => new Promise((done) => {
  const ready = () => (where ? !texts.includes(document.querySelector(where).textContent)
    : performance.getEntriesByName('first-step-drawn').length > 0);
  const check = () => (ready() ? done() : setTimeout(check, 5));
  check();
}), [selector, not]);
const drawn = (page) => until(page);

// Opens a page offline, recording every request, error and CSP violation.
async function open(url, { width = 1280, scheme = 'light', forcedColors = 'none' } = {}) {
  const context = await browser.newContext({ offline: true, viewport: { width, height: 900 },
    colorScheme: scheme, forcedColors });
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => problems.push(`error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(`console: ${message.text()}`);
  });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`CSP blocked ${event.blockedURI} (${event.violatedDirective})`);
    });
  });
  await page.goto(url);
  await drawn(page);
  return { page, problems, requests, close: () => context.close() };
}

// The steps each view shows, as indices into the trace: the lesson leaves
// out the lines of every function but main and exchange_values.
const LESSON = new Set(['main', 'exchange_values']);
const shownSteps = (trace, view) => trace.steps.map((step, index) => index).filter((index) => view === 'every'
  || trace.steps[index].event === 'exit' || LESSON.has(trace.steps[index].frames.at(-1).function));
const inExchange = (step) => step.frames.at(-1)?.function === 'exchange_values';
const mainValue = (step, name) => step.frames[0]?.variables.find((v) => v.name === name)?.value;
const address = (version, view, n) => `${pageUrl}#version=${version}&view=${view}&step=${n}`;

// The lesson's step number of the first trace step that passes a test.
function lessonStep(version, predicate) {
  const trace = traces[version];
  const at = shownSteps(trace, 'lesson').findIndex((index) => predicate(trace.steps[index]));
  assert.ok(at >= 0, 'no such step');
  return at + 1;
}

// Where each reference arrow starts and where its head lands, against the
// rows it names; and whether a learner can see it at all.
async function arrowsSeen(page) {
  return page.$$eval('#arrows [data-refers]', (paths) => paths.map((path) => {
    const point = (length) => {
      const p = path.getPointAtLength(length);
      const m = path.getScreenCTM();
      return { x: m.a * p.x + m.c * p.y + m.e, y: m.b * p.x + m.d * p.y + m.f };
    };
    const rowBox = (name) => document.querySelector(`[data-variable="${name}"]`).getBoundingClientRect();
    const lands = (at, box) => at.y >= box.top && at.y <= box.bottom && Math.abs(at.x - box.left) <= 12;
    const style = getComputedStyle(path);
    const rgb = (text) => (text.match(/[\d.]+/g) || []).slice(0, 3).map(Number);
    const luminance = ([r, g, b]) => {
      const c = [r, g, b].map((v) => { const s = v / 255; return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    const stroke = luminance(rgb(style.stroke));
    const paper = luminance(rgb(getComputedStyle(document.documentElement).backgroundColor));
    const contrast = (Math.max(stroke, paper) + 0.05) / (Math.min(stroke, paper) + 0.05);
    const box = path.getBoundingClientRect();
    return {
      refers: path.getAttribute('data-refers'),
      to: path.getAttribute('data-to'),
      visible: path.checkVisibility({ opacityProperty: true, visibilityProperty: true })
        && style.stroke !== 'none' && Number.parseFloat(style.strokeWidth) > 0
        && box.left >= 0 && box.right <= document.documentElement.clientWidth,
      contrast,
      startsOnItsRow: lands(point(0), rowBox(path.getAttribute('data-refers'))),
      landsOnItsRow: lands(point(path.getTotalLength()), rowBox(path.getAttribute('data-to'))),
    };
  }));
}

async function axeViolations(page) {
  // Through the driver, as the page's own policy admits no other script.
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await globalThis.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    });
    // axe leaves text in its background's very colour to be reviewed by
    // hand; a learner cannot read it either.
    const unread = result.incomplete.filter((v) => v.id === 'color-contrast')
      .map((v) => ({ ...v, nodes: v.nodes.filter((n) => n.any.some((c) => c.data && c.data.messageKey === 'equalRatio')) }))
      .filter((v) => v.nodes.length);
    return result.violations.concat(unread).map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

test('opens from disk with the network off: no request, no error, the first step drawn', async () => {
  const { page, problems, requests, close } = await open(pageUrl);
  const lesson = shownSteps(traces['by-reference'], 'lesson').length;
  assert.equal(await page.textContent('[data-step]'), `Step 1 of ${lesson}`);
  assert.deepEqual(requests.filter((url) => url.split('#')[0] !== pageUrl.split('#')[0]), []);
  assert.deepEqual(problems, []);
  const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  assert.match(policy, /default-src 'none'/);
  assert.match(policy, /script-src ('sha256-[^']+' )+'wasm-unsafe-eval'/);
  await close();
});

// Steps worth a look in each version and view: where they are, what must show.
const views = [];
for (const version of ['by-reference', 'by-value']) {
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
      const { page, problems, close } = await open(address(version, view, at + 1));
      assert.equal(await page.textContent('[data-step]'), `Step ${at + 1} of ${steps.length}`);
      assert.equal(await page.getAttribute(`[data-version="${version}"]`, 'aria-pressed'), 'true');
      assert.equal(await page.getAttribute(`[data-view="${view}"]`, 'aria-pressed'), 'true');
      assert.equal(await page.textContent('[data-output]'), step.stdout);
      const marked = await page.$$eval('.source li.current', (items) => items.map((item) => ({
        file: item.closest('ol').getAttribute('aria-label'), line: Number(item.dataset.line),
        mark: item.querySelector('.mark').textContent })));
      assert.deepEqual(marked, step.event === 'exit' ? [] : [{ file: step.file, line: step.line, mark: '\u25B6 next' }]);
      const waiting = await page.$$eval('.source li.waiting', (items) => items.map((item) => Number(item.dataset.line)));
      assert.deepEqual(waiting, step.frames.slice(0, -1).map((frame) => frame.line));
      for (const frame of step.frames) {
        for (const variable of frame.variables) {
          const row = `[data-variable="${frame.function}.${variable.name}"]`;
          assert.equal(await page.textContent(`${row} .value`),
            variable.value === undefined ? 'not set yet' : String(variable.value), row);
        }
      }
      const arrows = await page.$$eval('[data-refers]', (paths) => paths.map((path) => [
        path.getAttribute('data-refers'), path.getAttribute('data-to'), path.getAttribute('aria-label')]));
      if (inExchange(step) && version === 'by-reference') {
        assert.deepEqual(arrows, [
          ['exchange_values.first', 'main.x', 'first refers to main\'s x'],
          ['exchange_values.second', 'main.y', 'second refers to main\'s y'],
        ]);
        assert.match(await page.textContent('[data-variable="exchange_values.first"] .refers'), /first refers to main's x/);
      } else {
        assert.deepEqual(arrows.filter(([from]) => from.startsWith('exchange_values.')), []);
      }
      if (inExchange(step) && version === 'by-value') {
        assert.equal(await page.textContent('[data-variable="exchange_values.first"] .refers'),
          'first is a copy of main\'s x: changing it leaves main\'s x at 3');
      }
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

test('the lesson makes each call into another function of ours one step, and says what it did', async () => {
  const trace = traces['by-reference'];
  const lesson = shownSteps(trace, 'lesson');
  assert.ok(lesson.length < trace.steps.length);
  const { page, close } = await open(address('by-reference', 'lesson', 1));
  const seen = [];
  for (let n = 1; n <= lesson.length; n += 1) {
    seen.push([await page.textContent('[data-step]'), await page.textContent('#sentence'),
      await page.$$eval('[data-frame]', (boxes) => boxes.map((box) => box.dataset.frame))]);
    await page.keyboard.press('ArrowRight');
  }
  await close();
  assert.equal(seen.at(-1)[0], `Step ${lesson.length} of ${lesson.length}`);
  for (const [, , frames] of seen) assert.ok(!frames.includes('note_write_failure'), frames.join());
  const collapsed = seen.filter(([, said]) => /called note_write_failure/.test(said));
  assert.equal(collapsed.length, 2);
  for (const [, said] of collapsed) {
    assert.match(said, /^Line 5\d ran: main called note_write_failure, which took \d+ steps of its own .* and returned; nothing of ours changed/);
  }
});

test('the mistake\'s sentences: copies at their own addresses, and main\'s x never changes', async () => {
  const call = lessonStep('by-value', inExchange);
  const changed = lessonStep('by-value', (s) => inExchange(s) && s.line === 10);
  const { page, close } = await open(address('by-value', 'lesson', call));
  assert.match(await page.textContent('#sentence'),
    /^main calls exchange_values from line 53: the values are copied: first is a copy of main's x and second is a copy of main's y, each at its own address\.$/);
  await page.goto(address('by-value', 'lesson', changed));
  assert.equal(await page.textContent('#sentence'),
    'Line 9 ran: exchange_values\'s first changes from 3 to 4, and main\'s x stays 3.');
  assert.equal(await page.textContent('[data-variable="main.x"] .value'), '3');
  await page.keyboard.press('End');
  assert.equal(await page.textContent('[data-output]'), '3 4\n3 4\n');
  await close();
});

test('a value that just changed says so in words, not colour alone', async () => {
  const at = lessonStep('by-reference', (s) => inExchange(s) && mainValue(s, 'x') === 4);
  const { page, close } = await open(address('by-reference', 'lesson', at));
  assert.equal(await page.textContent('[data-variable="main.x"] .badge'), 'changed, was 3');
  assert.match(await page.textContent('#sentence'), /main's x changes from 3 to 4, written through first/);
  await close();
});

test('switching version or view keeps the learner at the same point, and the address follows', async () => {
  const at = lessonStep('by-reference', (s) => inExchange(s) && s.line === 10);
  const { page, close } = await open(address('by-reference', 'lesson', at));
  const where = async () => [new URL(page.url()).hash, await page.$eval('.source li.current', (item) =>
    [item.closest('ol').getAttribute('aria-label'), Number(item.dataset.line)])];
  await page.click('[data-version="by-value"]');
  assert.deepEqual(await where(), [`#version=by-value&step=${at}`, ['walkthrough/by_value/exchange_values.cpp', 10]]);
  assert.equal(await page.getAttribute('[data-version="by-value"]', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('[data-version="by-reference"]', 'aria-pressed'), 'false');
  await page.click('[data-view="every"]');
  const every = shownSteps(traces['by-value'], 'every').findIndex((index) => {
    const step = traces['by-value'].steps[index];
    return inExchange(step) && step.line === 10;
  }) + 1;
  assert.deepEqual(await where(), [`#version=by-value&view=every&step=${every}`, ['walkthrough/by_value/exchange_values.cpp', 10]]);
  assert.equal(await page.textContent('[data-step]'), `Step ${every} of ${traces['by-value'].steps.length}`);
  // Inside a function the lesson leaves out, the lesson goes on from its return.
  const inside = traces['by-value'].steps.findIndex((s) => s.frames.at(-1)?.function === 'note_write_failure');
  await page.goto(address('by-value', 'every', inside + 1));
  await page.click('[data-view="lesson"]');
  assert.deepEqual((await where())[1], ['src/main.cpp', traces['by-value'].steps.find((s, i) => i > inside && s.function === 'main').line]);
  await close();
});

test('keys and buttons move through the steps, and the address follows', async () => {
  const total = shownSteps(traces['by-reference'], 'lesson').length;
  const { page, close } = await open(pageUrl);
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

test('an address out of range or garbled opens the nearest sensible step', async () => {
  const every = traces['by-reference'].steps.length;
  const lesson = shownSteps(traces['by-reference'], 'lesson').length;
  for (const [hash, shown] of [
    ['#step=0', `Step 1 of ${lesson}`],
    [`#step=${every + 5}`, `Step ${lesson} of ${lesson}`],
    [`#view=every&step=${every + 5}`, `Step ${every} of ${every}`],
    ['#step=15&view=every', `Step 15 of ${every}`],
    ['#version=nonsense&view=&step=x', `Step 1 of ${lesson}`],
  ]) {
    const { page, close } = await open(`${pageUrl}${hash}`);
    assert.equal(await page.textContent('[data-step]'), shown, hash);
    await close();
  }
});

test('Run runs the real program: its two lines and status 0', async () => {
  const { page, problems, close } = await open(pageUrl);
  await page.click('[data-run]');
  await until(page, '[data-run-status]', ['not run yet', 'running']);
  assert.equal(await page.textContent('[data-run-status]'), '0');
  assert.equal(await page.textContent('[data-run-output]'), '3 4\n4 3\n');
  assert.deepEqual(problems, []);
  await close();
});

async function printed(url, before) {
  const { page, close } = await open(url);
  if (before) await before(page);
  const pdf = join(work, 'handout.pdf');
  await page.emulateMedia({ media: 'print' });
  await page.pdf({ path: pdf, format: 'A4' });
  await close();
  return execFileSync(process.env.PDFTOTEXT, ['-layout', pdf, '-'], { encoding: 'utf8' });
}

test('printing gives the chosen version and view, every step in order with its heading', async () => {
  for (const [version, view, words] of [
    ['by-reference', 'lesson', /first refers to main's x/],
    ['by-value', 'every', /first is a copy of main's x/],
  ]) {
    const total = shownSteps(traces[version], view).length;
    const text = await printed(address(version, view, 1));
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
  const text = await printed(pageUrl, (page) => page.click('[data-version="by-value"]'));
  assert.match(text, /By value \(the common mistake\)/);
  assert.doesNotMatch(text, /instructions of ours ran/);
  const opened = await printed(pageUrl, (page) => page.click('[data-machine] summary'));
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
      const { page, problems, close } = await open(address(version, 'lesson', lessonStep(version, predicate)));
      assert.equal(await page.$eval('[data-machine]', (panel) => panel.open), false, 'closed by default');
      await page.click('[data-machine] summary');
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
    const { page, close } = await open(address('by-value', 'lesson', 1));
    await page.click('[data-machine] summary');
    const listed = await page.$$eval('[data-shipped] h3', (heads) => heads.map((head) => head.textContent));
    assert.deepEqual(listed, traces['by-reference'].shipped.map((entry) => `exchange_values, release build for ${entry.target}`));
    const text = await page.innerText('[data-shipped]');
    assert.equal(text.match(/i32\.store/g).length, 2);
    await close();
  });
});

// What the learner sees, at a phone's width and a desktop's, light and dark.
const screens = [[320, 'light'], [320, 'dark'], [1280, 'light'], [1280, 'dark']];

describe('the arrows are drawn where they point, on every screen', { concurrency: 3 }, () => {
  for (const [width, scheme] of screens) {
    test(`${width} px, ${scheme}`, async () => {
      const at = lessonStep('by-reference', (s) => inExchange(s) && s.line === 10);
      const { page, close } = await open(address('by-reference', 'lesson', at), { width, scheme });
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
    const { page, close } = await open(address('by-reference', 'lesson', at), { forcedColors: 'active' });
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
    for (const version of ['by-reference', 'by-value']) {
      test(`${width} px, ${scheme}, ${version}`, async () => {
        const steps = shownSteps(traces[version], 'lesson');
        const { page, close } = await open(address(version, 'lesson', 1), { width, scheme });
        for (const at of [1, lessonStep(version, (s) => inExchange(s) && s.line === 10), steps.length]) {
          await page.goto(address(version, 'lesson', at));
          await page.click('[data-machine] summary');
          assert.deepEqual(await axeViolations(page), [], `step ${at}`);
          await page.click('[data-machine] summary');
        }
        await close();
      });
    }
  }
});

test('every box that scrolls is reached from the keyboard and has a name', async () => {
  const { page, close } = await open(pageUrl, { width: 320 });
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
  const fixturePage = join(work, 'markup.html');
  execFileSync(process.env.PYTHON3, [process.env.BUILD_PAGE, process.env.FIXTURE, process.env.FIXTURE,
    process.env.MODULE, fixturePage]);
  const fixture = JSON.parse(readFileSync(process.env.FIXTURE, 'utf8'));
  const { page, problems, close } = await open(`${pathToFileURL(fixturePage).href}#step=2`);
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

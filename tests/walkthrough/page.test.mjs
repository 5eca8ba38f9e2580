// SPDX-License-Identifier: MIT
//
// The walkthrough page in Debian's chromium, headless, opened from disk
// with the network off. From the environment: PAGE and TRACE (what the
// build made), NODE_MODULES (the pinned driver), CHROMIUM, PDFTOTEXT,
// PYTHON3, BUILD_PAGE and MODULE (to build the markup fixture's page),
// FIXTURE (that trace).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

const require = createRequire(join(process.env.NODE_MODULES, 'index.js'));
const { chromium } = require('playwright-core');

const trace = JSON.parse(readFileSync(process.env.TRACE, 'utf8'));
const total = trace.steps.length;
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

// Opens a page offline, recording every request, error and CSP violation.
async function open(url) {
  const context = await browser.newContext({ offline: true, viewport: { width: 1280, height: 1000 } });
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
  return { page, problems, requests, close: () => context.close() };
}

const stepIndex = (predicate) => trace.steps.findIndex(predicate);
const inExchange = (step) => step.frames.at(-1)?.function === 'exchange_values';
const mainValue = (step, name) => step.frames[0]?.variables.find((v) => v.name === name)?.value;

test('opens from disk with the network off: no request, no error, the first step drawn', async () => {
  const { page, problems, requests, close } = await open(pageUrl);
  assert.equal(await page.textContent('[data-step]'), `Step 1 of ${total}`);
  assert.deepEqual(requests.filter((url) => url.split('#')[0] !== pageUrl.split('#')[0]), []);
  assert.deepEqual(problems, []);
  const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  assert.match(policy, /default-src 'none'/);
  assert.match(policy, /script-src 'sha256-[^']+' 'sha256-[^']+' 'wasm-unsafe-eval'/);
  await close();
});

// Steps worth a look, found in the trace: where they are, what must show.
const views = [
  ['the start of main', 0],
  ['the call into exchange_values', stepIndex(inExchange)],
  ['main\'s x written through first', stepIndex((s) => inExchange(s) && mainValue(s, 'x') === 4)],
  ['the end', total - 1],
];

for (const [name, index] of views) {
  test(`step ${index + 1}, ${name}: line, frames, values, arrows and output`, async () => {
    assert.ok(index >= 0, name);
    const step = trace.steps[index];
    const { page, problems, close } = await open(`${pageUrl}#step=${index + 1}`);
    assert.equal(await page.textContent('[data-step]'), `Step ${index + 1} of ${total}`);
    assert.equal(await page.textContent('[data-output]'), step.stdout);
    const marked = await page.$$eval('.source li.current', (items) => items.map((item) => ({
      file: item.closest('ol').getAttribute('aria-label'), line: Number(item.dataset.line),
      mark: item.querySelector('.mark').textContent })));
    if (step.event === 'exit') {
      assert.deepEqual(marked, []);
    } else {
      assert.deepEqual(marked, [{ file: step.file, line: step.line, mark: '\u25B6 next' }]);
    }
    const waiting = await page.$$eval('.source li.waiting', (items) => items.map((item) => Number(item.dataset.line)));
    assert.deepEqual(waiting, step.frames.slice(0, -1).map((frame) => frame.line));
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        const row = `[data-variable="${frame.function}.${variable.name}"]`;
        const value = await page.textContent(`${row} .value`);
        assert.equal(value, variable.value === undefined ? 'not set yet' : String(variable.value), row);
      }
    }
    const arrows = await page.$$eval('[data-refers]', (paths) => paths.map((path) => [
      path.getAttribute('data-refers'), path.getAttribute('data-to'), path.getAttribute('aria-label')]));
    if (inExchange(step)) {
      assert.deepEqual(arrows, [
        ['exchange_values.first', 'main.x', 'first refers to main\'s x'],
        ['exchange_values.second', 'main.y', 'second refers to main\'s y'],
      ]);
      // The same fact in words beside the parameter.
      assert.match(await page.textContent('[data-variable="exchange_values.first"] .refers'), /first refers to main's x/);
    } else {
      assert.deepEqual(arrows.filter(([from]) => from.startsWith('exchange_values.')), []);
    }
    assert.deepEqual(problems, []);
    await close();
  });
}

test('a value that just changed says so in words, not colour alone', async () => {
  const index = stepIndex((s) => inExchange(s) && mainValue(s, 'x') === 4);
  const { page, close } = await open(`${pageUrl}#step=${index + 1}`);
  assert.equal(await page.textContent('[data-variable="main.x"] .badge'), 'changed, was 3');
  assert.match(await page.textContent('#sentence'), /main's x changes from 3 to 4, written through first/);
  await close();
});

test('keys and buttons move through the steps, and the address follows', async () => {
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
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await at(), [`Step 1 of ${total}`, '#step=1']);
  await page.click('[data-next]');
  await page.click('[data-next]');
  await page.click('[data-prev]');
  assert.deepEqual(await at(), [`Step 2 of ${total}`, '#step=2']);
  // The buttons are reached and pressed from the keyboard too.
  await page.focus('[data-next]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await at(), [`Step 3 of ${total}`, '#step=3']);
  await close();
});

test('an address out of range opens the nearest step', async () => {
  for (const [asked, shown] of [[0, 1], [total + 5, total]]) {
    const { page, close } = await open(`${pageUrl}#step=${asked}`);
    assert.equal(await page.textContent('[data-step]'), `Step ${shown} of ${total}`);
    await close();
  }
});

test('Run runs the real program: its two lines and status 0', async () => {
  const { page, problems, close } = await open(pageUrl);
  await page.click('[data-run]');
  await page.waitForFunction(() => !['not run yet', 'running'].includes(document.querySelector('[data-run-status]').textContent));
  assert.equal(await page.textContent('[data-run-status]'), '0');
  assert.equal(await page.textContent('[data-run-output]'), '3 4\n4 3\n');
  assert.deepEqual(problems, []);
  await close();
});

test('printing gives every step in order, each with its heading', async () => {
  const { page, close } = await open(pageUrl);
  const pdf = join(work, 'handout.pdf');
  await page.pdf({ path: pdf, format: 'A4' });
  await close();
  const text = execFileSync(process.env.PDFTOTEXT, ['-layout', pdf, '-'], { encoding: 'utf8' });
  let from = 0;
  for (let n = 1; n <= total; n += 1) {
    const at = text.indexOf(`Step ${n} of ${total}`, from);
    assert.ok(at >= 0, `Step ${n} of ${total} is missing or out of order`);
    from = at;
  }
  assert.match(text, /Standard output so far/);
  assert.match(text, /first refers to main's x/);
});

test('markup in the sources, the output and the types shows as text and runs nothing', async () => {
  const fixturePage = join(work, 'markup.html');
  execFileSync(process.env.PYTHON3, [process.env.BUILD_PAGE, process.env.FIXTURE, process.env.MODULE, fixturePage]);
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

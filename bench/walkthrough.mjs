// SPDX-License-Identifier: MIT
//
// How fast the walkthrough is, in Debian's chromium, headless:
// - each trace made under gdb (target: under 2 s);
// - first contentful paint of the page opened from disk, against an empty
//   page's in the same browser, opened in turn (at most 2x), and when the
//   first step is drawn;
// - a step change, drawn and laid out, with the machine panel open (under
//   50 ms);
// - the page's size (at most 400 KB).
//
// Usage: node bench/walkthrough.mjs [BUILD]   (default: build/walkthrough,
// as the walkthrough preset leaves it)

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(new URL('..', import.meta.url).pathname);
const build = resolve(process.argv[2] ?? join(root, 'build/walkthrough'));
const require = createRequire(join(build, 'walkthrough-driver/node_modules/index.js'));
const { chromium } = require('playwright-core');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const work = mkdtempSync(join(tmpdir(), 'walkthrough-bench-'));

// Each trace, five times. The by-pointer main is derived in the build.
const traceTimes = {};
const roots = { 'walkthrough-by-pointer': [`${build}:${root}`] };
for (const program of ['exchange-demo', 'walkthrough-by-value', 'walkthrough-by-pointer']) {
  traceTimes[program] = [];
  for (let i = 0; i < 5; i += 1) {
    const start = performance.now();
    execFileSync('python3', [join(root, 'walkthrough/trace'), join(build, program), join(work, 'trace.json'),
      ...(roots[program] ?? [])]);
    traceTimes[program].push(performance.now() - start);
  }
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const pagePath = join(build, 'exchange-demo-walkthrough.html');
const url = pathToFileURL(pagePath).href;
const empty = join(work, 'empty.html');
writeFileSync(empty, '<!DOCTYPE html><html lang="en"><meta charset="utf-8"><title>empty</title><p>empty</p></html>\n');

// When the step is drawn, just after the first paint. Not waitForFunction,
// whose polling evaluates a string, which the page's policy refuses.
const stepDrawn = (page) => page.evaluate(() => new Promise((done) => {
  const check = () => {
    const mark = performance.getEntriesByName('first-step-drawn')[0];
    if (mark) done(mark.startTime); else setTimeout(check, 5);
  };
  check();
}));

async function firstPaint(address, { walkthrough = true } = {}) {
  const context = await browser.newContext({ offline: true });
  const page = await context.newPage();
  await page.goto(address);
  const time = await page.evaluate(() => new Promise((done) => {
    new PerformanceObserver((list) => {
      const entry = list.getEntriesByName('first-contentful-paint')[0];
      if (entry) done(entry.startTime);
    }).observe({ type: 'paint', buffered: true });
  }));
  const step = walkthrough && await stepDrawn(page);
  await context.close();
  return [time, step];
}

// The two pages in turn, so both see the same browser and machine load.
const paints = { page: [], empty: [], step: [] };
for (let i = 0; i < 25; i += 1) {
  paints.empty.push((await firstPaint(pathToFileURL(empty).href, { walkthrough: false }))[0]);
  const [paint, step] = await firstPaint(url);
  paints.page.push(paint);
  paints.step.push(step);
}

// A step change: the key press handled, the step drawn and laid out.
const context = await browser.newContext({ offline: true });
const page = await context.newPage();
await page.goto(`${url}#view=every`);
await stepDrawn(page);
await page.click('[data-machine] summary');
const changeTimes = await page.evaluate(() => {
  const times = [];
  for (let round = 0; round < 10; round += 1) {
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'End', 'ArrowLeft', 'Home']) {
      const start = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
      document.body.getBoundingClientRect();
      times.push(performance.now() - start);
    }
  }
  return times;
});
await browser.close();
rmSync(work, { recursive: true, force: true });

const emptyPaint = median(paints.empty);
const pagePaint = median(paints.page);
const size = statSync(pagePath).size;
const rows = [
  ['trace under gdb, by reference', `${median(traceTimes['exchange-demo']).toFixed(0)} ms`, 'under 2000 ms',
    median(traceTimes['exchange-demo']) < 2000],
  ['trace under gdb, by value', `${median(traceTimes['walkthrough-by-value']).toFixed(0)} ms`, 'under 2000 ms',
    median(traceTimes['walkthrough-by-value']) < 2000],
  ['trace under gdb, by pointer', `${median(traceTimes['walkthrough-by-pointer']).toFixed(0)} ms`, 'under 2000 ms',
    median(traceTimes['walkthrough-by-pointer']) < 2000],
  ['first contentful paint, empty page', `${emptyPaint.toFixed(0)} ms`, '', true],
  ['first contentful paint, walkthrough', `${pagePaint.toFixed(0)} ms (${(pagePaint / emptyPaint).toFixed(2)}x)`,
    'at most 2x the empty page', pagePaint <= 2 * emptyPaint],
  ['first step drawn, walkthrough', `${median(paints.step).toFixed(0)} ms`, '', true],
  ['step change, machine panel open', `${median(changeTimes).toFixed(1)} ms`, 'under 50 ms', median(changeTimes) < 50],
  ['page size', `${(size / 1024).toFixed(0)} KB`, 'at most 400 KB', size <= 400 * 1024],
];
console.log('| measure | median | target |');
console.log('|---|---:|---|');
for (const [name, value, target, met] of rows) console.log(`| ${name} | ${value} | ${target}${met ? '' : ' (NOT met)'} |`);
process.exitCode = rows.every((row) => row[3]) ? 0 : 1;

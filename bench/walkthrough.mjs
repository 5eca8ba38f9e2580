// SPDX-License-Identifier: MIT
//
// How fast the walkthrough is: the trace made under gdb (target: under 2 s),
// the first step drawn after opening the page from disk (under 300 ms), and
// a step change (under 50 ms), in Debian's chromium, headless.
//
// Usage: node bench/walkthrough.mjs [BUILD]   (default: build/walkthrough,
// as the walkthrough preset leaves it)

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(new URL('..', import.meta.url).pathname);
const build = resolve(process.argv[2] ?? join(root, 'build/walkthrough'));
const require = createRequire(join(build, 'walkthrough-driver/node_modules/index.js'));
const { chromium } = require('playwright-core');
const targets = { trace: 2000, first: 300, change: 50 };
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The trace, five times.
const work = mkdtempSync(join(tmpdir(), 'walkthrough-bench-'));
const traceTimes = [];
for (let i = 0; i < 5; i += 1) {
  const start = performance.now();
  execFileSync('python3', [join(root, 'walkthrough/trace'), join(build, 'exchange-demo'), join(work, 'trace.json')]);
  traceTimes.push(performance.now() - start);
}
rmSync(work, { recursive: true, force: true });

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const url = pathToFileURL(join(build, 'exchange-demo-walkthrough.html')).href;

// First step drawn, counted from the start of navigation, over ten fresh opens.
const firstTimes = [];
for (let i = 0; i < 10; i += 1) {
  const context = await browser.newContext({ offline: true });
  const page = await context.newPage();
  await page.goto(url);
  firstTimes.push(await page.evaluate(() => performance.getEntriesByName('first-step-drawn')[0].startTime));
  await context.close();
}

// A step change: the key press handled, the step drawn and laid out.
const context = await browser.newContext({ offline: true });
const page = await context.newPage();
await page.goto(url);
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

const rows = [
  ['trace under gdb', median(traceTimes), targets.trace],
  ['first step drawn', median(firstTimes), targets.first],
  ['step change', median(changeTimes), targets.change],
];
console.log('| measure | median | target |');
console.log('|---|---:|---:|');
let met = true;
for (const [name, value, target] of rows) {
  console.log(`| ${name} | ${value.toFixed(1)} ms | under ${target} ms${value < target ? '' : ' (NOT met)'} |`);
  met &&= value < target;
}
process.exitCode = met ? 0 : 1;

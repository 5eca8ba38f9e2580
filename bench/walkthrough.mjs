// SPDX-License-Identifier: MIT
//
// How fast and how large the walkthrough is, in Debian's chromium, headless:
// - each trace made under gdb (target: under 2 s);
// - first contentful paint of the page opened from disk, and when its first
//   step is fully drawn, each against an empty page's first contentful
//   paint in the same browser (at most 1.5x); and when the first step is
//   drawn against the first contentful paint of that same step's markup as
//   a static page, no script in it (no later: at most 1x). The pages are
//   opened in turn, each time in a fresh context, the order turned every
//   round so a drift in the machine's load falls on all alike; each round
//   gives a ratio, and the median ratio is reported with its spread. When
//   the median's 95% interval straddles its target the run cannot decide,
//   and is run again with the earlier rounds kept, up to three times;
// - a step change, drawn and laid out, with the machine panel open (under
//   50 ms), on the build's page and on one of ten versions: the build's and
//   seven more, each as large as its largest other version;
// - the size of the build's page (at most 250 KB with the built-in versions
//   alone, 400 KB with a teacher's) and of one of ten and one of twenty
//   versions, made the same way (at most 400 KB).
//
// Usage: node bench/walkthrough.mjs [BUILD] [ROUNDS] [ADDRESS]   (default:
// build/walkthrough, as the walkthrough preset leaves it, 40 rounds, and the
// page as it opens; ADDRESS, what follows its #, such as lang=es)

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(new URL('..', import.meta.url).pathname);
const build = resolve(process.argv[2] ?? join(root, 'build/walkthrough'));
const require = createRequire(join(build, 'walkthrough-driver/node_modules/index.js'));
const { chromium } = require('playwright-core');
const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const quantile = (values, q) => sorted(values)[Math.min(values.length - 1, Math.floor(q * values.length))];
const rounds = Number.parseInt(process.argv[3] ?? '40', 10);
// The ranks between which the median lies with 95% confidence.
function medianInterval(values) {
  const order = sorted(values);
  const half = 0.98 * Math.sqrt(order.length);
  const low = Math.max(0, Math.floor(order.length / 2 - half));
  const high = Math.min(order.length - 1, Math.ceil(order.length / 2 + half));
  return [order[low], order[high]];
}
const work = mkdtempSync(join(tmpdir(), 'walkthrough-bench-'));
// The paint ratios' goals: against an empty page, and against the first
// step's own markup as a static page.
const TARGET = 1.5;
const STATIC_TARGET = 1;
// The sizes', in KB of 1024 bytes.
const BUILT_IN_SIZE = 250;
const SIZE = 400;

// Each trace, five times. A version's main is derived in the build.
const traceTimes = {};
for (const program of ['exchange-demo', 'walkthrough-by-value', 'walkthrough-by-pointer']) {
  traceTimes[program] = [];
  for (let i = 0; i < 5; i += 1) {
    const start = performance.now();
    execFileSync('python3', [join(root, 'walkthrough/trace'), join(build, program), join(work, 'trace.json'),
      ...(program === 'exchange-demo' ? [] : [`${build}:${root}`])]);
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

// Ten and twenty versions: the build's manifest with more, each as large
// as its largest other version.
const manifest = JSON.parse(readFileSync(join(build, 'exchange-demo-walkthrough-manifest.json'), 'utf8'));
const largest = manifest.versions.slice(1).reduce((a, b) => (statSync(a.trace).size >= statSync(b.trace).size ? a : b));
function pageOf(count) {
  const manifestPath = join(work, `${count}.json`);
  const path = join(work, `${count}.html`);
  writeFileSync(manifestPath, JSON.stringify({ ...manifest, versions: [...manifest.versions,
    ...Array.from({ length: count - manifest.versions.length }, (unused, n) => ({ ...largest, name: `more-${n + 1}`,
      program: false }))] }));
  execFileSync('python3', [join(root, 'walkthrough/build_page.py'), manifestPath, path]);
  return path;
}
const tenPath = pageOf(10);
const twentyPath = pageOf(20);
// The build's page holds the built-in versions alone unless a teacher
// gave more.
const builtIn = manifest.versions.every((version) => version.folder.startsWith(join(root, 'walkthrough/versions/')));
const asked = process.argv[4] ?? '';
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

// The first step's markup as the page holds it when it says the step is
// drawn, without a script: a static page of the same step, with the same
// style, that paints all at once.
async function staticStep(address) {
  const context = await browser.newContext({ offline: true, locale: 'en-US' });
  const page = await context.newPage();
  await page.addInitScript(() => {
    const mark = performance.mark.bind(performance);
    performance.mark = (name, ...rest) => {
      if (name === 'first-step-drawn') {
        const copy = document.documentElement.cloneNode(true);
        for (const script of copy.querySelectorAll('script')) script.remove();
        window.stepMarkup = `<!DOCTYPE html>\n${copy.outerHTML}\n`;
      }
      return mark(name, ...rest);
    };
  });
  await page.goto(address);
  await stepDrawn(page);
  const markup = await page.evaluate(() => window.stepMarkup);
  await context.close();
  return markup;
}
const staticPath = join(work, 'step.html');
writeFileSync(staticPath, await staticStep(asked ? `${url}#${asked}` : url));

async function firstPaint(address, { walkthrough = true } = {}) {
  const context = await browser.newContext({ offline: true, locale: 'en-US' });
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

// The three pages in turn, so all see the same browser and machine load,
// each round starting one later than the last; two rounds first,
// unrecorded, to warm the disk cache and the browser.
const paints = { page: [], empty: [], step: [], still: [], paintRatio: [], stepRatio: [], stillRatio: [] };
let turn = 0;
async function round(recorded) {
  const got = {};
  const opens = {
    empty: async () => { [got.empty] = await firstPaint(pathToFileURL(empty).href, { walkthrough: false }); },
    page: async () => { [got.page, got.step] = await firstPaint(asked ? `${url}#${asked}` : url); },
    still: async () => { [got.still] = await firstPaint(pathToFileURL(staticPath).href, { walkthrough: false }); },
  };
  const order = Object.keys(opens);
  turn += 1;
  for (let i = 0; i < order.length; i += 1) await opens[order[(turn + i) % order.length]]();
  if (!recorded) return;
  for (const name of ['empty', 'page', 'step', 'still']) paints[name].push(got[name]);
  paints.paintRatio.push(got.page / got.empty);
  paints.stepRatio.push(got.step / got.empty);
  paints.stillRatio.push(got.step / got.still);
}
const decided = (ratios, target) => {
  const [low, high] = medianInterval(ratios);
  return high <= target || low > target;
};
await round(false);
await round(false);
let runs = 0;
do {
  for (let i = 0; i < rounds; i += 1) await round(true);
  runs += 1;
} while (runs < 3 && !(decided(paints.paintRatio, TARGET) && decided(paints.stepRatio, TARGET)
  && decided(paints.stillRatio, STATIC_TARGET)));

// A step change: the key press handled, the step drawn and laid out.
async function stepChanges(address, version) {
  const context = await browser.newContext({ offline: true, locale: 'en-US' });
  const page = await context.newPage();
  await page.goto(`${address}#view=every${version ? `&version=${version}` : ''}${asked ? `&${asked}` : ''}`);
  await stepDrawn(page);
  await page.click('[data-machine] summary');
  const times = await page.evaluate(() => {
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
  await context.close();
  return times;
}
const changeTimes = await stepChanges(url);
const tenChangeTimes = await stepChanges(pathToFileURL(tenPath).href, 'more-7');
await browser.close();
const size = statSync(pagePath).size;
const tenSize = statSync(tenPath).size;
const twentySize = statSync(twentyPath).size;
const staticSize = statSync(staticPath).size;
rmSync(work, { recursive: true, force: true });

const spread = (values, unit = ' ms', digits = 0) => `${quantile(values, 0.25).toFixed(digits)}\u2013`
  + `${quantile(values, 0.75).toFixed(digits)}${unit}`;
// A ratio's median, its middle half, and whether its 95% interval is
// clear of the target. A row's last: whether its target is met, null for
// a measure that has none.
const ratioRow = (name, times, ratios, target, against) => {
  const [low, high] = medianInterval(ratios);
  const verdict = high <= target || low > target ? '' : ' (undecided)';
  return [name, `${median(times).toFixed(0)} ms (${spread(times)}), ${median(ratios).toFixed(2)}x `
    + `(${spread(ratios, 'x', 2)}; 95% of the median ${low.toFixed(2)}\u2013${high.toFixed(2)}x)`,
  `at most ${target}x ${against}${verdict}`, high <= target];
};
const sizeRow = (name, bytes, limit) => [name, `${bytes.toLocaleString('en')} bytes (${(bytes / 1024).toFixed(1)} KB)`,
  `at most ${limit} KB`, bytes <= limit * 1024];
const rows = [
  ['trace under gdb, by reference', `${median(traceTimes['exchange-demo']).toFixed(0)} ms`, 'under 2000 ms',
    median(traceTimes['exchange-demo']) < 2000],
  ['trace under gdb, by value', `${median(traceTimes['walkthrough-by-value']).toFixed(0)} ms`, 'under 2000 ms',
    median(traceTimes['walkthrough-by-value']) < 2000],
  ['trace under gdb, by pointer', `${median(traceTimes['walkthrough-by-pointer']).toFixed(0)} ms`, 'under 2000 ms',
    median(traceTimes['walkthrough-by-pointer']) < 2000],
  ['first contentful paint, empty page', `${median(paints.empty).toFixed(0)} ms (${spread(paints.empty)})`,
    `${paints.empty.length} rounds in ${runs} run${runs > 1 ? 's' : ''}`, null],
  ['first contentful paint, the first step as a static page',
    `${median(paints.still).toFixed(0)} ms (${spread(paints.still)})`, `${(staticSize / 1024).toFixed(0)} KB, no script`,
    null],
  ratioRow('first contentful paint, walkthrough', paints.page, paints.paintRatio, TARGET, 'the empty page'),
  ratioRow('first step drawn, walkthrough', paints.step, paints.stepRatio, TARGET, 'the empty page\'s paint'),
  ratioRow('first step drawn, against the same step as a static page', paints.step, paints.stillRatio, STATIC_TARGET,
    'the static page\'s paint'),
  ['step change, machine panel open', `${median(changeTimes).toFixed(1)} ms`, 'under 50 ms', median(changeTimes) < 50],
  ['step change, ten versions, the tenth shown', `${median(tenChangeTimes).toFixed(1)} ms`, 'under 50 ms',
    median(tenChangeTimes) < 50],
  sizeRow(`page size, the build's ${manifest.versions.length} versions${builtIn ? ' (built in)' : ''}`, size,
    builtIn ? BUILT_IN_SIZE : SIZE),
  sizeRow('page size, ten versions', tenSize, SIZE),
  sizeRow('page size, twenty versions', twentySize, SIZE),
];
console.log('| measure | median (middle half) | target | met |');
console.log('|---|---:|---|---|');
for (const [name, value, target, met] of rows) {
  console.log(`| ${name} | ${value} | ${target} | ${met === null ? '' : (met ? 'met' : 'NOT met')} |`);
}
process.exitCode = rows.every((row) => row[3] !== false) ? 0 : 1;

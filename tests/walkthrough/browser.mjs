// SPDX-License-Identifier: MIT
//
// Shared steps of the walkthrough's browser tests: one headless chromium per
// test file, pages opened from disk with the network off, and the facts the
// tests read from the traces. From the environment: PAGE and MANIFEST (what
// the build made: the versions in the switch's order, with their words,
// folders, traces and programs); SOURCE_DIR, for the catalogues;
// NODE_MODULES (the pinned driver and axe-core), CHROMIUM and PDFTOTEXT;
// PYTHON3 and BUILD_PAGE, to build pages from other traces.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before } from 'node:test';

const require = createRequire(join(process.env.NODE_MODULES, 'index.js'));
const { chromium } = require('playwright-core');
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// Each version's trace, the program's own first, then the switch's order.
export const manifest = JSON.parse(readFileSync(process.env.MANIFEST, 'utf8'));
const listed = Object.fromEntries(manifest.versions.map((version) => [version.name, version]));
export const versions = manifest.versions.map((version) => version.name);
export const program = versions[0];
export const traceFileOf = (version) => listed[version].trace;
export const traces = Object.fromEntries(versions.map((version) => [version,
  JSON.parse(readFileSync(traceFileOf(version), 'utf8'))]));
// A version's words in a language, read from the version.json its teacher
// wrote, not from what the build made of it: what was given in that
// language, or else in English, or else the first given.
const given = Object.fromEntries(versions.map((version) => [version,
  JSON.parse(readFileSync(join(listed[version].folder, 'version.json'), 'utf8'))]));
const inLanguage = (words, language) => (typeof words === 'string' ? words
  : words[language] ?? words.en ?? Object.values(words)[0]);
export const labelOf = (version, language = 'en') => inLanguage(given[version].label, language);
export const summaryOf = (version, language = 'en') => inLanguage(given[version].summary, language);
// A language's catalogue, as its file holds it.
export const catalogue = (language) => JSON.parse(readFileSync(join(process.env.SOURCE_DIR, 'walkthrough', 'messages',
  `${language}.json`), 'utf8'));
// The page's languages: one for each catalogue.
export const pageLanguages = readdirSync(join(process.env.SOURCE_DIR, 'walkthrough', 'messages'))
  .filter((file) => file.endsWith('.json')).map((file) => file.slice(0, -'.json'.length)).sort();
// The built-in versions the tests of their own facts are about, where the
// build has them.
export const builtIn = (name) => Object.hasOwn(listed, name);
export const pageUrl = pathToFileURL(process.env.PAGE).href;
export const work = mkdtempSync(join(tmpdir(), 'walkthrough-test-'));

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

// A page that never gets where a test waits for fails the test in
// seconds, not at ctest's timeout.
const WAIT = 15000;

// Waits in the page until its text at a selector is not one of some texts,
// or (with a mark) until the page has made that performance mark. Not
// waitForFunction, whose polling evaluates a string that the page's policy
// rightly refuses.
export const until = (page, selector, not = [], mark = null) => page.evaluate(([where, texts, name, wait]) => new Promise((done, fail) => {
  const ready = () => (name ? performance.getEntriesByName(name).length > 0
    : !texts.includes(document.querySelector(where).textContent));
  // Not Date's clock, which a test may stop.
  const given = performance.now();
  const check = () => {
    if (ready()) done();
    else if (performance.now() - given > wait) fail(new Error(name ? `never marked ${name}` : `${where} stayed ${JSON.stringify(texts)}`));
    else setTimeout(check, 5);
  };
  check();
}), [selector, not, mark, WAIT]);
export const marked = (page, name) => until(page, null, [], name);

// Waits until the page says it has drawn the step whole: at a version and
// view, and a step of them, where given. It draws after its own events (a
// version's trace unpacked, an address's hashchange, the script of the
// view the learner runs read), each a task of its own.
export const drawn = (page, version, view, step) => page.waitForSelector(version === undefined ? '#walkthrough[data-drawn]'
  : `#walkthrough[data-drawn${step === undefined ? '^' : ''}="${version} ${view} ${step ?? ''}"]`,
{ state: 'attached', timeout: WAIT });

// A new page of its own context, recording every request, error and CSP
// violation, of its frames too. Offline unless told otherwise: a page
// served from 127.0.0.1 needs the network on.
// The browser speaks English unless a test says otherwise, whatever this
// machine's own language; `languages`, a whole list of the learner's, as
// a browser set to several gives it. The clock's time zone is this
// machine's unless a test names one.
export async function newPage({ width = 1280, scheme = 'light', forcedColors = 'none', javaScript = true,
  offline = true, locale = 'en-US', languages = null, timezoneId = undefined } = {}) {
  const context = await browser.newContext({ offline, viewport: { width, height: 900 },
    colorScheme: scheme, forcedColors, javaScriptEnabled: javaScript, locale, timezoneId });
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => problems.push(`error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(`console: ${message.text()}`);
  });
  if (languages) {
    await page.addInitScript((list) => {
      Object.defineProperty(Navigator.prototype, 'languages', { get: () => list });
      Object.defineProperty(Navigator.prototype, 'language', { get: () => list[0] });
    }, languages);
  }
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`CSP blocked ${event.blockedURI} (${event.violatedDirective})`);
    });
  });
  return { page, problems, requests, close: () => context.close() };
}

// Opens a page offline. With javaScript off, it is not waited for: nothing
// is drawn.
export async function open(url, options = {}) {
  const opened = await newPage(options);
  await opened.page.goto(url);
  if (options.javaScript !== false) await drawn(opened.page);
  return opened;
}

// A blank page: one kept from an earlier keptPage with the same options,
// once it is closed, else a new one. Loaded afresh from blank, a page
// keeps nothing of what it showed (the walkthrough stores nothing), and a
// load costs a fraction of a new context. The pointer, the size and the
// media are put back as a new page has them. openAfresh: as open, on one.
const kept = new Map();
export async function keptPage(options = {}) {
  const key = JSON.stringify(options);
  if (!kept.has(key)) kept.set(key, []);
  const free = kept.get(key);
  const opened = free.pop() ?? await newPage(options);
  const { page } = opened;
  await page.goto('about:blank');
  await page.mouse.move(0, 0);
  await page.setViewportSize({ width: options.width ?? 1280, height: 900 });
  await page.emulateMedia({ media: null });
  opened.problems.length = 0;
  opened.requests.length = 0;
  return { ...opened, close: async () => { free.push(opened); } };
}
// Loads an address into a page afresh, from blank: an address that differs
// only in its hash would be a move within the page, keeping its state.
export async function reload(page, url) {
  await page.goto('about:blank');
  await page.goto(url);
}
export async function openAfresh(url, options = {}) {
  const opened = await keptPage(options);
  await opened.page.goto(url);
  if (options.javaScript !== false) await drawn(opened.page);
  return opened;
}

// The steps each view shows, as indices into the trace, and the variables
// the lesson shows: the page's model's, which walkthrough.model holds to
// what each version's source says. The lesson follows main and
// exchange_values alone.
export const LESSON = new Set(['main', 'exchange_values']);
export const Model = await import(pathToFileURL(join(process.env.SOURCE_DIR, 'walkthrough', 'page', 'model.js')).href);
export const lessonVariables = (trace) => Model.exchangeUses(trace);
export const shownSteps = (trace, view) => Model.stepsOf(trace, view);
export const tasksOf = (trace) => Model.tasksOf(trace);
// Whether a variable is a pointer, by its type however its constness is
// written (walkthrough.model's table of types).
export const isPointer = (v) => Model.kindOf(v) === 'pointer';
// A reference to a pointer the call made, holding an address: no variable
// of ours is at the address it refers to.
export const refersToPointer = (v, step) => v.refers_to !== undefined && /^0x[0-9a-f]+$/i.test(String(v.value))
  && isPointer({ type: String(v.type).replace(/&\s*$/, '') })
  && !step.frames.some((frame) => frame.variables.some((w) => w.address === v.refers_to));
export const inExchange = (step) => step.frames.at(-1)?.function === 'exchange_values';
export const mainValue = (step, name) => step.frames[0]?.variables.find((v) => v.name === name)?.value;
export const address = (version, view, n) => `${pageUrl}#version=${version}&view=${view}&step=${n}`;

// The lesson's step number of the first trace step that passes a test.
export function lessonStep(version, predicate) {
  const trace = traces[version];
  const at = shownSteps(trace, 'lesson').findIndex((index) => predicate(trace.steps[index]));
  assert.ok(at >= 0, 'no such step');
  return at + 1;
}

export const lines = (text) => text.split('\n').filter((line) => line !== '');
export const sourceLine = (trace, step) => (trace.sources[step.file] || '').split('\n')[step.line - 1] || '';

// Where each question must be and its right answer, read from a trace: the
// step before main's call; the step before the first line of
// exchange_values that changes a value it or main already held, where one
// does; the step before exchange_values returns.
export function expected(trace) {
  const lesson = shownSteps(trace, 'lesson');
  const steps = lesson.map((index) => trace.steps[index]);
  const call = steps.findIndex((step, n) => n > 0 && inExchange(step) && step.event === 'call');
  const back = steps.findIndex((step, n) => n > call && !inExchange(step));
  const changesAfter = (n) => trace.steps.slice(lesson[n] + 1, lesson[n + 1] + 1)
    .flatMap((step) => (step.instructions || []).flatMap((instruction) => instruction.changes || []));
  const assign = steps.findIndex((step, n) => n >= call && n < back - 1
    && changesAfter(n).some((change) => change.from !== null && change.from !== undefined));
  const found = {
    output: { step: call, right: lines(trace.steps.at(-1).stdout)[lines(steps[call - 1].stdout).length] },
  };
  if (assign >= 0) {
    const changed = [...new Set(changesAfter(assign).filter((change) => change.variable.startsWith('main.'))
      .map((change) => `main's ${change.variable.slice(5)}`))];
    found.line = { step: assign + 1, right: changed.length ? changed.join(' and ') : 'none of them' };
  }
  // Unless the routine hands back a value, which main's line then takes.
  if (!steps[back].returned) found.return = { step: back, right: String(mainValue(steps[back], 'x')) };
  return found;
}

// Where each reference arrow starts and where its head lands, against the
// rows it names; and whether a learner can see it at all. With 'points', each
// pointer's arrow, which starts on the address the pointer holds.
export async function arrowsSeen(page, kind = 'refers') {
  return page.$$eval(`#arrows [data-${kind}]`, (paths, from) => paths.map((path) => {
    const point = (length) => {
      const p = path.getPointAtLength(length);
      const m = path.getScreenCTM();
      return { x: m.a * p.x + m.c * p.y + m.e, y: m.b * p.x + m.d * p.y + m.f };
    };
    const rowBox = (name) => document.querySelector(`[data-variable="${name}"]`).getBoundingClientRect();
    const lands = (at, box) => at.y >= box.top && at.y <= box.bottom && Math.abs(at.x - box.left) <= 12;
    const style = getComputedStyle(path);
    const rgb = (text) => (text.match(/[\d.]+/g) || []).slice(0, 3).map(Number);
    // Transparent is rgba(0, 0, 0, 0): black in its numbers, and no ink.
    const painted = (text) => {
      const numbers = (text.match(/[\d.]+/g) || []).map(Number);
      return /^rgba?\(/.test(text) && (numbers.length < 4 || numbers[3] > 0);
    };
    const luminance = ([r, g, b]) => {
      const c = [r, g, b].map((v) => { const s = v / 255; return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    const stroke = luminance(rgb(style.stroke));
    const paper = luminance(rgb(getComputedStyle(document.documentElement).backgroundColor));
    const contrast = (Math.max(stroke, paper) + 0.05) / (Math.min(stroke, paper) + 0.05);
    const box = path.getBoundingClientRect();
    return {
      refers: path.getAttribute(`data-${from}`),
      to: path.getAttribute('data-to'),
      visible: path.checkVisibility({ opacityProperty: true, visibilityProperty: true })
        && painted(style.stroke) && Number.parseFloat(style.strokeOpacity) > 0
        && Number.parseFloat(style.strokeWidth) > 0
        && box.left >= 0 && box.right <= document.documentElement.clientWidth,
      contrast,
      startsOnItsRow: lands(point(0), from === 'refers' ? rowBox(path.getAttribute('data-refers'))
        : document.querySelector(`[data-variable="${path.getAttribute('data-points')}"] .value`).getBoundingClientRect()),
      landsOnItsRow: lands(point(path.getTotalLength()), rowBox(path.getAttribute('data-to'))),
    };
  }), kind);
}

export async function axeViolations(page) {
  // Through the driver, as the page's own policy admits no other script;
  // once a document.
  if (!await page.evaluate(() => Boolean(globalThis.axe))) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    // Only the violations and what is left for review are read, so only
    // they are listed whole.
    const result = await globalThis.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations', 'incomplete'],
    });
    // axe leaves text in its background's very colour to be reviewed by
    // hand; a learner cannot read it either.
    const unread = result.incomplete.filter((v) => v.id === 'color-contrast')
      .map((v) => ({ ...v, nodes: v.nodes.filter((n) => n.any.some((c) => c.data && c.data.messageKey === 'equalRatio')) }))
      .filter((v) => v.nodes.length);
    return result.violations.concat(unread).map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

let prints = 0;
export async function printed(url, before) {
  const { page, close } = await openAfresh(url);
  if (before) await before(page);
  // A file of its own, as printouts may be made at once.
  prints += 1;
  const pdf = join(work, `handout-${prints}.pdf`);
  await page.emulateMedia({ media: 'print' });
  await page.pdf({ path: pdf, format: 'A4' });
  await close();
  return execFileSync(process.env.PDFTOTEXT, ['-layout', pdf, '-'], { encoding: 'utf8' });
}

// What the learner sees, at a phone's width and a desktop's, light and dark.
export const screens = [[320, 'light'], [320, 'dark'], [1280, 'light'], [1280, 'dark']];

// A page that build_page.py makes from these trace files, as a file: URL:
// the program's first, then each version's, as [version, trace file], or a
// file alone for by value's and then by pointer's. The build's manifest
// with those versions alone, and their traces swapped in.
export function pageBuiltFrom(name, [reference, ...others], flags = []) {
  const built = join(work, name);
  const given = [[program, reference], ...others.map((other, i) => (Array.isArray(other) ? other
    : [['by-value', 'by-pointer'][i], other]))];
  const made = { ...manifest, versions: given.map(([version, trace]) => ({ ...listed[version], trace })) };
  const file = join(work, `${name}.manifest.json`);
  writeFileSync(file, JSON.stringify(made));
  execFileSync(process.env.PYTHON3, [process.env.BUILD_PAGE, ...flags, file, built]);
  return pathToFileURL(built).href;
}

// A question's choice by its words, as a learner reads it: its letter, then
// the words.
export const choiceByWords = (box, words) => box.getByLabel(new RegExp(
  `^\\([a-z]\\) ${words.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`));
// A choice's words and its letter, from its input.
export const wordsOf = (input) => input.labels[0].querySelector('.words').textContent;

// Where the learner is: the address, and the file and line marked next.
export const currentPoint = async (page) => [new URL(page.url()).hash, await page.$eval('.source li.current',
  (item) => [item.closest('ol').getAttribute('aria-label'), Number(item.dataset.line)])];

// The listings as a learner sees them: each line on screen, with the number
// drawn beside it, its code and its mark. The number is the list's marker,
// text of no element, so it is read from the browser's layout: a line
// folded away has none.
const sessions = new WeakMap();
export async function listingSeen(page) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const { documents: [doc], strings } = await sessions.get(page).send('DOMSnapshot.captureSnapshot', { computedStyles: [] });
  const { nodes, layout } = doc;
  const text = (i) => (i >= 0 ? strings[i] : '');
  const attribute = (node, name) => {
    const pairs = nodes.attributes[node] || [];
    for (let i = 0; i < pairs.length; i += 2) if (text(pairs[i]) === name) return text(pairs[i + 1]);
    return null;
  };
  const pseudo = new Map((nodes.pseudoType?.index || []).map((node, k) => [node, text(nodes.pseudoType.value[k])]));
  const lines = new Map(); // the item's node -> what is drawn of it
  layout.nodeIndex.forEach((start, k) => {
    let part = 'other';
    for (let node = start; node >= 0; node = nodes.parentIndex[node]) {
      const name = text(nodes.nodeName[node]);
      if (pseudo.get(node) === 'marker') part = 'number';
      else if (name === 'CODE' && part === 'other') part = 'code';
      if (name !== 'LI') continue;
      const list = nodes.parentIndex[node];
      if (!/\bsource\b/.test(attribute(list, 'class') || '')) return;
      if (!lines.has(node)) {
        lines.set(node, { file: attribute(list, 'aria-label'), number: '', code: '',
          mark: /\bcurrent\b/.test(attribute(node, 'class') || '') ? 'current'
            : /\bwaiting\b/.test(attribute(node, 'class') || '') ? 'waiting' : null });
      }
      if (part !== 'other') lines.get(node)[part] += text(layout.text[k]);
      return;
    }
  });
  return [...lines.entries()].sort(([a], [b]) => a - b).map(([, line]) => ({ ...line, number: line.number.trim() }));
}

// Opens the machine panel, or closes it, and waits until it says it is
// drawn, or not: the toggle event that draws it comes as a task of its own.
const togglePanel = async (page, opened) => {
  await page.click('[data-machine] summary');
  await page.waitForSelector(`[data-machine]${opened ? '[data-drawn]' : ':not([data-drawn])'}`, { state: 'attached', timeout: WAIT });
};
export const openPanel = (page) => togglePanel(page, true);
export const closePanel = (page) => togglePanel(page, false);

// Goes to a place by the address on a page already open (`more`: the rest
// of it, such as a language), once the page has drawn it there. Where it
// is already, the address is left alone: its hashchange would draw the
// same step again while the test goes on.
export async function goTo(page, version, view, step, more = '') {
  if (await page.getAttribute('#walkthrough', 'data-drawn') === `${version} ${view} ${step}`) return;
  await page.goto(`${address(version, view, step)}${more}`);
  await drawn(page, version, view, step);
}

// Shows another version or view by its button, once the page has drawn it.
export async function choose(page, { version, view }) {
  const [shownVersion, shownView] = (await page.getAttribute('#walkthrough', 'data-drawn')).split(' ');
  await page.click(version === undefined ? `[data-view="${view}"]` : `[data-version="${version}"]`);
  await drawn(page, version ?? shownVersion, view ?? shownView);
}

// Waits until the handout says it is made, for a version and view where
// given: the page makes it first once the step is painted.
export const handoutMade = (page, version, view) => page.waitForSelector(version === undefined ? '#handout[data-drawn]'
  : `#handout[data-drawn="${version} ${view}"]`, { state: 'attached', timeout: WAIT });

// SPDX-License-Identifier: MIT
//
// What the page shows at each step of a view, as a learner steps through
// it: each version walked once in the browser for each view, language and
// screen that a test reads, and what was on screen recorded step by step.
// walkthrough.walk walks them all and keeps the record in WALKED, for the
// tests that check only what a step says and shows; those tests hold it to
// the traces. A record of another page than PAGE (the tests of one file
// run alone, or the page built again with a fault planted in it) is not
// read: a test then walks what it reads itself, once.

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import {
  address, arrowsSeen, builtIn, choiceByWords, expected, handoutMade, listingSeen, openAfresh, openPanel, printed, shownSteps,
  traces, versions,
} from './browser.mjs';
import { mistakenMoves, movesOf, perform, rightMove } from './moves.mjs';

// What a learner reads at the moment: every text shown, code and the
// program's own output aside, and each accessible name; all but what
// `besides` selects.
export const readable = (page, besides = 'code, pre, script, noscript, .source, svg') => page.evaluate((left) => {
  const out = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!node.textContent.trim() || parent.closest(left)) continue;
    // Words marked as another language's, such as each language's own name.
    if (parent.closest('[lang]').lang !== document.documentElement.lang) continue;
    if (!parent.checkVisibility()) continue;
    out.push(node.textContent);
  }
  for (const node of document.querySelectorAll('[aria-label]')) out.push(node.getAttribute('aria-label'));
  out.push(document.title);
  return out.join('\n').replace(/\s+/g, ' ');
}, besides);

// What a learner reads, the step's announcement aside: a switch announces
// the step again, a Check does not, and the feedback is announced on its
// own.
export const shownBut = (page) => readable(page, 'code, pre, script, noscript, .source, svg, #announce');

// How much of each arrow runs along another: the share of its points that
// lie within a pixel and a half of the other's path. The same paths run
// the same way, so each set of paths is measured once.
const shares = new Map();
async function sharedPaths(page) {
  const paths = await page.$$eval('#arrows path[data-to]', (all) => all.map((path) => [
    path.getAttribute('data-refers') || path.getAttribute('data-points'), path.getAttribute('d')]));
  const key = JSON.stringify(paths);
  if (!shares.has(key)) {
    shares.set(key, await page.$$eval('#arrows path[data-to]', (all) => {
      const points = (path, count) => Array.from({ length: count + 1 }, (_, i) => path.getPointAtLength((path.getTotalLength() * i) / count));
      const sampled = all.map((path) => ({ name: path.getAttribute('data-refers') || path.getAttribute('data-points'),
        coarse: points(path, 60), fine: points(path, 600) }));
      const shared = [];
      for (const a of sampled) {
        for (const b of sampled) {
          if (a === b) continue;
          const near = a.coarse.filter((p) => b.fine.some((q) => Math.hypot(p.x - q.x, p.y - q.y) < 1.5)).length;
          shared.push([a.name, b.name, near / a.coarse.length]);
        }
      }
      return shared;
    }));
  }
  return shares.get(key);
}

// Every address on screen in the memory drawing and the machine panel,
// found in the text as a learner reads it, and how many lines its
// characters are drawn on; with how far the page scrolls sideways.
const addressesSeen = (page) => page.evaluate(() => {
  const found = [];
  // The text of each box drawn (a cell, an item, a paragraph, a badge) read
  // whole, over the inline nodes it may be split into.
  const boxOf = (node) => {
    let box = node.parentElement;
    while (getComputedStyle(box).display === 'inline') box = box.parentElement;
    return box;
  };
  const blocks = new Map();
  for (const root of document.querySelectorAll('#frames, .machine-body, [data-shipped]')) {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const block = boxOf(node);
      if (!blocks.has(block)) blocks.set(block, []);
      blocks.get(block).push(node);
    }
  }
  for (const nodes of blocks.values()) {
    const text = nodes.map((node) => node.data).join('');
    for (const match of text.matchAll(/0x[0-9a-f]+/gi)) {
      const range = document.createRange();
      const place = (at) => {
        let left = at;
        for (const node of nodes) {
          if (left <= node.data.length) return [node, left];
          left -= node.data.length;
        }
        return [nodes.at(-1), nodes.at(-1).data.length];
      };
      range.setStart(...place(match.index));
      range.setEnd(...place(match.index + match[0].length));
      const drawn = [...range.getClientRects()].filter((rect) => rect.width > 0);
      if (!drawn.length) continue;
      found.push({ address: match[0], lines: new Set(drawn.map((rect) => Math.round(rect.top))).size });
    }
  }
  return { found, sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth };
});

// Everything a learner reads and sees marked at a step, in one look; with
// `words`, all the page's words but code.
const look = (page, withWords) => page.evaluate((words) => {
  const text = (selector) => document.querySelector(selector)?.textContent;
  const visibleQuestions = [...document.querySelectorAll('[data-question]')].filter((box) => box.checkVisibility());
  return {
    sentence: text('#sentence'),
    announced: text('#announce'),
    output: text('[data-output]'),
    hash: window.location.hash,
    // Each line of a listing with a mark or a class: its file, number,
    // class and mark.
    marks: [...document.querySelectorAll('.source li')].filter((item) => item.classList.length || item.querySelector('.mark'))
      .map((item) => ({ file: item.closest('ol').getAttribute('aria-label'), line: Number(item.dataset.line),
        className: item.className, mark: item.querySelector('.mark')?.textContent })),
    current: text('.source li.current code'),
    frames: [...document.querySelectorAll('[data-frame]')].map((box) => box.dataset.frame),
    captions: [...document.querySelectorAll('#frames [data-frame] caption')].map((c) => c.textContent),
    rows: [...document.querySelectorAll('#frames [data-variable]')].map((row) => ({
      id: row.dataset.variable,
      name: row.querySelector('th').textContent,
      value: row.querySelector('.value').textContent,
      badge: row.querySelector('.badge')?.textContent,
      where: row.querySelector('.where').textContent,
      relation: row.querySelector('.refers').textContent,
    })),
    pressed: [...document.querySelectorAll('[data-version][aria-pressed="true"], [data-view][aria-pressed="true"]')]
      .map((button) => button.dataset.version ?? button.dataset.view),
    refers: [...document.querySelectorAll('[data-refers]')].map((path) => [path.getAttribute('data-refers'),
      path.getAttribute('data-to'), path.getAttribute('aria-label')]),
    arrows: [...document.querySelectorAll('#arrows path[aria-label]')].map((path) => [
      path.getAttribute('data-refers') || path.getAttribute('data-points'), path.getAttribute('aria-label')]),
    questions: visibleQuestions.map((box) => ({
      id: box.dataset.question,
      legend: box.querySelector('fieldset > legend')?.textContent,
      code: box.querySelectorAll('legend code').length,
      choices: [...box.querySelectorAll('input[type=radio]')].map((input) => input.labels[0]?.querySelector('.words')?.textContent),
      labels: [...box.querySelectorAll('label')].map((label) => label.textContent),
    })),
    machine: document.querySelector('[data-machine] .machine-body').innerText,
    compare: [...document.querySelectorAll('.machine-body [data-compare]')].map((node) => [node.getAttribute('data-compare'),
      node.textContent]),
    simulate: text('#simulate form p code'),
    // The words on the page but the code, the program's output and the
    // teachers' own, with the machine panel and the handout.
    words: words ? (() => {
      const copy = document.body.cloneNode(true);
      for (const node of copy.querySelectorAll('.source, code, pre, script, noscript, [data-run-output]')) node.remove();
      return copy.textContent.replace(/\s+/g, ' ');
    })() : undefined,
  };
}, withWords);

// Whether each marked line is in view within its listing.
const inView = (page) => page.$$eval('.source li.current, .source li.waiting', (items) => items.map((item) => {
  const list = item.parentElement;
  return item.offsetTop >= list.scrollTop && item.offsetTop + item.offsetHeight <= list.scrollTop + list.clientHeight + 1;
}));

// The screens and languages each view is walked on: in English on a
// desktop's screen, light, every view, with what it says and marks, the
// arrows and the listing's numbers; every traced line at a phone's width
// and a desktop's, light and dark, and with the panes side by side on a
// small screen, with the arrows' and the addresses' drawing; the lesson at
// a phone's width, with its listing's marks in view; and in Spanish and
// Brazilian Portuguese, each question answered and each move performed.
export const LANGUAGES = ['es', 'pt-BR'];
const DESKTOP = { width: 1280, scheme: 'light' };
const SCREENS = [[320, 'light'], [320, 'dark'], [1280, 'dark'], [1100, 'light']];
const walksOf = (version) => [
  ...['lesson', 'every', 'simulate'].map((view) => ({ version, view, language: 'en', ...DESKTOP })),
  ...SCREENS.map(([width, scheme]) => ({ version, view: 'every', language: 'en', width, scheme })),
  { version, view: 'lesson', language: 'en', width: 320, scheme: 'light' },
  ...LANGUAGES.flatMap((language) => ['lesson', 'every', 'simulate'].map((view) => ({ version, view, language, ...DESKTOP }))),
];
export const WALKS = versions.flatMap(walksOf);
const nameOf = ({ version, view, language, width, scheme }) => `${version} ${view} ${language} ${width} ${scheme}`;

// A view walked as a learner goes through it: on to the end; then in
// English back a few, to the start and the end again. In another language,
// each question is answered with its first choice and each move
// performed, wrongly where a model fits, so their feedback is read too.
// At each step: the step's number and what `look` reads, where the walk
// measures it the arrows' paths, the addresses and the listing, and in
// another language what a learner reads. At each question, in another
// language: its number of choices, the first one tried, and the page once
// answered. At the end, "What ships".
async function walk({ version, view, language, width, scheme }) {
  const trace = traces[version];
  const total = shownSteps(trace, view).length;
  const english = language === 'en';
  const desktop = width === DESKTOP.width && scheme === DESKTOP.scheme;
  const questions = !english && view === 'lesson' ? Object.entries(expected(trace)) : [];
  const moves = !english && view === 'simulate' ? movesOf(trace) : [];
  const { page, problems, close } = await openAfresh(`${address(version, view, 1)}${english ? '' : `&lang=${language}`}`,
    { width, scheme });
  await handoutMade(page);
  await openPanel(page);
  const visits = [];
  const asked = {};
  // Each look at a step asked at once: the page stands still while they
  // are answered, and the driver's round trips then overlap.
  const visit = async (n) => {
    const paths = english && view === 'every' && scheme === 'light' && width !== 1100;
    const [counter, looked, inSight, listing, refers, points, shared, addresses, read] = await Promise.all([
      page.textContent('[data-step]'),
      english && desktop ? look(page, view === 'lesson') : {},
      english && view === 'lesson' ? inView(page) : undefined,
      english && view === 'lesson' && desktop ? listingSeen(page) : undefined,
      paths ? arrowsSeen(page, 'refers') : undefined,
      paths ? arrowsSeen(page, 'points') : undefined,
      paths ? sharedPaths(page) : undefined,
      english && view === 'every' ? addressesSeen(page) : undefined,
      english ? undefined : readable(page),
    ]);
    const seen = { n, counter, ...looked };
    if (inSight !== undefined) seen.inView = inSight;
    if (listing !== undefined) seen.listing = listing;
    if (paths) Object.assign(seen, { paths: { refers, points }, shared });
    if (addresses !== undefined) seen.addresses = addresses;
    if (read !== undefined) seen.readable = read;
    visits.push(seen);
  };
  for (let n = 1; n <= total; n += 1) {
    if (n > 1) await page.keyboard.press('ArrowRight');
    for (const [id, question] of questions) {
      if (question.step !== n) continue;
      const box = page.locator(`[data-question="${id}"]`);
      asked[id] = { count: await box.locator('input[type=radio]').count(), choices: [await tried(box, 0)] };
      await page.evaluate(() => document.activeElement.blur());
    }
    const move = moves.find((m) => m.n === n - 1);
    if (move) {
      const [wrong] = mistakenMoves(trace, move);
      await perform(page, move.kind, wrong ? wrong[1] : rightMove(move, move.changes?.[0]));
      await page.evaluate(() => document.activeElement.blur());
    }
    await visit(n);
    for (const [id, question] of questions) if (question.step === n) asked[id].shown = await shownBut(page);
  }
  if (english) {
    for (let n = total - 1; n >= Math.max(1, total - 4); n -= 1) {
      await page.keyboard.press('ArrowLeft');
      await visit(n);
    }
    await page.keyboard.press('Home');
    await visit(1);
    await page.keyboard.press('End');
    await visit(total);
  }
  const shipped = await page.evaluate(() => ({
    heads: [...document.querySelectorAll('[data-shipped] h3')].map((node) => node.textContent),
    compare: [...document.querySelectorAll('[data-shipped] [data-compare]')].map((node) => node.getAttribute('data-compare')),
  }));
  const lang = await page.getAttribute('html', 'lang');
  await close();
  // As it would come back from the file.
  return JSON.parse(JSON.stringify({ total, visits, asked, shipped, lang, problems }));
}

// A choice checked while its question is open: its words, whether it is
// right, and the feedback's words.
export async function tried(box, nth) {
  const choice = box.locator('input[type=radio]').nth(nth);
  const label = await choice.evaluate((input) => input.labels[0].querySelector('.words').textContent);
  await choice.check();
  await box.locator('[data-check]').click();
  const feedback = box.locator('[data-feedback]');
  return { label, correct: await feedback.getAttribute('data-correct'), said: await feedback.textContent() };
}

// A view printed in a language, as pdftotext reads it: on a page opened
// there afresh, printed at once.
const PRINTS = [...versions.flatMap((version) => ['lesson', 'every', 'simulate'].map((view) => ({ version, view, language: 'en' }))),
  ...(builtIn('by-value') ? [{ version: 'by-value', view: 'lesson', language: 'pt-BR' }] : [])];
const printName = ({ version, view, language }) => `${version} ${view} ${language}`;
const print = ({ version, view, language }) => printed(`${address(version, view, 1)}${language === 'en' ? '' : `&lang=${language}`}`);

// A choice of a question, chosen by its words and checked on a page
// opened afresh at the question's step: whether it is right, the
// misconception it is named as, and the feedback's words.
async function choose({ version, id, step, choice }) {
  const { page, problems, close } = await openAfresh(address(version, 'lesson', step));
  const box = page.locator(`[data-question="${id}"]`);
  await choiceByWords(box, choice).check();
  await box.locator('[data-check]').click();
  const feedback = box.locator('[data-feedback]');
  const result = { label: choice, correct: await feedback.getAttribute('data-correct'),
    misconception: await feedback.getAttribute('data-misconception'), said: await feedback.textContent(),
    problems: [...problems] };
  await close();
  return result;
}

// The page the record is of, and the code that made it.
const own = ['walk.mjs', 'browser.mjs', 'moves.mjs'].map((file) => readFileSync(new URL(file, import.meta.url)));
const key = createHash('sha256').update(readFileSync(process.env.PAGE)).update(Buffer.concat(own)).digest('hex');
const kept = (() => {
  const file = process.env.WALKED;
  if (!file || !existsSync(file)) return {};
  const record = JSON.parse(readFileSync(file, 'utf8'));
  return record.key === key ? record : {};
})();

// A view's walk in a language on a screen: the kept one, or else walked now.
const walks = new Map();
export function walked(version, view, { language = 'en', width = DESKTOP.width, scheme = DESKTOP.scheme } = {}) {
  const name = nameOf({ version, view, language, width, scheme });
  if (!walks.has(name)) {
    walks.set(name, Object.hasOwn(kept.walks ?? {}, name) ? Promise.resolve(kept.walks[name])
      : walk({ version, view, language, width, scheme }));
  }
  return walks.get(name);
}

// A view's printout in a language: the kept one, or else printed now.
const prints = new Map();
export function printedOf(version, view, language = 'en') {
  const name = printName({ version, view, language });
  if (!prints.has(name)) {
    prints.set(name, Object.hasOwn(kept.prints ?? {}, name) ? Promise.resolve(kept.prints[name]) : print({ version, view, language }));
  }
  return prints.get(name);
}

// The steps visited on the way to the end, one a step in order.
export const forward = (walking) => walking.visits.slice(0, walking.total);

// Every choice of each question a version asks, in English, each tried
// on a page of its own (choose): by the question, in the order shown at
// its step in the lesson's walk.
const tries = new Map();
const choiceName = ({ version, id, choice }) => `${version} ${id} ${choice}`;
function chosen(each) {
  const name = choiceName(each);
  if (!tries.has(name)) tries.set(name, Object.hasOwn(kept.choices ?? {}, name) ? Promise.resolve(kept.choices[name]) : choose(each));
  return tries.get(name);
}
async function choicesAsked(version) {
  const seen = forward(await walked(version, 'lesson'));
  return Object.entries(expected(traces[version])).flatMap(([id, { step }]) => (seen[step - 1].questions
    .find((question) => question.id === id)?.choices ?? []).map((choice) => ({ version, id, step, choice })));
}
export async function choicesOf(version) {
  const found = Object.fromEntries(Object.keys(expected(traces[version])).map((id) => [id, []]));
  for (const each of await choicesAsked(version)) found[each.id].push(await chosen(each));
  return found;
}

// Walks every view that a test reads, prints every printout and tries
// every choice, three at a time, and keeps them.
export async function walkAll() {
  const left = [...WALKS.map((each) => ['walk', each]), ...PRINTS.map((each) => ['print', each]),
    ...versions.map((version) => ['choices', version])];
  const done = { walks: {}, prints: {}, choices: {} };
  await Promise.all([0, 1, 2].map(async () => {
    for (let next = left.shift(); next; next = left.shift()) {
      const [kind, each] = next;
      if (kind === 'walk') done.walks[nameOf(each)] = await walked(each.version, each.view, each);
      else if (kind === 'print') done.prints[printName(each)] = await printedOf(each.version, each.view, each.language);
      else {
        // Once the lesson's walk has shown the choices.
        for (const choice of await choicesAsked(each)) done.choices[choiceName(choice)] = await chosen(choice);
      }
    }
  }));
  const file = process.env.WALKED;
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(`${file}.part`, JSON.stringify({ key, ...done }));
  renameSync(`${file}.part`, file);
  return done;
}

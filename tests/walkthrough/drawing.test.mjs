// SPDX-License-Identifier: MIT
//
// The page's marks read against the traces at every step of every version,
// as a learner steps through them: the lines the listings mark, each
// arrow's own path from its row to the row it names, and the machine
// panel's comparison with the program's own version.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { isPointer, refersToPointer,
  address, arrowsSeen, labelOf, open, openPanel, program, screens, shownSteps, traces,
} from './browser.mjs';

const versions = Object.keys(traces);
const views = ['lesson', 'every'];

// For a routine of other lines than the program's: the step as far into
// the same call of the program's routine, or null where that call had
// ended by then.
function sameShare(trace, index, reference) {
  const depth = trace.steps[index].frames.length;
  const name = trace.steps[index].frames.at(-1).function;
  let entry = index;
  while (entry > 0 && trace.steps[entry - 1].frames.length >= depth) entry -= 1;
  const nth = trace.steps.slice(0, entry + 1).filter((s) => s.event === 'call' && s.function === name).length;
  const calls = reference.steps.flatMap((s, at) => (s.event === 'call' && s.function === name ? [at] : []));
  const step = calls.length >= nth ? reference.steps[calls[nth - 1] + index - entry] : undefined;
  return step && step.frames.length === depth && step.frames.at(-1).function === name ? step : null;
}

// The file each function was seen running in: a caller's line is marked there.
const fileOf = (trace, name) => trace.steps.find((step) => step.event !== 'exit' && step.function === name).file;

// Every step of a view, the way a learner goes through it: on to the end,
// back a few, to the start and the end again. Yields the step's number.
async function* walk(page, total) {
  for (let n = 1; n <= total; n += 1) {
    if (n > 1) await page.keyboard.press('ArrowRight');
    yield n;
  }
  for (let n = total - 1; n >= Math.max(1, total - 4); n -= 1) {
    await page.keyboard.press('ArrowLeft');
    yield n;
  }
  await page.keyboard.press('Home');
  yield 1;
  await page.keyboard.press('End');
  yield total;
}

describe('the listings mark the line about to run and the lines waiting, and no other', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const view of views) {
      test(`${version}, ${view}`, async () => {
        const trace = traces[version];
        const steps = shownSteps(trace, view);
        const { page, problems, close } = await open(address(version, view, 1));
        for await (const n of walk(page, steps.length)) {
          const step = trace.steps[steps[n - 1]];
          const marked = await page.$$eval('.source li', (items) => items
            .filter((item) => item.classList.length || item.querySelector('.mark'))
            .map((item) => [item.closest('ol').getAttribute('aria-label'), Number(item.dataset.line),
              item.className, item.querySelector('.mark')?.textContent]));
          const want = step.event === 'exit' ? [] : step.frames.map((frame, depth) => (depth === step.frames.length - 1
            ? [step.file, step.line, 'current', '\u25B6 next']
            : [fileOf(trace, frame.function), frame.line, 'waiting', '\u21A9 waits']));
          const order = (a, b) => a[0].localeCompare(b[0]) || a[1] - b[1];
          assert.deepEqual(marked.sort(order), want.sort(order), `step ${n}`);
        }
        assert.deepEqual(problems, []);
        await close();
      });
    }
  }
});

// How much of each arrow runs along another: the share of its points that
// lie within a pixel and a half of the other's path.
const sharedPaths = (page) => page.$$eval('#arrows path[data-to]', (paths) => {
  const points = (path, count) => Array.from({ length: count + 1 }, (_, i) => path.getPointAtLength((path.getTotalLength() * i) / count));
  const sampled = paths.map((path) => ({ name: path.getAttribute('data-refers') || path.getAttribute('data-points'),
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
});

describe('each arrow goes its own way from its own row to the row it names, at every step', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const width of [320, 1280]) {
      test(`${version}, ${width} px`, async () => {
        const trace = traces[version];
        const steps = shownSteps(trace, 'every');
        const { page, problems, close } = await open(address(version, 'every', 1), { width });
        for await (const n of walk(page, steps.length)) {
          const step = trace.steps[steps[n - 1]];
          // What the trace says each reference or pointer names, where both are on screen.
          const want = [];
          const owner = (at) => step.frames.flatMap((frame) => frame.variables
            .filter((v) => v.address !== undefined && v.address === at).map((v) => `${frame.function}.${v.name}`))[0];
          for (const frame of step.frames) {
            for (const v of frame.variables) {
              const pointer = (isPointer(v) && /^0x[0-9a-f]+$/i.test(String(v.value))) || refersToPointer(v, step);
              const to = owner(pointer ? v.value : v.refers_to);
              if (to) want.push([pointer ? 'points' : 'refers', `${frame.function}.${v.name}`, to]);
            }
          }
          const seen = [];
          for (const kind of ['refers', 'points']) {
            for (const arrow of await arrowsSeen(page, kind)) {
              seen.push([kind, arrow.refers, arrow.to]);
              const name = `step ${n}: ${arrow.refers}`;
              assert.ok(arrow.visible, `${name} is not visible`);
              assert.ok(arrow.startsOnItsRow, `${name} does not start on its own row`);
              assert.ok(arrow.landsOnItsRow, `${name} does not land on ${arrow.to}`);
            }
          }
          assert.deepEqual(seen, want.sort((a, b) => (a[0] === b[0] ? 0 : a[0] === 'refers' ? -1 : 1)), `step ${n}`);
          for (const [a, b, share] of await sharedPaths(page)) {
            assert.ok(share < 0.2, `step ${n}: ${Math.round(share * 100)}% of ${a}'s arrow runs along ${b}'s`);
          }
        }
        assert.deepEqual(problems, []);
        await close();
      });
    }
  }
});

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

// At a phone's width and a desktop's, light and dark, and with the panes
// side by side on a small screen.
describe('no address breaks over two lines, and the page never scrolls sideways', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const [width, scheme] of [...screens, [1100, 'light']]) {
      test(`${version}, ${width} px, ${scheme}`, async () => {
        const steps = shownSteps(traces[version], 'every');
        const { page, problems, close } = await open(address(version, 'every', 1), { width, scheme });
        await openPanel(page);
        let seen = 0;
        for await (const n of walk(page, steps.length)) {
          const { found, sideways } = await addressesSeen(page);
          seen += found.length;
          assert.deepEqual(found.filter((a) => a.lines !== 1), [], `step ${n}`);
          assert.equal(sideways, 0, `step ${n}: the page scrolls ${sideways} px sideways`);
        }
        assert.ok(seen > 0, 'no address on screen');
        assert.deepEqual(problems, []);
        await close();
      });
    }
  }
});

// An instruction as two builds can share it, read here on its own terms:
// a call's or jump's target and a symbol are the link's, not the code's.
const bare = (text) => {
  const plain = text.replace(/\s*<[^>]*>/g, '').replace(/\s+/g, ' ').trim();
  return /^(call|j[a-z]+)\b/.test(plain) ? plain.replace(/0x[0-9a-f]+/g, '') : plain;
};

describe('the machine panel compares each other version with the program\'s, at every step of what ships', { concurrency: 3 }, () => {
  const reference = traces[program];
  const shipped = new Set(reference.shipped.map((entry) => entry.function));
  for (const version of versions.filter((name) => name !== program)) {
    for (const view of views) {
      test(`${version}, ${view}`, async () => {
        const trace = traces[version];
        const steps = shownSteps(trace, view);
        const [name, ours] = [labelOf(version), labelOf(program)];
        const { page, problems, close } = await open(address(version, view, 1));
        await openPanel(page);
        let compared = 0;
        for await (const n of walk(page, steps.length)) {
          const index = steps[n - 1];
          const step = trace.steps[index];
          const said = await page.$$eval('.machine-body [data-compare]', (nodes) => nodes.map((node) =>
            [node.getAttribute('data-compare'), node.textContent]));
          if (step.event === 'exit' || !shipped.has(step.frames.at(-1).function)) {
            assert.deepEqual(said, [], `step ${n}`);
            continue;
          }
          // The program at the same point: the same function, line and
          // event, as often seen before; for a routine of other lines, the
          // same step of the same call, if the program's call lasts so long.
          const same = (s) => s.function === step.function && s.line === step.line && s.event === step.event;
          const seenBefore = trace.steps.slice(0, index).filter(same).length;
          const there = reference.steps.filter(same)[seenBefore] ?? sameShare(trace, index, reference);
          const here = step.instructions.map((i) => bare(i.text));
          const theirs = there ? there.instructions.map((i) => bare(i.text)) : [];
          assert.equal(said.length, 1, `step ${n}: ${JSON.stringify(said)}`);
          compared += 1;
          const [kind, text] = said[0];
          if (here.join('\n') === theirs.join('\n')) {
            assert.equal(kind, 'same', `step ${n}: ${text}`);
            assert.ok(text.startsWith(`${name} ran the same ${here.length} instruction${here.length === 1 ? '' : 's'} as ${ours}`),
              `step ${n}: ${text}`);
          } else {
            const first = here.findIndex((item, i) => item !== theirs[i]);
            const differs = first < 0 ? here.length : first;
            assert.equal(kind, 'different', `step ${n}: ${text}`);
            assert.ok(text.startsWith(`${name} and ${ours} ran different instructions to reach this step: `
              + `${here.length} and ${theirs.length}; instruction ${differs + 1} is `), `step ${n}: ${text}`);
          }
        }
        assert.ok(compared > 0, 'never compared');
        // What ships: the program's listing for each target, and this
        // version's beside it or said to be the same, where it ships.
        const heads = await page.$$eval('[data-shipped] h3', (nodes) => nodes.map((node) => node.textContent));
        const kinds = await page.$$eval('[data-shipped] [data-compare]', (nodes) => nodes.map((node) => node.getAttribute('data-compare')));
        const theirs = trace.shipped || [];
        assert.equal(kinds.length, theirs.length, `what ships: ${heads}`);
        for (const entry of reference.shipped) {
          const mine = theirs.find((other) => other.target === entry.target && other.function === entry.function);
          const head = `${entry.function}, release build for ${entry.target}`;
          const same = mine && mine.instructions.map((i) => bare(i.text)).join('\n') === entry.instructions.map((i) => bare(i.text)).join('\n');
          assert.deepEqual(heads.filter((text) => text.startsWith(head)),
            !mine || same ? [head] : [`${head}, ${ours}`, `${head}, ${name}`], version);
        }
        assert.deepEqual(problems, []);
        await close();
      });
    }
  }
});


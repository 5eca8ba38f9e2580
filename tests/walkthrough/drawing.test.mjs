// SPDX-License-Identifier: MIT
//
// The page's marks read against the traces at every step of every version,
// as a learner steps through them (walk.mjs's record: on to the end, back
// a few, to the start and the end again): the lines the listings mark,
// each arrow's own path from its row to the row it names, and the machine
// panel's comparison with the program's own version.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  isPointer, labelOf, program, screens, shownSteps, traces, refersToPointer,
} from './browser.mjs';
import { walked } from './walk.mjs';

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

describe('the listings mark the line about to run and the lines waiting, and no other', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const view of views) {
      test(`${version}, ${view}`, async () => {
        const trace = traces[version];
        const steps = shownSteps(trace, view);
        const { visits, problems } = await walked(version, view);
        for (const { n, marks } of visits) {
          const step = trace.steps[steps[n - 1]];
          const marked = marks.map(({ file, line, className, mark }) => [file, line, className, mark]);
          const want = step.event === 'exit' ? [] : step.frames.map((frame, depth) => (depth === step.frames.length - 1
            ? [step.file, step.line, 'current', '\u25B6 next']
            : [fileOf(trace, frame.function), frame.line, 'waiting', '\u21A9 waits']));
          const order = (a, b) => a[0].localeCompare(b[0]) || a[1] - b[1];
          assert.deepEqual(marked.sort(order), want.sort(order), `step ${n}`);
        }
        assert.deepEqual(problems, []);
      });
    }
  }
});

describe('each arrow goes its own way from its own row to the row it names, at every step', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const width of [320, 1280]) {
      test(`${version}, ${width} px`, async () => {
        const trace = traces[version];
        const steps = shownSteps(trace, 'every');
        const { visits, problems } = await walked(version, 'every', { width });
        for (const { n, paths, shared } of visits) {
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
            for (const arrow of paths[kind]) {
              seen.push([kind, arrow.refers, arrow.to]);
              const name = `step ${n}: ${arrow.refers}`;
              assert.ok(arrow.visible, `${name} is not visible`);
              assert.ok(arrow.startsOnItsRow, `${name} does not start on its own row`);
              assert.ok(arrow.landsOnItsRow, `${name} does not land on ${arrow.to}`);
            }
          }
          assert.deepEqual(seen, want.sort((a, b) => (a[0] === b[0] ? 0 : a[0] === 'refers' ? -1 : 1)), `step ${n}`);
          for (const [a, b, share] of shared) {
            assert.ok(share < 0.2, `step ${n}: ${Math.round(share * 100)}% of ${a}'s arrow runs along ${b}'s`);
          }
        }
        assert.deepEqual(problems, []);
      });
    }
  }
});

// At a phone's width and a desktop's, light and dark, and with the panes
// side by side on a small screen.
describe('no address breaks over two lines, and the page never scrolls sideways', { concurrency: 3 }, () => {
  for (const version of versions) {
    for (const [width, scheme] of [...screens, [1100, 'light']]) {
      test(`${version}, ${width} px, ${scheme}`, async () => {
        const { visits, problems } = await walked(version, 'every', { width, scheme });
        let seen = 0;
        for (const { n, addresses: { found, sideways } } of visits) {
          seen += found.length;
          assert.deepEqual(found.filter((a) => a.lines !== 1), [], `step ${n}`);
          assert.equal(sideways, 0, `step ${n}: the page scrolls ${sideways} px sideways`);
        }
        assert.ok(seen > 0, 'no address on screen');
        assert.deepEqual(problems, []);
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
        const { visits, shipped: listed, problems } = await walked(version, view);
        let compared = 0;
        for (const { n, compare: said } of visits) {
          const index = steps[n - 1];
          const step = trace.steps[index];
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
        const { heads, compare: kinds } = listed;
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
      });
    }
  }
});


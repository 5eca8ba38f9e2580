// SPDX-License-Identifier: MIT
//
// "You run it", the wrong moves: each mistaken model run on each trace,
// and every move it makes performed in the page, which must name that
// misconception, first without the answer, then with the trace's facts.
// A move no model makes is named as nothing. Apart from the right moves
// (walkthrough.simulate), as there are many more of them.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { address, catalogue, openAfresh, reload, shownSteps, traces, versions } from './browser.mjs';
import { mistakenMoves, movesOf, perform, rightMove } from './moves.mjs';

describe('each wrong move a mistaken model makes is named as that misconception', { concurrency: 2 }, () => {
  for (const version of versions) {
    test(version, async () => {
      const { page, problems, close } = await openAfresh(address(version, 'simulate', 1));
      let named = 0;
      const trace = traces[version];
      const lesson = shownSteps(trace, 'lesson');
      for (const move of movesOf(trace)) {
        // Where each box is, from the step and the one after (a call's
        // parameters are there only once it is made).
        const where = new Map([lesson[move.n], lesson[move.n + 1]].flatMap((index) => trace.steps[index].frames
          .flatMap((frame) => frame.variables.map((v) => [`${frame.function}.${v.name}`, v.address]))));
        const mistaken = mistakenMoves(trace, move);
        // Two models may make the same move (in a loop's second round, a
        // value as it was and one that followed another): either names it.
        const fitting = (wrong) => mistaken.filter(([, other]) => JSON.stringify(other) === JSON.stringify(wrong))
          .map(([id]) => id);
        for (const [, wrong] of mistaken) {
          await reload(page, address(version, 'simulate', move.n + 1));
          // The first try is told the misconception by name, and nothing
          // of the right move: no address, no value of the trace's.
          const hinted = await perform(page, move.kind, wrong);
          const first = `${version} step ${move.n + 1} ${JSON.stringify(wrong)}, first try: ${hinted.said}`;
          assert.equal(hinted.correct, 'false', first);
          assert.ok(fitting(wrong).includes(hinted.misconception), `${first}: not ${fitting(wrong)}`);
          assert.ok(hinted.said.includes(catalogue('en')[`misconception.${hinted.misconception}.name`]), first);
          assert.deepEqual(hinted.said.match(/0x[0-9a-f]+|\b\d+\b(?! of)/g)?.filter((n) => n !== String(trace.steps[lesson[move.n]].line)) ?? [], [], first);
          // The second, why, with the trace's facts.
          const result = await perform(page, move.kind, wrong);
          const what = `${version} step ${move.n + 1} ${JSON.stringify(wrong)}: ${result.said}`;
          assert.equal(result.correct, 'false', what);
          assert.equal(result.misconception, hinted.misconception, what);
          assert.ok(result.said.includes(catalogue('en')[`misconception.${result.misconception}.name`]), result.said);
          // A copy is explained at its own address; a reference or a
          // pointer by where main's variable is.
          const addresses = result.said.match(/0x[0-9a-f]+/g) || [];
          const id = result.misconception;
          const copy = ['copy-is-alias', 'copy-back'].includes(id);
          const pairs = move.pairs || move.values.map((v) => v.p).filter(Boolean);
          const allowed = pairs.filter((p) => (p.kind === 'copy') === copy)
            .map((p) => where.get(copy ? p.own : p.theirs));
          for (const at of addresses) assert.ok(allowed.includes(at), `${what}: ${at} is not ${allowed.join(' or ')}`);
          if (['copy-is-alias', 'copy-back', 'reference-is-copy', 'pointer-is-pointee'].includes(id)) {
            assert.ok(addresses.length > 0, `${what}: no address`);
          }
          // A stale read: the box changed from what the learner used to
          // what the line reads now.
          if (id === 'stale-value') {
            const change = move.changes.find((c) => c.variable === wrong.target);
            assert.ok(result.said.includes(`from ${wrong.value} to ${change.to}`), what);
          }
          named += 1;
        }
        // A parameter paired with another of main's variables than its
        // own fits none of the mistaken models of its own variable.
        if (move.kind === 'call') {
          const right = rightMove(move).relations;
          for (const p of move.pairs) {
            for (const other of move.pairs.filter((q) => q.theirs !== p.theirs)) {
              for (const how of ['copy', 'refers', 'points']) {
                await reload(page, address(version, 'simulate', move.n + 1));
                const result = await perform(page, 'call', { relations: { ...right, [p.name]: `${how}:${other.theirs}` } });
                assert.deepEqual([result.correct, result.misconception], ['false', null],
                  `${version}: ${p.name} ${how} ${other.theirs}: ${result.said}`);
              }
            }
          }
        }
        // A move no model makes is wrong, and named as nothing.
        if (move.kind === 'store') {
          await reload(page, address(version, 'simulate', move.n + 1));
          const result = await perform(page, 'store', { target: move.changes[0].variable, value: '987654' });
          assert.deepEqual([result.correct, result.misconception], ['false', null]);
          // Tried again, the right move is right; nothing else is lost.
          const again = await perform(page, 'store', rightMove(move, move.changes[0]));
          assert.equal(again.correct, 'true');
        }
      }
      assert.ok(named > 0, `${version}: no mistaken model fits any of its steps`);
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

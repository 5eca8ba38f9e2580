// SPDX-License-Identifier: MIT
//
// Walks each version's views once in the browser, on each screen and in
// each language the tests read them in, and keeps what each step showed
// (walk.mjs) for the tests that hold it to the traces. From the
// environment, as well as browser.mjs's: WALKED, the file it is kept in.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { versions } from './browser.mjs';
import { WALKS, walkAll } from './walk.mjs';

test('every view of every version walked and printed, and each step it showed kept', async () => {
  const { walks, prints } = await walkAll();
  assert.equal(Object.keys(walks).length, WALKS.length);
  for (const version of versions) {
    assert.ok(Object.keys(walks).some((name) => name.startsWith(`${version} `)), version);
    assert.ok(Object.keys(prints).some((name) => name.startsWith(`${version} `)), version);
  }
});

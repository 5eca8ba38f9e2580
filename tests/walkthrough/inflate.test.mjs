// SPDX-License-Identifier: MIT
//
// The page's own DEFLATE unpacker, which the languages other than English
// are unpacked with, against node's zlib packing: every kind of block,
// every length and distance a match can have, and damaged data refused.
// From the environment: SOURCE_DIR.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { constants, deflateRawSync } from 'node:zlib';

const { inflate } = await import(pathToFileURL(join(process.env.SOURCE_DIR, 'walkthrough', 'page', 'inflate.js')).href);

// Bytes a fixed generator makes, so a failure repeats.
function noise(length, seed = 1) {
  const bytes = Buffer.alloc(length);
  for (let n = 0, value = seed; n < length; n += 1) {
    value = (value * 1103515245 + 12345) % 2 ** 31;
    bytes[n] = value >> 16;
  }
  return bytes;
}
// Each run of a byte repeated, each length from 1 to 300, far and near:
// matches of every length code, overlapping their own copy.
const runs = Buffer.concat(Array.from({ length: 300 }, (unused, n) => Buffer.alloc(n + 1, n % 251)));
// Noise with stretches of itself again, each from a distance back of 1
// byte to 32 KB, so every distance code is used.
function echoes() {
  const out = [...noise(33000, 7)];
  let fresh = 0;
  for (let distance = 1; distance <= 32768; distance = Math.ceil(distance * 1.3)) {
    for (let n = 0; n < 20; n += 1) out.push(out[out.length - distance]);
    out.push(...noise(3, (fresh += 1)));
  }
  return Buffer.from(out);
}
const catalogue = readFileSync(join(process.env.SOURCE_DIR, 'walkthrough', 'messages', 'pt-BR.json'));

const INPUTS = [
  ['nothing', Buffer.alloc(0)],
  ['one byte', Buffer.from('x')],
  ['a catalogue', catalogue],
  ['runs of every length', runs],
  ['echoes at every distance', echoes()],
  ['noise, which packs to stored blocks', noise(100000)],
  ['every byte value', Buffer.from(Array.from({ length: 256 * 4 }, (unused, n) => n % 256))],
];
const PACKINGS = [
  ['the best', { level: 9 }],
  ['the fastest', { level: 1 }],
  ['stored', { level: 0 }],
  ['fixed codes', { strategy: constants.Z_FIXED }],
  ['codes alone, no matches', { strategy: constants.Z_HUFFMAN_ONLY }],
  ['runs alone', { strategy: constants.Z_RLE }],
  ['blocks of a few bytes', { level: 9, memLevel: 1 }],
];

test('whatever zlib packs, and however, unpacks to the same bytes', () => {
  for (const [what, bytes] of INPUTS) {
    for (const [how, options] of PACKINGS) {
      const back = inflate(deflateRawSync(bytes, options));
      assert.ok(Buffer.from(back).equals(bytes), `${what}, packed ${how}: ${back.length} bytes back of ${bytes.length}`);
    }
  }
});

test('damaged data is refused, never taken for other bytes', () => {
  const packed = deflateRawSync(catalogue, { level: 9 });
  const stored = deflateRawSync(Buffer.from('stored bytes'), { level: 0 });
  for (const [what, bytes] of [
    ['nothing', Buffer.alloc(0)],
    ['cut short', packed.subarray(0, packed.length >> 1)],
    ['its last byte gone', packed.subarray(0, packed.length - 1)],
    ['a block of the kind none is', Buffer.from([0x07])],
    ['a stored block whose length disagrees with its check', Buffer.from([stored[0], stored[1], stored[2],
      stored[3], stored[4] ^ 1, ...stored.subarray(5)])],
    // A fixed block whose first symbol is a match: a length, then
    // distance 1, with nothing before it.
    ['a match before any byte', Buffer.from([0x03, 0x02, 0x00])],
  ]) {
    assert.throws(() => inflate(bytes), /damaged or cut short/, what);
  }
});

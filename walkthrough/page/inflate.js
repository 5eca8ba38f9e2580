// SPDX-License-Identifier: MIT
//
// DEFLATE (RFC 1951) unpacked at once, for the few kilobytes a language's
// messages pack to: the browsers' DecompressionStream answers only in a
// later task, and a step is drawn in the learner's language as soon as it
// is asked for. No page here: node reads it as it is.

// The lengths and distances each code stands for: a base and how many
// extra bits follow it.
function table(count, extraOf, first) {
  const base = [];
  const extra = [];
  for (let code = 0, value = first; code < count; code += 1) {
    base.push(value);
    extra.push(extraOf(code));
    value += 2 ** extra[code];
  }
  return { base, extra };
}
const LENGTHS = table(29, (code) => (code < 8 || code === 28 ? 0 : (code >> 2) - 1), 3);
LENGTHS.base[28] = 258;
const DISTANCES = table(30, (code) => (code < 4 ? 0 : (code >> 1) - 1), 1);
// The order a dynamic block gives its code lengths' own code lengths in.
const ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

// A canonical Huffman code from each symbol's length in bits (0: unused),
// as a table of every value its longest code's bits can take, first bit
// lowest: each entry the symbol those bits begin with, times 16, plus its
// length. An entry of 0 begins no code.
function code(lengths) {
  let longest = 1;
  const counts = new Array(16).fill(0);
  for (const length of lengths) {
    counts[length] += 1;
    if (length > longest) longest = length;
  }
  counts[0] = 0;
  const next = [0, 0];
  for (let length = 1; length < 16; length += 1) next[length + 1] = (next[length] + counts[length]) << 1;
  const entries = new Uint16Array(1 << longest);
  for (let symbol = 0; symbol < lengths.length; symbol += 1) {
    const length = lengths[symbol];
    if (!length) continue;
    let value = next[length];
    next[length] += 1;
    // The code's bits come first bit first: its value reversed.
    let reversed = 0;
    for (let n = 0; n < length; n += 1, value >>= 1) reversed = (reversed << 1) | (value & 1);
    const entry = (symbol << 4) | length;
    for (let at = reversed; at < entries.length; at += 1 << length) entries[at] = entry;
  }
  return { entries, longest };
}
// The fixed codes, made the first time a block uses them.
let fixed = null;
const fixedCodes = () => {
  fixed = fixed || [code([...new Array(144).fill(8), ...new Array(112).fill(9), ...new Array(24).fill(7),
    ...new Array(8).fill(8)]), code(new Array(30).fill(5))];
  return fixed;
};

// Whatever is wrong, the one error: a page's own data is damaged only by a
// fault in its build.
const damaged = () => new Error('the packed data is damaged or cut short');

// The bytes `packed` (raw DEFLATE, no header) stands for; damaged() where
// it is cut short or is no DEFLATE stream. The bits not yet used are held
// in locals, first bit lowest, for the loop over a block's symbols, which
// is nearly all the time unpacking takes; past the end, zeros, a few bytes
// of which are let pass before it is taken for cut short.
export function inflate(packed) {
  const end = packed.length;
  let out = new Uint8Array(Math.max(1024, end * 4));
  let size = 0;
  let at = 0;
  let held = 0;
  let count = 0;
  const grow = (more) => {
    const grown = new Uint8Array(Math.max(out.length * 2, size + more));
    grown.set(out.subarray(0, size));
    out = grown;
  };
  // The header's fields and a match's extra bits, a few a block.
  const bits = (length) => {
    while (count < length) {
      if (at > end + 2) throw damaged();
      held |= (at < end ? packed[at] : 0) << count;
      at += 1;
      count += 8;
    }
    const value = held & ((1 << length) - 1);
    held >>>= length;
    count -= length;
    return value;
  };
  const symbol = ({ entries, longest }) => {
    while (count < longest) {
      if (at > end + 2) throw damaged();
      held |= (at < end ? packed[at] : 0) << count;
      at += 1;
      count += 8;
    }
    const entry = entries[held & ((1 << longest) - 1)];
    if (!entry) throw damaged();
    held >>>= entry & 15;
    count -= entry & 15;
    return entry >> 4;
  };
  // A dynamic block's two codes, given as code lengths in a code of their own.
  function codes() {
    const literalCount = bits(5) + 257;
    const distanceCount = bits(5) + 1;
    const lengthCount = bits(4) + 4;
    const ofLengths = new Array(19).fill(0);
    for (let n = 0; n < lengthCount; n += 1) ofLengths[ORDER[n]] = bits(3);
    const lengthCode = code(ofLengths);
    const lengths = [];
    while (lengths.length < literalCount + distanceCount) {
      const next = symbol(lengthCode);
      if (next < 16) lengths.push(next);
      else if (next === 16) {
        if (!lengths.length) throw damaged();
        for (let n = 3 + bits(2), last = lengths.at(-1); n > 0; n -= 1) lengths.push(last);
      } else for (let n = next === 17 ? 3 + bits(3) : 11 + bits(7); n > 0; n -= 1) lengths.push(0);
    }
    if (lengths.length > literalCount + distanceCount) throw damaged();
    return [code(lengths.slice(0, literalCount)), code(lengths.slice(literalCount))];
  }
  for (let last = 0; !last;) {
    last = bits(1);
    const kind = bits(2);
    if (kind === 0) {
      // Stored: from the next whole byte, its length and that length's
      // complement, then its bytes.
      bits(count % 8);
      const length = bits(16);
      if ((length ^ bits(16)) !== 0xffff) throw damaged();
      if (size + length > out.length) grow(length);
      for (let n = 0; n < length; n += 1, size += 1) out[size] = bits(8);
      continue;
    }
    if (kind === 3) throw damaged();
    const [literals, distances] = kind === 1 ? fixedCodes() : codes();
    const { entries, longest } = literals;
    const mask = (1 << longest) - 1;
    for (;;) {
      while (count < longest) {
        if (at > end + 2) throw damaged();
        held |= (at < end ? packed[at] : 0) << count;
        at += 1;
        count += 8;
      }
      const entry = entries[held & mask];
      if (!entry) throw damaged();
      held >>>= entry & 15;
      count -= entry & 15;
      const next = entry >> 4;
      if (next < 256) {
        if (size === out.length) grow(1);
        out[size] = next;
        size += 1;
        continue;
      }
      if (next === 256) break;
      const lengthCode = next - 257;
      if (lengthCode >= 29) throw damaged();
      const length = LENGTHS.base[lengthCode] + bits(LENGTHS.extra[lengthCode]);
      const distanceCode = symbol(distances);
      if (distanceCode >= 30) throw damaged();
      const distance = DISTANCES.base[distanceCode] + bits(DISTANCES.extra[distanceCode]);
      if (distance > size) throw damaged();
      if (size + length > out.length) grow(length);
      if (distance >= length) out.copyWithin(size, size - distance, size - distance + length);
      else for (let n = 0; n < length; n += 1) out[size + n] = out[size + n - distance];
      size += length;
    }
  }
  // What it read past its end must have been the last byte's spare bits.
  if (at * 8 - count > end * 8) throw damaged();
  return out.slice(0, size);
}

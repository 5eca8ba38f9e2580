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
  const longest = Math.max(1, ...lengths);
  const counts = new Array(16).fill(0);
  for (const length of lengths) counts[length] += 1;
  counts[0] = 0;
  const next = [0, 0];
  for (let length = 1; length < 16; length += 1) next[length + 1] = (next[length] + counts[length]) << 1;
  const entries = new Uint16Array(1 << longest);
  lengths.forEach((length, symbol) => {
    if (!length) return;
    let value = next[length];
    next[length] += 1;
    // The code's bits come first bit first: its value reversed.
    let reversed = 0;
    for (let n = 0; n < length; n += 1, value >>= 1) reversed = (reversed << 1) | (value & 1);
    for (let at = reversed; at < entries.length; at += 1 << length) entries[at] = (symbol << 4) | length;
  });
  return { entries, longest };
}
const FIXED_LITERALS = code([...new Array(144).fill(8), ...new Array(112).fill(9), ...new Array(24).fill(7),
  ...new Array(8).fill(8)]);
const FIXED_DISTANCES = code(new Array(30).fill(5));

// Whatever is wrong, the one error: a page's own data is damaged only by a
// fault in its build.
const damaged = () => new Error('the packed data is damaged or cut short');

// The bytes `packed` (raw DEFLATE, no header) stands for; damaged() where
// it is cut short or is no DEFLATE stream.
export function inflate(packed) {
  let out = new Uint8Array(Math.max(1024, packed.length * 4));
  let size = 0;
  const room = (more) => {
    if (size + more <= out.length) return;
    const grown = new Uint8Array(Math.max(out.length * 2, size + more));
    grown.set(out.subarray(0, size));
    out = grown;
  };
  // The bits not yet used, first bit lowest; past the end, zeros, which
  // are counted so that using one is an error.
  let at = 0;
  let held = 0;
  let count = 0;
  let over = 0;
  const fill = (wanted) => {
    for (; count < wanted; count += 8, at += 1) {
      if (at < packed.length) held |= packed[at] << count;
      else over += 8;
    }
  };
  const use = (length) => {
    held >>>= length;
    count -= length;
    if (over > count) throw damaged();
  };
  const bits = (length) => {
    fill(length);
    const value = held & ((1 << length) - 1);
    use(length);
    return value;
  };
  const symbol = ({ entries, longest }) => {
    fill(longest);
    const entry = entries[held & ((1 << longest) - 1)];
    if (!entry) throw damaged();
    use(entry & 15);
    return entry >> 4;
  };
  // A block's symbols until its end, the lookups written out: this loop
  // is nearly all the time unpacking takes.
  function block(literals, distances) {
    const { entries, longest } = literals;
    const mask = (1 << longest) - 1;
    for (;;) {
      if (count < longest) fill(longest);
      const entry = entries[held & mask];
      if (!entry) throw damaged();
      use(entry & 15);
      const next = entry >> 4;
      if (next < 256) {
        if (size === out.length) room(1);
        out[size] = next;
        size += 1;
      } else if (next === 256) return;
      else {
        const lengthCode = next - 257;
        if (lengthCode >= 29) throw damaged();
        const length = LENGTHS.base[lengthCode] + bits(LENGTHS.extra[lengthCode]);
        const distanceCode = symbol(distances);
        if (distanceCode >= 30) throw damaged();
        const distance = DISTANCES.base[distanceCode] + bits(DISTANCES.extra[distanceCode]);
        if (distance > size) throw damaged();
        if (size + length > out.length) room(length);
        if (distance >= length) out.copyWithin(size, size - distance, size - distance + length);
        else for (let n = 0; n < length; n += 1) out[size + n] = out[size + n - distance];
        size += length;
      }
    }
  }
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
        lengths.push(...new Array(3 + bits(2)).fill(lengths.at(-1)));
      } else lengths.push(...new Array(next === 17 ? 3 + bits(3) : 11 + bits(7)).fill(0));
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
      use(count % 8);
      const length = bits(16);
      if ((length ^ bits(16)) !== 0xffff) throw damaged();
      room(length);
      for (let n = 0; n < length; n += 1, size += 1) out[size] = bits(8);
    } else if (kind === 1) block(FIXED_LITERALS, FIXED_DISTANCES);
    else if (kind === 2) block(...codes());
    else throw damaged();
  }
  return out.slice(0, size);
}

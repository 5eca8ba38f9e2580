// SPDX-License-Identifier: MIT
//
// The versions as the build listed them, the program's own first: each
// one's label, its trace, its program and what the compiler warned of it,
// read from the page's data and never from its markup. The program's trace
// is JSON, read for the first step; the others are gzipped, unpacked once
// the page is read, and a version's program is the program's with its own
// differences applied.

import { State } from './state.js';

export const Versions = (() => {
  const LISTED = Object.fromEntries(JSON.parse(document.getElementById('versions-data').textContent)
    .map((version) => [version.name, version]));
  const names = Object.keys(LISTED);
  const program = names.find((name) => LISTED[name].program);
  const has = (name) => Object.hasOwn(LISTED, name);

  // In the language in use; English's where a teacher gave none in it.
  function labelOf(name) {
    const { label } = LISTED[name];
    return Object.hasOwn(label, State.language) ? label[State.language] : label.en;
  }

  // Bytes stored gzipped as base64, unpacked.
  async function unpack(id) {
    const text = atob(document.getElementById(id).textContent.trim());
    const packed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) packed[i] = text.charCodeAt(i);
    return new Uint8Array(await new Response(new Blob([packed]).stream()
      .pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
  }

  const traces = {};
  const unpacking = {};
  function traceOf(name) {
    if (!traces[name]) {
      if (LISTED[name].packed) throw new Error(`${name}'s trace is not unpacked yet`);
      traces[name] = JSON.parse(document.getElementById(LISTED[name].trace).textContent);
    }
    return traces[name];
  }
  const loaded = new Promise((done) => (document.readyState === 'loading'
    ? document.addEventListener('DOMContentLoaded', done, { once: true }) : done()));
  // A version's trace, once it can be read.
  function ready(name) {
    if (!LISTED[name].packed) return Promise.resolve(traceOf(name));
    unpacking[name] = unpacking[name] || loaded.then(() => unpack(LISTED[name].trace)).then((bytes) => {
      traces[name] = JSON.parse(new TextDecoder().decode(bytes));
      return traces[name];
    });
    return unpacking[name];
  }
  // The rest once the first step is drawn: unpacked sooner, they would
  // hold up its first paint.
  const drawn = new Promise((done) => document.addEventListener('placed', () => setTimeout(done, 0), { once: true }));
  const allReady = () => drawn.then(() => Promise.all(names.map(ready)));

  // build_page.py's differences: a copy of the program's bytes is
  // varint(length << 1 | 1) then varint(offset), bytes of its own
  // varint(length << 1) then them.
  function patched(base, delta) {
    const parts = [];
    let at = 0;
    const number = () => {
      let value = 0;
      for (let shift = 0; ; shift += 7) {
        const byte = delta[at];
        at += 1;
        value += (byte & 0x7f) * 2 ** shift;
        if (byte < 0x80) return value;
      }
    };
    while (at < delta.length) {
      const head = number();
      const length = Math.floor(head / 2);
      if (head % 2) {
        const from = number();
        parts.push(base.subarray(from, from + length));
      } else {
        parts.push(delta.subarray(at, at + length));
        at += length;
      }
    }
    const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((offset, part) => { bytes.set(part, offset); return offset + part.length; }, 0);
    return bytes;
  }
  // A version's WebAssembly program, built from its own sources.
  async function programOf(name) {
    const base = await unpack(LISTED[program].module);
    return name === program ? base : patched(base, await unpack(LISTED[name].module));
  }

  // What the compiler warned of it, '' for nothing.
  const warningsOf = (name) => LISTED[name].warnings;

  return {
    names, program, has, labelOf, traceOf, ready, allReady, programOf, warningsOf, packed: (name) => LISTED[name].packed,
  };
})();

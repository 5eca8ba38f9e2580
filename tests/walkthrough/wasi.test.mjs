// SPDX-License-Identifier: MIT
//
// The page's own WASI layer against the real module: it provides every
// import the module declares, and runs it to the right output and status.
// From the environment: WASI_JS (the layer), MODULE (exchange-demo.wasm).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

// The page's own module, as the page imports it.
const { createWasi } = await import(pathToFileURL(process.env.WASI_JS).href);
const module = new WebAssembly.Module(readFileSync(process.env.MODULE));

// The imports of a module that the layer does not provide.
function missingImports(wasm) {
  const provided = createWasi().imports;
  return WebAssembly.Module.imports(wasm)
    .filter(({ module: from, name }) => typeof provided[from]?.[name] !== 'function')
    .map(({ module: from, name }) => `${from}.${name}`);
}

test('the layer provides every import the module declares', () => {
  assert.deepEqual(missingImports(module), []);
});

test('the module runs on it: the two lines, nothing on stderr, status 0', () => {
  const wasi = createWasi();
  const status = wasi.run(new WebAssembly.Instance(module, wasi.imports));
  assert.equal(wasi.stdout(), '3 4\n4 3\n');
  assert.equal(wasi.stderr(), '');
  assert.equal(status, 0);
});

test('an import the layer lacks is caught', () => {
  // The smallest module that imports wasi_snapshot_preview1.sock_accept.
  const bytes = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x04, 0x01, 0x60, 0x00, 0x00,
    0x02, 0x26, 0x01, 0x16, ...new TextEncoder().encode('wasi_snapshot_preview1'),
    0x0b, ...new TextEncoder().encode('sock_accept'), 0x00, 0x00,
  ]);
  assert.deepEqual(missingImports(new WebAssembly.Module(bytes)), ['wasi_snapshot_preview1.sock_accept']);
});

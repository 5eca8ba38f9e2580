// SPDX-License-Identifier: MIT
//
// Runs a WASI command module under node: node wasi-run.mjs MODULE [ARG...]
// The module gets the arguments, this process's environment and standard
// streams, no folder at all, and its exit status becomes ours.

import { readFile } from 'node:fs/promises';
import process from 'node:process';

// node warns that WASI is experimental; that is not the program's output.
const warningHandlers = process.listeners('warning');
process.removeAllListeners('warning');
process.on('warning', (warning) => {
    if (warning.name !== 'ExperimentalWarning') {
        for (const handler of warningHandlers) handler(warning);
    }
});

const { WASI } = await import('node:wasi');

const [modulePath, ...args] = process.argv.slice(2);
if (!modulePath) {
    process.stderr.write('usage: node wasi-run.mjs MODULE [ARG...]\n');
    process.exit(2);
}

const wasi = new WASI({
    version: 'preview1',
    args: [modulePath, ...args],
    env: process.env,
    preopens: {},
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(modulePath));
// By the namespace preview1 names: node 18, Debian 12's, has no getImportObject().
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);

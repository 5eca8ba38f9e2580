// SPDX-License-Identifier: MIT
//
// Run: the version shown, its own program run here under the page's WASI
// layer. The button names the version it runs; what it printed goes when
// another version is shown.
'use strict';

(function run() {
  const $ = (selector) => document.querySelector(selector);
  const { say } = Messages;
  const button = $('[data-run]');
  const output = $('[data-run-output]');
  const status = $('[data-run-status]');
  let ranFor = null;

  function follow() {
    if (!State.version) return;
    button.textContent = say('run.button', { version: Versions.labelOf(State.version) });
    if (ranFor !== null && ranFor !== State.version) {
      ranFor = null;
      output.textContent = '';
      status.setAttribute('data-m', 'run.not-yet');
      status.textContent = say('run.not-yet');
    }
  }
  follow();
  document.addEventListener('placed', follow);

  button.addEventListener('click', async () => {
    const version = State.version;
    ranFor = version;
    status.removeAttribute('data-m');
    status.textContent = say('run.running');
    try {
      const wasi = globalThis.createWasi();
      const { instance } = await WebAssembly.instantiate(await Versions.programOf(version), wasi.imports);
      const code = wasi.run(instance);
      output.textContent = wasi.stdout() + wasi.stderr();
      status.textContent = String(code);
    } catch (error) {
      output.textContent = '';
      status.textContent = say('run.failed', { error: error.message });
    }
  });
}());

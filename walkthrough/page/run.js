// SPDX-License-Identifier: MIT
//
// Run: the version shown, its own program run here under the page's WASI
// layer. The button names the version it runs; what it printed goes when
// another version is shown.

import { State, subscribe } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { createWasi } from './wasi.js';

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
      status.removeAttribute('data-m-values');
      status.textContent = say('run.not-yet');
    }
  }
  follow();
  subscribe(['version', 'language'], follow);

  // Words that follow a language switch, as the page's own do.
  function saying(id, values) {
    status.setAttribute('data-m', id);
    if (values) status.setAttribute('data-m-values', JSON.stringify(values));
    else status.removeAttribute('data-m-values');
    status.textContent = say(id, values);
  }

  let runs = 0;
  button.addEventListener('click', async () => {
    const version = State.version;
    runs += 1;
    const mine = runs;
    ranFor = version;
    saying('run.running');
    let printed = '';
    let code = null;
    let failure = null;
    try {
      const wasi = createWasi();
      const { instance } = await WebAssembly.instantiate(await Versions.programOf(version), wasi.imports);
      code = wasi.run(instance);
      printed = wasi.stdout() + wasi.stderr();
    } catch (error) {
      failure = error.message;
    }
    performance.mark('program-ran');
    // Another version shown, or run again, meanwhile: this run is no
    // longer what the learner sees.
    if (mine !== runs || ranFor !== version || State.version !== version) return;
    output.textContent = printed;
    if (failure !== null) {
      saying('run.failed', { error: failure });
    } else {
      status.removeAttribute('data-m');
      status.removeAttribute('data-m-values');
      status.textContent = String(code);
    }
  });
}());

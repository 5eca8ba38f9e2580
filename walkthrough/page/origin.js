// SPDX-License-Identifier: MIT
//
// Where the trace comes from: the gdb and compiler that made it, and what
// the optimiser keeps in registers. Written once the first step is
// painted (it names a list, whose first format is slow to make), and again
// in each language.

import { State, subscribe } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import * as Model from './model.js';

subscribe(['painted', 'language'], () => {
  if (State.version === null) return;
  const { say } = Messages;
  const reference = Versions.traceOf(Versions.program);
  const origin = reference.origin || {};
  // What the optimiser keeps in registers: main's own integers.
  const main = reference.steps.find((step) => step.frames.length)?.frames[0];
  const integers = (main ? main.variables : []).filter((v) => /^(std::)?u?int\d*(_t)?$/.test(v.type.trim()) && v.address).map((v) => v.name);
  const routine = (reference.shipped || [])[0]?.function || Model.innermost(reference.steps[0]).function;
  document.getElementById('origin').textContent = say('about.origin', { gdb: origin.gdb || say('about.unknown-gdb'),
    compiler: origin.compiler || say('about.unknown-compiler'), variables: integers, routine,
    heading: say('ships.title') });
});

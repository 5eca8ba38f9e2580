// SPDX-License-Identifier: MIT
//
// The machine panel: the instructions that ran since the step before, and
// what each did in words, with the addresses of our variables named; in
// another version, whether they are the same as by reference's at that
// point; and exchange_values as the release builds ship it.

import { State, change, subscribe } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import { Facts } from './facts.js';
import * as Model from './model.js';
import { Draw } from './draw.js';
import { shown } from './step.js';

export const Machine = (() => {
  const { element, addressed } = Draw;
  const { say } = Messages;

  // The instructions between the step shown before and this one.
  function instructions(trace, index, before) {
    const from = before === undefined ? index : before + 1;
    const found = [];
    for (let i = from; i <= index; i += 1) found.push(...(trace.steps[i].instructions || []));
    return found;
  }

  // Our variables by address and by "function.name", over every frame seen
  // from the step before to this one: a callee's epilogue runs after its
  // frame has gone from the step that follows it.
  function variablesSeen(trace, index, before) {
    const byAddress = new Map();
    const byKey = new Map();
    const from = before === undefined ? index : before;
    for (let i = from; i <= index; i += 1) {
      for (const frame of trace.steps[i].frames) {
        for (const variable of frame.variables) {
          if (variable.address === undefined) continue;
          const name = Facts.whose(frame.function, variable.name);
          byAddress.set(BigInt(variable.address), name);
          byKey.set(Model.key(frame, variable), { name, address: variable.address, type: variable.type });
        }
      }
    }
    return { byAddress, byKey };
  }

  // A 32-bit integer's bytes as memory holds them.
  function bytesOf(value, order) {
    const bytes = [0, 8, 16, 24].map((shift) => ((value >>> shift) & 0xff).toString(16).padStart(2, '0'));
    return (order === 'big' ? bytes.reverse() : bytes).join(' ');
  }

  function registerWords(name, value, seen) {
    const owner = seen.byAddress.get(BigInt(value));
    if (owner) return say('machine.register-address', { register: name, value, owner });
    const number = BigInt(value);
    return say(number < 1024n ? 'machine.register-number' : 'machine.register', { register: name, value, number });
  }

  function changeWords(instruction, change, seen, order) {
    const variable = seen.byKey.get(change.variable);
    const name = variable ? variable.name : change.variable;
    // A pointer's new value, named as the address of one of ours.
    const pointee = /^0x[0-9a-f]+$/.test(String(change.to)) ? seen.byAddress.get(BigInt(change.to)) : undefined;
    const words = { name, owner: name, value: Facts.shown(change.to), from: Facts.shown(change.from),
      to: Facts.shown(change.to), pointee };
    const what = say(`${change.from === null ? 'machine.set' : 'machine.changes'}${pointee ? '-address' : ''}`, words);
    if (/^call\b/.test(instruction.text)) return say('machine.call-whole', { what });
    if (!variable || !Number.isInteger(change.to) || !/int32_t/.test(variable.type)) return what;
    return say(order === 'big' ? 'machine.stores-big' : 'machine.stores-little', { value: change.to,
      address: variable.address, what, bytes: bytesOf(change.to, order) });
  }

  function instructionItem(instruction, seen, order, ours) {
    const said = [];
    if (/^call\b/.test(instruction.text) && !ours.some((name) => instruction.text.includes(`${name}(`))) {
      said.push(say('machine.library-call'));
    }
    for (const [name, value] of Object.entries(instruction.registers || {})) said.push(registerWords(name, value, seen));
    for (const change of instruction.changes || []) said.push(changeWords(instruction, change, seen, order));
    return element('li', { 'data-address': instruction.address },
      element('code', { class: 'instruction' }, ...addressed(instruction.text.replace(/\s+/g, ' '))),
      said.length ? element('span', { class: 'did' }, ...addressed(say('machine.did', { actions: Messages.clauses(said) })))
        : null);
  }

  // An instruction as two builds can share it: the code addresses and
  // symbol names a call or jump carries are the link's, not the code's.
  function plain(text) {
    const bare = text.replace(/\s*<[^>]*>/g, '').replace(/\s+/g, ' ').trim();
    return /^(call|j[a-z]+)\b/.test(bare) ? bare.replace(/0x[0-9a-f]+/g, 'ADDRESS') : bare;
  }
  const sameCode = (a, b) => a.length === b.length && a.every((text, i) => plain(text) === plain(b[i]));

  // A routine written otherwise has other lines: its k-th step in a call
  // against the program's k-th step in the same call, or none where the
  // program's call had ended.
  function sameShare(trace, index, reference) {
    const depth = trace.steps[index].frames.length;
    const name = Model.innermost(trace.steps[index]).function;
    const entry = Model.entryOf(trace, index);
    const calls = (steps, upTo) => steps.slice(0, upTo + 1).filter((s) => s.event === 'call' && s.function === name).length;
    const nth = calls(trace.steps, entry);
    const theirs = reference.steps.findIndex((s, at) => s.event === 'call' && s.function === name
      && calls(reference.steps, at) === nth);
    const at = theirs + (index - entry);
    if (theirs < 0 || at >= reference.steps.length) return null;
    const step = reference.steps[at];
    return step.frames.length === depth && Model.innermost(step).function === name ? step : null;
  }

  // At a step in a function that ships, this version's instructions against
  // the program's at the same point of the program. `labels`: the two
  // versions' labels, this one's and the program's.
  function comparison(trace, index, reference, [label, program]) {
    const step = trace.steps[index];
    if (!reference || trace === reference || step.event === 'exit') return null;
    const compared = new Set((reference.shipped || []).map((entry) => entry.function));
    if (!compared.has(Model.innermost(step).function)) return null;
    const point = Model.pointOf(trace, index);
    let seen = 0;
    const there = reference.steps.find((other) => other.function === point.function && other.line === point.line
      && other.event === point.event && (seen += 1) === point.seen + 1) || sameShare(trace, index, reference);
    const here = step.instructions.map((instruction) => instruction.text);
    const theirs = there ? there.instructions.map((instruction) => instruction.text) : [];
    if (sameCode(here, theirs)) {
      return element('p', { class: 'compare', 'data-compare': 'same' },
        say('compare.same', { version: label, count: here.length, reference: program }));
    }
    let differs = 0;
    while (differs < here.length && differs < theirs.length && plain(here[differs]) === plain(theirs[differs])) {
      differs += 1;
    }
    const quote = (list) => (differs < list.length ? list[differs].replace(/\s+/g, ' ') : say('compare.nothing'));
    return element('p', { class: 'compare', 'data-compare': 'different' },
      ...addressed(say('compare.different', { version: label, name: label, reference: program, count: here.length,
        theirs: theirs.length, number: differs + 1, mine: quote(here), other: quote(theirs) })));
  }

  function words(trace, index, before, reference, labels) {
    const seen = variablesSeen(trace, index, before);
    const order = (trace.origin && trace.origin.byte_order) || 'little';
    const ran = instructions(trace, index, before);
    const list = element('ol', { class: 'instructions' });
    const ours = [...Model.functionFiles(trace).keys()];
    for (const instruction of ran) list.append(instructionItem(instruction, seen, order, ours));
    return element('div', { class: 'machine-words' },
      element('p', {}, ran.length ? say('machine.ran', { count: ran.length }) : say('machine.none-ran')),
      list, comparison(trace, index, reference, labels));
  }

  // What a listing does with memory, counted from its instructions: x86's
  // operands in brackets, WebAssembly's loads and stores. A bracket first
  // is written, but for those that only compare; lea only counts.
  function memoryUse(entry) {
    let loads = 0;
    let stores = 0;
    const through = new Set();
    for (const instruction of entry.instructions) {
      const [op, ...rest] = instruction.text.trim().split(/\s+/);
      const operands = rest.join(' ').split(',');
      if (/\.load/.test(op)) loads += 1;
      else if (/\.store/.test(op)) stores += 1;
      else if (!/^(lea|nop)/.test(op) && operands.some((operand) => operand.includes('['))) {
        if (operands[0].includes('[') && !/^(cmp|test)/.test(op)) stores += 1;
        if (operands.slice(1).some((operand) => operand.includes('['))
          || (operands[0].includes('[') && !/^mov/.test(op))) loads += 1;
        for (const operand of operands) {
          const base = operand.match(/\[([a-z][a-z0-9]*)/);
          if (base) through.add(base[1]);
        }
      }
    }
    return { loads, stores, through: [...through] };
  }

  function memoryWords(entry) {
    const { loads, stores, through } = memoryUse(entry);
    const count = entry.instructions.length;
    if (!loads && !stores) return say('ships.no-memory', { count });
    return say(through.length ? 'ships.memory-through' : 'ships.memory', {
      instructions: say('count.instructions', { count }), loads: say('count.loads', { count: loads }),
      stores: say('count.stores', { count: stores }), registers: through });
  }

  function listing(entry, heading) {
    const list = element('ol', { class: 'instructions' });
    for (const instruction of entry.instructions) {
      list.append(element('li', {}, element('code', { class: 'instruction' },
        ...addressed(`${instruction.address}  ${instruction.text.replace(/\s+/g, ' ')}`))));
    }
    return [element('h3', {}, heading), element('p', { 'data-memory': '' }, memoryWords(entry)), list];
  }

  // What ships: the real program's optimised routine; beside it another
  // version's, or one listing for both where they are the same.
  function shipped(trace, real, [label, reference]) {
    const area = document.querySelector('[data-shipped]');
    const alone = trace === real || !(trace.shipped || []).length;
    const drawnFor = alone ? '' : label;
    if (!area || (area.hasAttribute('data-for') && area.getAttribute('data-for') === drawnFor)) return;
    area.setAttribute('data-for', drawnFor);
    area.replaceChildren();
    for (const entry of real.shipped || []) {
      const heading = say('ships.heading', { function: entry.function, target: entry.target });
      const theirs = alone ? undefined
        : trace.shipped.find((other) => other.target === entry.target && other.function === entry.function);
      if (!theirs) {
        area.append(...listing(entry, heading));
      } else if (sameCode(entry.instructions.map((i) => i.text), theirs.instructions.map((i) => i.text))) {
        area.append(...listing(entry, heading), element('p', { class: 'compare', 'data-compare': 'same' },
          say('ships.same', { version: label, reference, count: entry.instructions.length })));
      } else {
        const of = (version) => say('ships.heading-version', { function: entry.function, target: entry.target, version });
        area.append(...listing(entry, of(reference)), ...listing(theirs, of(label)),
          element('p', { class: 'compare', 'data-compare': 'different' },
            say('ships.different', { version: label, reference })));
      }
    }
  }

  // On screen, from the state: open or closed as the learner left it,
  // whatever else changes. Closed, the panel costs nothing: it is drawn
  // when opened, and says whether it is, for whatever waits on it.
  const panel = document.querySelector('[data-machine]');
  function draw(trace, index, before, real, labels) {
    if (panel.open !== State.machineOpen) panel.open = State.machineOpen;
    panel.toggleAttribute('data-drawn', State.machineOpen);
    if (!State.machineOpen) return;
    panel.querySelector('.machine-body').replaceChildren(words(trace, index, before, real, labels));
    shipped(trace, real, labels);
  }
  panel.addEventListener('toggle', () => {
    if (panel.open !== State.machineOpen) change({ machineOpen: panel.open });
  });
  subscribe(['version', 'view', 'at', 'language', 'machineOpen'], (patch) => {
    // What ships is written again in another language, if only when next open.
    if ('language' in patch) document.querySelector('[data-shipped]').removeAttribute('data-for');
    if (State.version === null) return;
    const { trace, index, before } = shown();
    const program = Versions.program;
    draw(trace, index, before, Versions.traceOf(program), [Versions.labelOf(State.version), Versions.labelOf(program)]);
  });

  return { words };
})();

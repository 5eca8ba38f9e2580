// SPDX-License-Identifier: MIT
//
// The machine panel: the instructions that ran since the step before, and
// what each did in words, with the addresses of our variables named; and
// exchange_values as the release builds ship it.
'use strict';

const Machine = (() => {
  const { element } = Draw;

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
          const name = `${frame.function}'s ${variable.name}`;
          byAddress.set(BigInt(variable.address), name);
          byKey.set(Facts.key(frame, variable), { name, address: variable.address, type: variable.type });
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
    if (owner) return `${name} = ${value}, the address of ${owner}`;
    const number = BigInt(value);
    return number < 1024n ? `${name} = ${value}, the number ${number}` : `${name} = ${value}`;
  }

  function changeWords(instruction, change, seen, order) {
    const variable = seen.byKey.get(change.variable);
    const name = variable ? variable.name : change.variable;
    const what = change.from === null
      ? `${name} is set to ${Facts.shown(change.to)}`
      : `${name} changes from ${Facts.shown(change.from)} to ${Facts.shown(change.to)}`;
    if (/^call\b/.test(instruction.text)) return `the call ran whole: ${what}`;
    if (!variable || !Number.isInteger(change.to) || !/int32_t/.test(variable.type)) return what;
    return `stores ${change.to} at ${variable.address}: ${what}. In memory: `
      + `${bytesOf(change.to, order)} (${order}-endian)`;
  }

  function instructionItem(instruction, seen, order, ours) {
    const said = [];
    if (/^call\b/.test(instruction.text) && !ours.some((name) => instruction.text.includes(`${name}(`))) {
      said.push('a call into the library, run whole');
    }
    for (const [name, value] of Object.entries(instruction.registers || {})) said.push(registerWords(name, value, seen));
    for (const change of instruction.changes || []) said.push(changeWords(instruction, change, seen, order));
    return element('li', { 'data-address': instruction.address },
      element('code', { class: 'instruction' }, instruction.text.replace(/\s+/g, ' ')),
      said.length ? element('span', { class: 'did' }, `: ${said.join('; ')}`) : null);
  }

  function words(trace, index, before) {
    const seen = variablesSeen(trace, index, before);
    const order = (trace.origin && trace.origin.byte_order) || 'little';
    const ran = instructions(trace, index, before);
    const list = element('ol', { class: 'instructions' });
    const ours = [...Facts.functionFiles(trace).keys()];
    for (const instruction of ran) list.append(instructionItem(instruction, seen, order, ours));
    const count = ran.length === 1 ? 'One instruction' : `${ran.length} instructions`;
    return element('div', { class: 'machine-words' },
      element('p', {}, ran.length
        ? `${count} of ours ran to reach this step, in the debug build:`
        : 'No instruction of ours ran to reach this step.'),
      list);
  }

  // What ships: the real program's optimised routine, once for the page.
  function shipped(trace) {
    const area = document.querySelector('[data-shipped]');
    if (!area || area.childElementCount) return;
    for (const entry of trace.shipped || []) {
      const list = element('ol', { class: 'instructions' });
      for (const instruction of entry.instructions) {
        list.append(element('li', {}, element('code', { class: 'instruction' },
          `${instruction.address}  ${instruction.text.replace(/\s+/g, ' ')}`)));
      }
      area.append(element('h3', {}, `${entry.function}, release build for ${entry.target}`), list);
    }
  }

  // Closed, the panel costs nothing: it is drawn when opened.
  function draw(trace, index, before, real) {
    const panel = document.querySelector('[data-machine]');
    if (!panel.open) return;
    panel.querySelector('.machine-body').replaceChildren(words(trace, index, before));
    shipped(real);
  }

  return { words, draw };
})();

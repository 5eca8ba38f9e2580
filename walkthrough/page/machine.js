// SPDX-License-Identifier: MIT
//
// The machine panel: the instructions that ran since the step before, and
// what each did in words.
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

  function words(trace, index, before) {
    const list = element('ol', { class: 'instructions' });
    for (const instruction of instructions(trace, index, before)) {
      list.append(element('li', {}, element('code', {}, instruction.text)));
    }
    return element('div', { class: 'machine-words' }, list);
  }

  function draw(trace, index, before) {
    const panel = document.querySelector('[data-machine] .machine-body');
    if (panel) panel.replaceChildren(words(trace, index, before));
  }

  return { words, draw };
})();

// SPDX-License-Identifier: MIT
//
// Drawing a step: the sources with the line about to run, a box of
// variables for each call, references as arrows to what they name, pointers
// as variables of their own with an arrow from the address they hold, and
// the output so far. Every text from the trace, source lines included, goes in
// as text, never as markup.

import { Messages } from './messages.js';
import { Facts } from './facts.js';
import * as Model from './model.js';

export const Draw = (() => {
  const $ = (selector) => document.querySelector(selector);
  const { say } = Messages;

  function element(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (name === 'class') node.className = value;
      else node.setAttribute(name, value);
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(typeof child === 'string' ? document.createTextNode(child) : child);
    }
    return node;
  }

  // Text with each address in it set apart, as one word that never breaks
  // over two lines, whatever the width.
  function addressed(text) {
    const parts = [];
    let at = 0;
    for (const match of text.matchAll(/0x[0-9a-f]+/gi)) {
      if (match.index > at) parts.push(text.slice(at, match.index));
      parts.push(element('span', { class: 'address' }, match[0]));
      at = match.index + match[0].length;
    }
    if (at < text.length) parts.push(text.slice(at));
    return parts;
  }

  // -------------------------------------------------------------------
  // The sources
  // -------------------------------------------------------------------

  let lineElements = new Map(); // "file:line" -> element

  function sources(trace) {
    lineElements = new Map();
    const area = $('#sources');
    area.replaceChildren();
    for (const [file, text] of Object.entries(trace.sources)) {
      // A listing that scrolls is reached and scrolled from the keyboard too.
      // The line numbers are the list's own markers, and a mark is added
      // only where one is shown: two elements a line, as cheap to lay out
      // as a listing can be.
      const list = element('ol', { class: 'source', 'aria-label': file, tabindex: '0' });
      text.replace(/\n$/, '').split('\n').forEach((code, i) => {
        const number = i + 1;
        // Numbered by value, so a folded line takes no number from the rest.
        const item = element('li', { 'data-line': String(number), value: String(number) }, element('code', {}, code));
        lineElements.set(`${file}:${number}`, item);
        list.append(item);
      });
      area.append(element('figure', { class: 'file' }, element('figcaption', {}, file), list));
    }
  }

  // What the compiler warned of a teacher's version, as it wrote it, beside
  // the listings; none, no box.
  function compiled(text) {
    const box = $('[data-compiled]');
    box.hidden = !text;
    box.querySelector('[data-compiled-text]').textContent = text;
  }

  // The lines a view leaves folded: in the lesson, those outside the
  // stretch of each file it visits, widened to the blank lines around it so
  // the routine's signature and main's opening are in; in every traced
  // line, none.
  function foldSources(trace, shownSteps, lesson) {
    const visited = new Map(); // file -> [first, last]
    const files = Model.functionFiles(trace);
    for (const index of shownSteps) {
      const step = trace.steps[index];
      const seen = step.frames.map((frame, i) => [i === step.frames.length - 1 ? step.file : files.get(frame.function),
        frame.line]);
      if (step.event === 'exit') seen.push([step.file, step.line]);
      for (const [file, line] of seen) {
        const [first, last] = visited.get(file) || [line, line];
        visited.set(file, [Math.min(first, line), Math.max(last, line)]);
      }
    }
    for (const [key, item] of lineElements) {
      const file = key.slice(0, key.lastIndexOf(':'));
      item.removeAttribute('data-outside');
      if (!lesson) continue;
      const lines = (trace.sources[file] || '').split('\n');
      let [first, last] = visited.get(file) || [Infinity, -Infinity];
      while (first > 1 && first !== Infinity && lines[first - 2].trim() !== '') first -= 1;
      while (last < lines.length && last !== -Infinity && lines[last].trim() !== '') last += 1;
      const line = Number(item.dataset.line);
      if (line < first || line > last) item.setAttribute('data-outside', '');
    }
  }

  function markSources(trace, step) {
    for (const item of document.querySelectorAll('.source li.current, .source li.waiting')) {
      item.classList.remove('current', 'waiting');
      item.querySelector('.mark').remove();
    }
    if (step.event === 'exit') return;
    const files = Model.functionFiles(trace);
    step.frames.forEach((frame, i) => {
      const innermost = i === step.frames.length - 1;
      // A caller's file is the one its function was seen running in.
      const file = innermost ? step.file : files.get(frame.function);
      const item = lineElements.get(`${file}:${frame.line}`);
      if (!item) return;
      item.classList.add(innermost ? 'current' : 'waiting');
      const mark = item.querySelector('.mark') || item.insertBefore(element('span', { class: 'mark' }), item.firstChild);
      mark.textContent = say(innermost ? 'mark.next' : 'mark.waits');
    });
  }

  // Scroll each listing alone, never the page, to show its marked line.
  // Done once everything is in place, so the page is laid out only once.
  function scrollSources() {
    for (const item of document.querySelectorAll('.source li.current, .source li.waiting')) {
      const list = item.parentElement;
      if (item.offsetTop < list.scrollTop || item.offsetTop + item.offsetHeight > list.scrollTop + list.clientHeight) {
        list.scrollTop = Math.max(0, item.offsetTop - list.clientHeight / 3);
      }
    }
  }

  // -------------------------------------------------------------------
  // Memory: the frames, their variables, and the arrows
  // -------------------------------------------------------------------

  // onScreen: the rows the tests and the arrows find, by data-variable.
  // asking: a question about this step is open (Facts.relationText).
  function variableRow(trace, index, frame, variable, old, onScreen, asking) {
    const id = Model.key(frame, variable);
    const was = old ? old.get(id) : undefined;
    const changed = old !== null && old.has(id) && variable.value !== undefined && !Model.same(variable.value, was);
    const value = element('span', { class: 'value' }, ...addressed(Facts.shown(variable.value)));
    const relation = Facts.relationText(trace, index, frame, variable, asking);
    const row = element('tr', onScreen ? { 'data-variable': id } : {},
      element('th', { scope: 'row' }, variable.name),
      element('td', { class: 'type' }, variable.type),
      element('td', { class: 'where' }, ...addressed(variable.refers_to !== undefined
        ? say('where.refers', { address: variable.refers_to }) : (variable.address || ''))),
      element('td', { class: 'held' }, value, changed ? element('span', { class: 'badge' },
        ...addressed(was === undefined ? say('badge.set') : say('badge.changed', { value: Facts.shown(was) }))) : null),
      element('td', { class: 'refers' }, ...addressed(relation ? `${variable.refers_to !== undefined
        || Model.pointsTo(variable) !== undefined ? '\u2190 ' : ''}${relation}` : '')));
    if (changed) row.classList.add('changed');
    if (variable.value === undefined) row.classList.add('unset');
    return row;
  }

  // The function's name set apart wherever the message puts it.
  function caption(frame, innermost) {
    const marker = '\u0000';
    const [before, after] = say(innermost ? 'frame.running' : 'frame.waiting', { function: marker, line: frame.line })
      .split(marker);
    return element('caption', {}, before || null, element('span', { class: 'function' }, frame.function), after || null);
  }

  function frameBox(trace, index, frame, depth, old, onScreen, asking, only) {
    const step = trace.steps[index];
    const innermost = depth === step.frames.length - 1;
    const table = element('table', {},
      caption(frame, innermost),
      element('thead', {}, element('tr', {},
        ...['column.name', 'column.type', 'column.address', 'column.value'].map((id) => element('th', { scope: 'col' }, say(id))),
        element('th', { scope: 'col' }, element('span', { class: 'visually-hidden' }, say('column.names'))))));
    const body = element('tbody');
    for (const variable of frame.variables) {
      if (only && !only.has(Model.key(frame, variable))) continue;
      body.append(variableRow(trace, index, frame, variable, old, onScreen, asking));
    }
    table.append(body);
    return element('div', { class: innermost ? 'frame innermost' : 'frame', 'data-frame': frame.function }, table);
  }

  // `only`: the variables the view shows, where it leaves some out.
  function frames(trace, index, before, onScreen, asking = false, only = null) {
    const step = trace.steps[index];
    const old = before === undefined ? null : Model.valuesOf(trace.steps[before]);
    if (step.frames.length === 0) {
      return [element('p', { class: 'gone' }, say('frame.gone', { function: trace.steps[0].function }))];
    }
    return step.frames.map((frame, depth) => frameBox(trace, index, frame, depth, old, onScreen, asking, only));
  }

  const svgNamespace = 'http://www.w3.org/2000/svg';
  function svg(tag, attributes) {
    const node = document.createElementNS(svgNamespace, tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  // A pointer's arrow: from the address it holds, down to its row's foot,
  // round the left of the boxes in its lane, to the head on the row named.
  function pointerPath(value, row, to, box, laneX) {
    const v = value.getBoundingClientRect();
    const x1 = v.left - box.left - 3;
    const y1 = v.top + v.height / 2 - box.top;
    const foot = row.getBoundingClientRect().bottom - box.top - 2;
    const b = to.getBoundingClientRect();
    const x2 = b.left - box.left;
    const y2 = b.top + b.height / 2 - box.top;
    const r = 6;
    const way = y2 < foot ? -1 : 1;
    return `M ${x1} ${y1} V ${foot} H ${laneX + r} Q ${laneX} ${foot} ${laneX} ${foot + way * r} `
      + `V ${y2 - way * r} Q ${laneX} ${y2} ${laneX + r} ${y2} H ${x2 - 2}`;
  }

  // Each reference to a variable on screen, as a curve from the reference's
  // row round the left of the boxes to the head on the row it names; each
  // pointer, from its value.
  function arrows(trace, index) {
    const step = trace.steps[index];
    const area = $('#frames-area');
    const layer = $('#arrows');
    layer.replaceChildren();
    const box = area.getBoundingClientRect();
    layer.setAttribute('width', String(box.width));
    layer.setAttribute('height', String(box.height));
    const defs = svg('defs', {});
    const marker = svg('marker', { id: 'head', viewBox: '0 0 10 10', refX: '9', refY: '5',
      markerWidth: '8', markerHeight: '8', orient: 'auto-start-reverse' });
    marker.append(svg('path', { d: 'M 0 0 L 10 5 L 0 10 z', class: 'head' }));
    defs.append(marker);
    layer.append(defs);
    const gutter = parseFloat(getComputedStyle(area).paddingLeft);
    const drawn = [];
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        const pointee = Model.pointsTo(variable, step);
        if (variable.refers_to === undefined && pointee === undefined) continue;
        const target = Model.owner(step, pointee === undefined ? variable.refers_to : pointee);
        if (!target) continue;
        const row = document.querySelector(`[data-variable="${CSS.escape(Model.key(frame, variable))}"]`);
        const from = row && row.querySelector(pointee === undefined ? 'th' : '.value');
        const to = document.querySelector(`[data-variable="${CSS.escape(Model.key(target.frame, target.variable))}"] th`);
        if (from && to) drawn.push({ frame, variable, pointee, target, row, from, to });
      }
    }
    // Each arrow its own lane in the gutter, so two never overlap: 9 px
    // apart, closer where more arrows than that would fit.
    const apart = Math.min(9, (gutter - 10) / Math.max(1, drawn.length - 1));
    drawn.forEach(({ frame, variable, pointee, target, row, from, to }, lane) => {
      const a = from.getBoundingClientRect();
      const b = to.getBoundingClientRect();
      const x1 = a.left - box.left;
      const y1 = a.top + a.height / 2 - box.top;
      const x2 = b.left - box.left;
      const y2 = b.top + b.height / 2 - box.top;
      const bend = Math.max(6, Math.min((pointee === undefined ? x1 : x2) - 4, gutter - 4) - apart * lane);
      const text = Facts.relationText(trace, index, frame, variable);
      const path = svg('path', {
        d: pointee === undefined
          ? `M ${x1} ${y1} C ${x1 - bend} ${y1}, ${x2 - bend} ${y2}, ${x2 - 2} ${y2}`
          : pointerPath(from, row, to, box, x2 - bend),
        class: 'arrow',
        'marker-end': 'url(#head)',
        [pointee === undefined ? 'data-refers' : 'data-points']: Model.key(frame, variable),
        'data-to': Model.key(target.frame, target.variable),
        'aria-label': text,
      });
      const title = svg('title', {});
      title.textContent = text;
      path.append(title);
      layer.append(path);
    });
  }

  function step(trace, index, before, asking = false, only = null) {
    const current = trace.steps[index];
    markSources(trace, current);
    $('#frames').replaceChildren(...frames(trace, index, before, true, asking, only));
    $('[data-output]').textContent = current.stdout;
    scrollSources();
    arrows(trace, index);
  }

  return { element, addressed, sources, compiled, foldSources, step, frames, arrows };
})();

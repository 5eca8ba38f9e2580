// SPDX-License-Identifier: MIT
//
// Draws one step of the trace at a time: the sources with the line about to
// run, a box of variables for each call, references as arrows to what they
// name, and the output so far. Every text from the trace, source lines
// included, goes in as text, never as markup.
'use strict';

performance.mark('script-start');
(function walkthrough() {
  const trace = JSON.parse(document.getElementById('trace-data').textContent);
  const steps = trace.steps;
  const total = steps.length;
  const $ = (selector) => document.querySelector(selector);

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

  // -------------------------------------------------------------------
  // Facts about a step, shared by the screen, the sentence and the handout
  // -------------------------------------------------------------------

  const key = (frame, variable) => `${frame.function}.${variable.name}`;

  // Which variable of an earlier frame lives at an address.
  function owner(step, address) {
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        if (variable.address === address) return { frame, variable };
      }
    }
    return null;
  }

  const shown = (value) => (value === undefined ? 'not set yet' : String(value));

  function referenceText(step, frame, variable) {
    if (variable.refers_to === undefined) return `${variable.name} does not refer to anything yet`;
    const target = owner(step, variable.refers_to);
    if (target) return `${variable.name} refers to ${target.frame.function}'s ${target.variable.name}`;
    // Something of no frame of ours, such as std::cout, by its name.
    if (typeof variable.value === 'string') return `${variable.name} refers to ${variable.value}`;
    return `${variable.name} refers to the object at ${variable.refers_to}`;
  }

  // Values by "function.name", and by address for objects.
  function valuesOf(step) {
    const values = new Map();
    if (!step) return values;
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        values.set(key(frame, variable), variable.value);
      }
    }
    return values;
  }

  function quoteLines(text) {
    return text.split('\n').filter((line) => line !== '').map((line) => `"${line}"`).join(' and ');
  }

  // One sentence for what happened between the step before and this one:
  // what ran, then what it changed.
  function sentence(index) {
    const step = steps[index];
    const before = steps[index - 1];
    let lead;
    const details = [];
    if (step.event === 'exit') {
      lead = `main has returned, and the program ends with exit status ${trace.exit_status}`;
    } else if (index === 0) {
      const names = step.frames[0].variables.map((v) => v.name);
      lead = `The program starts in ${step.function}`;
      const listed = names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names.at(-1)}` : names.join('');
      details.push(`${listed} already have places in memory, but no declaration has`
        + ' run yet, so none holds a value');
    } else if (step.event === 'call') {
      const frame = step.frames[step.frames.length - 1];
      const caller = step.frames[step.frames.length - 2];
      lead = `${caller.function} calls ${frame.function} from line ${caller.line}`;
      const references = frame.variables.filter((v) => v.refers_to !== undefined)
        .map((v) => referenceText(step, frame, v));
      if (references.length) details.push(`nothing is copied, ${references.join(' and ')}`);
    } else if (step.event === 'return') {
      lead = `${before.function} returns to ${step.function}, which goes on at line ${step.line}`;
    } else {
      lead = `Line ${before.line} ran`;
    }
    if (before && step.event !== 'exit' && step.event !== 'call') {
      const old = valuesOf(before);
      const innermost = step.frames[step.frames.length - 1];
      for (const frame of step.frames) {
        for (const variable of frame.variables) {
          if (variable.refers_to !== undefined) continue;
          const was = old.get(key(frame, variable));
          if (variable.value === undefined || variable.value === was) continue;
          let text = was === undefined
            ? `${variable.name} is set to ${variable.value}`
            : `${frame.function}'s ${variable.name} changes from ${was} to ${variable.value}`;
          if (frame !== innermost) {
            const through = innermost.variables.find((v) => v.refers_to === variable.address);
            if (through) text += `, written through ${through.name}`;
          }
          details.push(text);
        }
      }
    }
    if (before && step.stdout !== before.stdout) {
      details.push(`the program wrote ${quoteLines(step.stdout.slice(before.stdout.length))} to standard output`);
    }
    return `${lead}${details.length ? `: ${details.join('; ')}` : ''}.`;
  }

  // -------------------------------------------------------------------
  // The sources
  // -------------------------------------------------------------------

  const lineElements = new Map(); // "file:line" -> element
  for (const [file, text] of Object.entries(trace.sources)) {
    const list = element('ol', { class: 'source', 'aria-label': file });
    text.replace(/\n$/, '').split('\n').forEach((code, i) => {
      const number = i + 1;
      const item = element('li', { 'data-line': String(number) },
        element('span', { class: 'number', 'aria-hidden': 'true' }, String(number)),
        element('span', { class: 'mark' }),
        element('code', {}, code));
      lineElements.set(`${file}:${number}`, item);
      list.append(item);
    });
    $('#sources').append(element('figure', { class: 'file' },
      element('figcaption', {}, file), list));
  }

  function markSources(step) {
    for (const item of document.querySelectorAll('.source li.current, .source li.waiting')) {
      item.classList.remove('current', 'waiting');
      item.querySelector('.mark').textContent = '';
    }
    if (step.event === 'exit') return;
    step.frames.forEach((frame, i) => {
      const innermost = i === step.frames.length - 1;
      // A caller's file is the one its function was seen running in.
      const file = innermost ? step.file : fileOf(frame.function);
      const item = lineElements.get(`${file}:${frame.line}`);
      if (!item) return;
      item.classList.add(innermost ? 'current' : 'waiting');
      item.querySelector('.mark').textContent = innermost ? '\u25B6 next' : '\u21A9 waits';
      // Scroll the listing alone, never the page.
      const list = item.parentElement;
      if (item.offsetTop < list.scrollTop || item.offsetTop + item.offsetHeight > list.scrollTop + list.clientHeight) {
        list.scrollTop = Math.max(0, item.offsetTop - list.clientHeight / 3);
      }
    });
  }

  const functionFiles = new Map();
  for (const step of steps) {
    if (step.event !== 'exit' && !functionFiles.has(step.function)) functionFiles.set(step.function, step.file);
  }
  const fileOf = (name) => functionFiles.get(name);

  // -------------------------------------------------------------------
  // Memory: the frames, their variables, and the arrows
  // -------------------------------------------------------------------

  // onScreen: the rows the tests and the arrows find, by data-variable.
  function variableRow(step, frame, variable, old, onScreen) {
    const id = key(frame, variable);
    const was = old ? old.get(id) : undefined;
    const changed = old !== null && variable.value !== undefined && variable.value !== was;
    const value = element('span', { class: 'value' }, shown(variable.value));
    const row = element('tr', onScreen ? { 'data-variable': id } : {},
      element('th', { scope: 'row' }, variable.name),
      element('td', { class: 'type' }, variable.type),
      element('td', { class: 'where' }, variable.refers_to !== undefined
        ? `refers to ${variable.refers_to}` : (variable.address || '')),
      element('td', {}, value,
        changed ? element('span', { class: 'badge' }, was === undefined ? 'set' : `changed, was ${was}`) : null));
    if (changed) row.classList.add('changed');
    if (variable.value === undefined) row.classList.add('unset');
    row.append(element('td', { class: 'refers' }, variable.refers_to !== undefined
      ? `\u2190 ${referenceText(step, frame, variable)}` : ''));
    return row;
  }

  function frameBox(step, frame, index, old, onScreen) {
    const innermost = index === step.frames.length - 1;
    const table = element('table', {},
      element('caption', {}, element('span', { class: 'function' }, frame.function),
        innermost ? ` \u2014 running line ${frame.line}` : ` \u2014 waiting at line ${frame.line}`),
      element('thead', {}, element('tr', {},
        element('th', { scope: 'col' }, 'name'), element('th', { scope: 'col' }, 'type'),
        element('th', { scope: 'col' }, 'address'), element('th', { scope: 'col' }, 'value'),
        element('th', { scope: 'col' }, element('span', { class: 'visually-hidden' }, 'reference')))));
    const body = element('tbody');
    for (const variable of frame.variables) body.append(variableRow(step, frame, variable, old, onScreen));
    table.append(body);
    return element('div', { class: innermost ? 'frame innermost' : 'frame', 'data-frame': frame.function }, table);
  }

  const svgNamespace = 'http://www.w3.org/2000/svg';
  function svg(tag, attributes) {
    const node = document.createElementNS(svgNamespace, tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  function drawArrows(step) {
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
    let lane = 0;
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        if (variable.refers_to === undefined) continue;
        const target = owner(step, variable.refers_to);
        if (!target) continue;
        const from = document.querySelector(`[data-variable="${CSS.escape(key(frame, variable))}"] th`);
        const to = document.querySelector(`[data-variable="${CSS.escape(key(target.frame, target.variable))}"] th`);
        if (!from || !to) continue;
        const a = from.getBoundingClientRect();
        const b = to.getBoundingClientRect();
        const x1 = a.left - box.left;
        const y1 = a.top + a.height / 2 - box.top;
        const x2 = b.left - box.left;
        const y2 = b.top + b.height / 2 - box.top;
        const bend = Math.max(8, x1 - 12 - 10 * lane);
        lane += 1;
        const text = referenceText(step, frame, variable);
        const path = svg('path', {
          d: `M ${x1} ${y1} C ${x1 - bend} ${y1}, ${x2 - bend} ${y2}, ${x2 - 2} ${y2}`,
          class: 'arrow',
          'marker-end': 'url(#head)',
          'data-refers': key(frame, variable),
          'data-to': key(target.frame, target.variable),
          'aria-label': text,
        });
        const title = svg('title', {});
        title.textContent = text;
        path.append(title);
        layer.append(path);
      }
    }
  }

  // -------------------------------------------------------------------
  // One step on screen
  // -------------------------------------------------------------------

  let current = 0;

  function stepFromAddress() {
    const match = /^#step=(\d+)$/.exec(window.location.hash);
    if (!match) return 0;
    return Math.min(Math.max(Number(match[1]), 1), total) - 1;
  }

  function draw(index) {
    current = index;
    const step = steps[index];
    const old = index > 0 ? valuesOf(steps[index - 1]) : null;
    const counter = `Step ${index + 1} of ${total}`;
    $('[data-step]').textContent = counter;
    $('[data-prev]').disabled = index === 0;
    $('[data-next]').disabled = index === total - 1;
    const said = sentence(index);
    $('#sentence').textContent = said;
    $('#announce').textContent = `${counter}. ${said}`;
    markSources(step);
    const frames = $('#frames');
    frames.replaceChildren();
    if (step.frames.length === 0) {
      frames.append(element('p', { class: 'gone' }, 'No call of ours is left: main has returned.'));
    }
    step.frames.forEach((frame, i) => frames.append(frameBox(step, frame, i, old, true)));
    $('[data-output]').textContent = step.stdout;
    drawArrows(step);
    const address = `#step=${index + 1}`;
    if (window.location.hash !== address) window.history.replaceState(null, '', address);
  }

  function go(index) {
    const next = Math.min(Math.max(index, 0), total - 1);
    if (next !== current) draw(next);
  }

  $('[data-prev]').addEventListener('click', () => go(current - 1));
  $('[data-next]').addEventListener('click', () => go(current + 1));
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = { ArrowLeft: current - 1, ArrowRight: current + 1, Home: 0, End: total - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    go(moves[event.key]);
  });
  window.addEventListener('hashchange', () => go(stepFromAddress()));
  window.addEventListener('resize', () => drawArrows(steps[current]));

  // -------------------------------------------------------------------
  // Where the trace came from
  // -------------------------------------------------------------------

  const origin = trace.origin || {};
  $('#origin').textContent = `Traced by GDB ${origin.gdb || '(version unknown)'} from a debug build `
    + `of the same sources (${origin.compiler || 'compiler unknown'}). The addresses are that run's: `
    + 'another machine, build or environment places the variables elsewhere. The program that ships is '
    + 'optimised, and keeps x and y in registers or folds them away altogether, so it has no such '
    + 'trace to show.';

  // -------------------------------------------------------------------
  // The real program, run here
  // -------------------------------------------------------------------

  $('[data-run]').addEventListener('click', async () => {
    const output = $('[data-run-output]');
    const status = $('[data-run-status]');
    status.textContent = 'running';
    try {
      const encoded = document.getElementById('module-data').textContent.trim();
      const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
      const wasi = globalThis.createWasi();
      const { instance } = await WebAssembly.instantiate(bytes, wasi.imports);
      const code = wasi.run(instance);
      output.textContent = wasi.stdout() + wasi.stderr();
      status.textContent = String(code);
    } catch (error) {
      output.textContent = '';
      status.textContent = `could not run: ${error.message}`;
    }
  });

  // -------------------------------------------------------------------
  // The handout: every step, for printing
  // -------------------------------------------------------------------

  function handout() {
    const section = $('#handout');
    section.append(element('h1', {}, 'exchange-demo, step by step'));
    steps.forEach((step, index) => {
      const old = index > 0 ? valuesOf(steps[index - 1]) : null;
      const page = element('article', { class: 'handout-step' },
        element('h2', {}, `Step ${index + 1} of ${total}`),
        element('p', {}, step.event === 'exit' ? sentence(index)
          : `${sentence(index)} Next to run: ${step.file}, line ${step.line}, in ${step.function}.`));
      const code = trace.sources[step.file] ? trace.sources[step.file].split('\n')[step.line - 1] : '';
      if (step.event !== 'exit' && code !== undefined) page.append(element('pre', { class: 'line' }, `${step.line}: ${code}`));
      step.frames.forEach((frame, i) => page.append(frameBox(step, frame, i, old, false)));
      page.append(element('p', {}, 'Standard output so far:'), element('pre', { class: 'output' }, step.stdout || '(nothing yet)'));
      section.append(page);
    });
  }

  draw(stepFromAddress());
  performance.mark('first-step-drawn');
  handout();
}());

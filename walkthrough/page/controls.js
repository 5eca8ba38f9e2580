// SPDX-License-Identifier: MIT
//
// The controls: which version and view, which step, the address that keeps
// them, the keys, Run, and when the handout is made. The first step is drawn
// before anything it does not need. What keeps the learner's place
// elsewhere (a course site) hears of each step as a 'placed' event, and
// reads and sets the place through Controls.
'use strict';

performance.mark('script-start');
const Controls = (function controls() {
  const $ = (selector) => document.querySelector(selector);
  // A version for each choice on the page, the program itself first; one
  // whose trace the page does not hold is taken away once the page is read.
  const VERSIONS = {};
  for (const button of document.querySelectorAll('[data-version]')) {
    VERSIONS[button.getAttribute('data-version')] = { data: button.getAttribute('data-trace'),
      label: button.textContent };
  }
  const REFERENCE = Object.keys(VERSIONS)[0];
  const { say } = Messages;
  // The version's label as its button shows it, in the language in use.
  const labelOf = (version) => document.querySelector(`[data-version="${version}"]`).textContent;
  const held = (version) => document.getElementById(VERSIONS[version].data) !== null;
  // Each view and its words in a handout's title.
  const VIEWS = { lesson: 'view.lesson-title', every: 'view.every-title' };
  const traces = {};
  const traceOf = (version) => {
    if (!traces[version]) traces[version] = JSON.parse(document.getElementById(VERSIONS[version].data).textContent);
    return traces[version];
  };

  // What is on screen; `at` counts the steps of the view, from 0.
  const state = { version: REFERENCE, view: 'lesson', at: 0 };
  // Whether the language is the learner's choice, kept in the address, or
  // the browser's.
  let languageKept = Messages.fromAddress;
  let shownSteps = [];
  let drawnVersion = null;
  let handoutMade = false;

  function fromAddress() {
    const parts = new URLSearchParams(window.location.hash.replace(/^#/, ''));
    const version = Object.hasOwn(VERSIONS, parts.get('version')) ? parts.get('version') : REFERENCE;
    const view = Object.hasOwn(VIEWS, parts.get('view')) ? parts.get('view') : 'lesson';
    const step = Number.parseInt(parts.get('step') || '1', 10);
    return { version, view, step: Number.isNaN(step) ? 1 : step };
  }

  // The place in the address's form; with the language where it is kept.
  function address(withLanguage = true) {
    const parts = [];
    if (state.version !== REFERENCE) parts.push(`version=${state.version}`);
    if (state.view !== 'lesson') parts.push(`view=${state.view}`);
    parts.push(`step=${state.at + 1}`);
    if (withLanguage && languageKept) parts.push(`lang=${Messages.language()}`);
    return `#${parts.join('&')}`;
  }

  function pressed(attribute, chosen) {
    for (const button of document.querySelectorAll(`[${attribute}]`)) {
      button.setAttribute('aria-pressed', String(button.getAttribute(attribute) === chosen));
    }
  }

  // The sentence and the memory, which keep back the answer to a question
  // asked at this step until it is checked.
  function drawMemory(trace, index, before) {
    const asking = state.view === 'lesson' && Questions.asking(state.version, trace, state.at);
    const said = Facts.sentence(trace, index, before, asking);
    $('#sentence').textContent = said;
    Draw.step(trace, index, before, asking);
    return said;
  }

  function draw() {
    const trace = traceOf(state.version);
    if (drawnVersion !== state.version) {
      Draw.sources(trace);
      drawnVersion = state.version;
    }
    const total = shownSteps.length;
    const index = shownSteps[state.at];
    const before = state.at > 0 ? shownSteps[state.at - 1] : undefined;
    const counter = say('step.counter', { number: state.at + 1, total });
    $('[data-step]').textContent = counter;
    $('[data-prev]').disabled = state.at === 0;
    $('[data-next]').disabled = state.at === total - 1;
    const said = drawMemory(trace, index, before);
    $('#announce').textContent = `${counter}. ${said}`;
    pressed('data-version', state.version);
    pressed('data-view', state.view);
    Machine.draw(trace, index, before, traceOf(REFERENCE), state.version);
    Questions.show(state.version, trace, state.view === 'lesson' ? state.at : null);
    const wanted = address();
    if (window.location.hash !== wanted) window.history.replaceState(null, '', wanted);
    document.dispatchEvent(new CustomEvent('placed', { detail: place() }));
  }

  // Where the learner is, in the address's words too; null before the
  // first step is drawn.
  const place = () => (shownSteps.length ? { version: state.version, view: state.view, at: state.at,
    steps: shownSteps.length, address: address(false).slice(1) } : null);

  // Version, view and step together, keeping to the steps there are. The
  // handout follows the version and view, not the step.
  function show(version, view, at) {
    const chosen = version !== state.version || view !== state.view;
    shownSteps = Facts.stepsOf(traceOf(version), view);
    state.version = version;
    state.view = view;
    state.at = Math.min(Math.max(at, 0), shownSteps.length - 1);
    draw();
    if (chosen && handoutMade) makeHandout();
  }

  // Another version or view, at the same point of the program.
  function choose(version, view) {
    if (!shownSteps.length || (version === state.version && view === state.view)) return;
    const point = Facts.pointOf(traceOf(state.version), shownSteps[state.at]);
    const there = traceOf(version);
    show(version, view, Facts.findPoint(there, Facts.stepsOf(there, view), point, state.at));
  }

  function go(at) {
    if (at >= 0 && at < shownSteps.length && at !== state.at) show(state.version, state.view, at);
  }

  function makeHandout() {
    handoutMade = true;
    const title = say('handout.title', { version: labelOf(state.version), view: say(VIEWS[state.view]) });
    Handout.build(traceOf(state.version), shownSteps, title, $('[data-machine]').open, traceOf(REFERENCE),
      state.version, state.view === 'lesson' ? Questions.of(traceOf(state.version)) : []);
  }

  function start() {
    const asked = fromAddress();
    if (!held(asked.version)) asked.version = REFERENCE;
    // The header is in the learner's language already; now the rest.
    if (Messages.language() !== 'en') Messages.localize(document);
    $('#walkthrough').hidden = false;
    show(asked.version, asked.view, asked.step - 1);
    performance.mark('first-step-drawn');
    // The handout and where the trace comes from once the step is painted
    // (the origin names a list, whose first format is slow to make), and
    // the handout again before printing in case the learner's choices
    // changed since.
    window.addEventListener('beforeprint', makeHandout);
    requestAnimationFrame(() => setTimeout(() => {
      showOrigin();
      if (!handoutMade) makeHandout();
    }, 0));
  }
  // The header is painted first, the step in the task after that paint:
  // laying out the step costs more than all the rest. That task goes ahead
  // of the rest of the page's reading where the browser can prioritise it.
  // If the header is on screen already, the step need not wait for the
  // later traces and the module to be read.
  const soon = (task) => (globalThis.scheduler && scheduler.postTask
    ? scheduler.postTask(task, { priority: 'user-blocking' }) : setTimeout(task, 0));
  const begin = () => (Painted.already() ? start() : requestAnimationFrame(() => soon(start)));
  // The other versions' traces come after these scripts.
  if (held(fromAddress().version)) begin();
  else document.addEventListener('DOMContentLoaded', begin);
  document.addEventListener('DOMContentLoaded', () => {
    for (const version of Object.keys(VERSIONS)) {
      if (!held(version)) document.querySelector(`[data-version="${version}"]`).remove();
    }
  });

  $('#questions').addEventListener('predicted', () => {
    drawMemory(traceOf(state.version), shownSteps[state.at], state.at > 0 ? shownSteps[state.at - 1] : undefined);
  });
  $('[data-prev]').addEventListener('click', () => go(state.at - 1));
  $('[data-next]').addEventListener('click', () => go(state.at + 1));
  for (const button of document.querySelectorAll('[data-version]')) {
    button.addEventListener('click', () => choose(button.getAttribute('data-version'), state.view));
  }
  for (const button of document.querySelectorAll('[data-view]')) {
    button.addEventListener('click', () => choose(state.version, button.getAttribute('data-view')));
  }
  // Another language: every word again, the place and the answers kept.
  function speak(language) {
    if (language === Messages.language() && languageKept) return;
    Messages.use(language);
    languageKept = true;
    Messages.localize(document);
    $('[data-shipped]').removeAttribute('data-for');
    if (!shownSteps.length) return;
    draw();
    showOrigin();
    if (handoutMade) makeHandout();
  }
  for (const button of document.querySelectorAll('[data-lang]')) {
    button.addEventListener('click', () => speak(button.getAttribute('data-lang')));
  }
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = { ArrowLeft: state.at - 1, ArrowRight: state.at + 1, Home: 0, End: shownSteps.length - 1 };
    if (!(event.key in moves)) return;
    // Arrow keys still scroll a focused listing sideways.
    if (event.target.closest && event.target.closest('[tabindex="0"]') && event.key.startsWith('Arrow')) return;
    // In a question's choices the arrow keys move between them.
    if (event.target.matches && event.target.matches('input[type="radio"]')) return;
    event.preventDefault();
    go(moves[event.key]);
  });
  window.addEventListener('hashchange', () => {
    const wanted = fromAddress();
    if (!held(wanted.version)) wanted.version = REFERENCE;
    show(wanted.version, wanted.view, wanted.step - 1);
  });
  window.addEventListener('resize', () => {
    if (shownSteps.length) Draw.arrows(traceOf(state.version), shownSteps[state.at]);
  });
  $('[data-machine]').addEventListener('toggle', () => {
    if (!shownSteps.length) return;
    draw();
    if (handoutMade) makeHandout();
  });

  function showOrigin() {
    const reference = traceOf(REFERENCE);
    const origin = reference.origin || {};
    // What the optimiser keeps in registers: main's own integers.
    const main = reference.steps.find((step) => step.frames.length)?.frames[0];
    const integers = (main ? main.variables : []).filter((v) => /^(std::)?u?int\d*(_t)?$/.test(v.type.trim()) && v.address).map((v) => v.name);
    const routine = (reference.shipped || [])[0]?.function || Facts.innermost(reference.steps[0]).function;
    $('#origin').textContent = say('about.origin', { gdb: origin.gdb || say('about.unknown-gdb'),
      compiler: origin.compiler || say('about.unknown-compiler'), variables: integers, routine,
      heading: say('ships.title') });
  }

  // The real program, run here: the module is stored compressed.
  $('[data-run]').addEventListener('click', async () => {
    const output = $('[data-run-output]');
    const status = $('[data-run-status]');
    status.removeAttribute('data-m');
    status.textContent = say('run.running');
    try {
      const encoded = document.getElementById('module-data').textContent.trim();
      const packed = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
      const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
      const bytes = await new Response(stream).arrayBuffer();
      const wasi = globalThis.createWasi();
      const { instance } = await WebAssembly.instantiate(bytes, wasi.imports);
      const code = wasi.run(instance);
      output.textContent = wasi.stdout() + wasi.stderr();
      status.textContent = String(code);
    } catch (error) {
      output.textContent = '';
      status.textContent = say('run.failed', { error: error.message });
    }
  });

  // Versions are the page's own choices, those it holds a trace for.
  const versions = () => Object.keys(VERSIONS).filter(held);
  return { place, show, speak, versions, views: () => Object.keys(VIEWS), traceOf };
}());

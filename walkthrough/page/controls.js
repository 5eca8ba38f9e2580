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
  // The versions as the build listed them, the program's own first: each
  // one's words, and where its trace and its program are in the page.
  const VERSIONS = Object.fromEntries(JSON.parse($('#versions-data').textContent)
    .map((version) => [version.name, version]));
  const REFERENCE = Object.keys(VERSIONS).find((name) => VERSIONS[name].program);
  const { say } = Messages;
  // A version's label in the language in use.
  const labelOf = (version) => {
    const { label } = VERSIONS[version];
    return Object.hasOwn(label, Messages.language()) ? label[Messages.language()] : label.en;
  };
  // Each view and its words in a handout's title.
  const VIEWS = { lesson: 'view.lesson-title', every: 'view.every-title' };

  // Bytes stored gzipped as base64, unpacked.
  const unpack = async (id) => {
    const packed = Uint8Array.from(atob(document.getElementById(id).textContent.trim()), (c) => c.charCodeAt(0));
    return new Uint8Array(await new Response(new Blob([packed]).stream()
      .pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
  };
  // The program's trace is JSON, read for the first step; the others are
  // unpacked once the page is read, before anything asks for them.
  const traces = {};
  const unpacked = {};
  const traceOf = (version) => {
    if (!traces[version]) {
      if (VERSIONS[version].packed) throw new Error(`${version}'s trace is not unpacked yet`);
      traces[version] = JSON.parse(document.getElementById(VERSIONS[version].trace).textContent);
    }
    return traces[version];
  };
  const loaded = new Promise((done) => (document.readyState === 'loading'
    ? document.addEventListener('DOMContentLoaded', done, { once: true }) : done()));
  function ready(version) {
    if (!VERSIONS[version].packed) return Promise.resolve(traceOf(version));
    unpacked[version] = unpacked[version] || loaded.then(() => unpack(VERSIONS[version].trace))
      .then((bytes) => { traces[version] = JSON.parse(new TextDecoder().decode(bytes)); return traces[version]; });
    return unpacked[version];
  }
  // Every version's trace, once all are unpacked.
  const allReady = () => Promise.all(Object.keys(VERSIONS).map(ready));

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
    $('[data-run]').textContent = say('run.button', { version: labelOf(state.version) });
    for (const summary of document.querySelectorAll('[data-summary]')) {
      summary.hidden = summary.getAttribute('data-summary') !== state.version;
    }
    Machine.draw(trace, index, before, traceOf(REFERENCE), [labelOf(state.version), labelOf(REFERENCE)]);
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
    // What Run printed was another version's.
    if (version !== state.version && $('[data-run-output]').textContent) {
      $('[data-run-output]').textContent = '';
      $('[data-run-status]').setAttribute('data-m', 'run.not-yet');
      Messages.localize($('[data-run-status]').parentElement);
    }
    shownSteps = Facts.stepsOf(traceOf(version), view);
    state.version = version;
    state.view = view;
    state.at = Math.min(Math.max(at, 0), shownSteps.length - 1);
    draw();
    if (chosen && handoutMade) makeHandout();
  }

  // Another version or view, at the same point of the program.
  async function choose(version, view) {
    if (!shownSteps.length || (version === state.version && view === state.view)) return;
    const point = Facts.pointOf(traceOf(state.version), shownSteps[state.at]);
    const there = await ready(version);
    show(version, view, Facts.findPoint(there, Facts.stepsOf(there, view), point, state.at));
  }

  function go(at) {
    if (at >= 0 && at < shownSteps.length && at !== state.at) show(state.version, state.view, at);
  }

  function makeHandout() {
    handoutMade = true;
    const title = say('handout.title', { version: labelOf(state.version), view: say(VIEWS[state.view]) });
    Handout.build(traceOf(state.version), shownSteps, title, $('[data-machine]').open, traceOf(REFERENCE),
      [labelOf(state.version), labelOf(REFERENCE)], state.view === 'lesson' ? Questions.of(traceOf(state.version)) : []);
  }

  function start() {
    const asked = fromAddress();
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
  // The other versions' traces come after these scripts, packed: a first
  // step in one of them waits for it.
  if (!VERSIONS[fromAddress().version].packed) begin();
  else ready(fromAddress().version).then(begin);
  loaded.then(() => setTimeout(allReady, 0));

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
  window.addEventListener('hashchange', async () => {
    const wanted = fromAddress();
    await ready(wanted.version);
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

  // A version's program from the program's: copies of its bytes and
  // bytes of its own (build_page.py's delta).
  function patched(base, delta) {
    const parts = [];
    let at = 0;
    const number = () => {
      let value = 0;
      for (let shift = 0; ; shift += 7) {
        const byte = delta[at];
        at += 1;
        value += (byte & 0x7f) * 2 ** shift;
        if (byte < 0x80) return value;
      }
    };
    while (at < delta.length) {
      const head = number();
      const length = Math.floor(head / 2);
      if (head % 2) {
        const from = number();
        parts.push(base.subarray(from, from + length));
      } else {
        parts.push(delta.subarray(at, at + length));
        at += length;
      }
    }
    const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((offset, part) => { bytes.set(part, offset); return offset + part.length; }, 0);
    return bytes;
  }
  const programOf = async (version) => {
    const base = await unpack(VERSIONS[REFERENCE].module);
    return version === REFERENCE ? base : patched(base, await unpack(VERSIONS[version].module));
  };

  // The version shown, run here: its own program, built from its sources.
  $('[data-run]').addEventListener('click', async () => {
    const output = $('[data-run-output]');
    const status = $('[data-run-status]');
    const version = state.version;
    status.removeAttribute('data-m');
    status.textContent = say('run.running');
    try {
      const bytes = await programOf(version);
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

  const versions = () => Object.keys(VERSIONS);
  return { place, show, speak, versions, views: () => Object.keys(VIEWS), traceOf, labelOf, allReady };
}());

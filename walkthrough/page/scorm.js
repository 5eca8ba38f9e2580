// SPDX-License-Identifier: MIT
//
// On a course site: the page as a SCORM 1.2 unit. It finds the site's API
// the standard way, an object of a frame above it or of its opener (never a
// connection), and tells it the learner's place, each prediction, the score
// and whether the lesson is done; launched again to resume, it puts the
// learner back. With no site it does nothing at all.
// What the site hands back is outside input: read as text, checked against
// the page's own format, versions and questions, and dropped whole when
// any of it does not fit. It never reaches the page as markup.
// All of this waits until the first step is drawn and every trace is read.
// What the site holds and has been sent is the state's (State.site); what
// is given back goes into the state, and the page follows it.

import { State, change, subscribe } from './state.js';
import { Messages } from './messages.js';
import { Versions } from './versions.js';
import * as Model from './model.js';
import * as Address from './address.js';
import { Questions } from './questions.js';
import { Misconceptions } from './misconceptions.js';

(function scorm() {
  // Sites nest the unit a few frames deep; the usual search stops at 7.
  const DEPTH = 7;
  // What SCORM 1.2 keeps of suspend_data.
  const KEPT = 4096;

  // The connection, not the learner's: the site's API once found and
  // started, and whether this session with it is over.
  let api = null;
  let over = false;
  change({ site: {
    started: 0,
    logged: 0, // interactions the site holds
    mastery: null,
    // In review the learner looks back at an attempt: the site's record of
    // it is left as it is.
    reviewing: false,
    // What the site held at launch, which a launch never lowers: a
    // finished lesson opened again is still finished, with its score.
    heldFinished: false,
    heldRaw: 0,
    ended: new Set(), // versions whose last step the learner reached
    // Each misconception the learner showed is an objective of the site's,
    // by its id: the objectives report lists them per learner.
    objectives: new Map(), // id -> its index at the site
    objectiveCount: 0, // objectives the site holds, ours or not
    // When the learner first saw each step, by version, view and step: a
    // prediction is timed from its question's step, a move from its own.
    // Heard from the first step on, before the site is even looked for.
    firstShown: new Map(),
  } });
  const shownKey = (version, view, at) => `${version} ${view} ${at}`;
  function seen() {
    const key = shownKey(State.version, State.view, State.at);
    const { firstShown } = State.site;
    if (!firstShown.has(key)) change({ site: { firstShown: new Map(firstShown).set(key, Date.now()) } });
  }

  function reach(start) {
    let frame = start;
    for (let depth = 0; frame && depth < DEPTH; depth += 1) {
      try {
        if (frame.API && typeof frame.API.LMSInitialize === 'function') return frame.API;
      } catch (error) {
        // Another site's frame, not ours to read: look on.
      }
      if (frame.parent === frame) break;
      frame = frame.parent;
    }
    return null;
  }
  const find = () => (window.parent !== window && reach(window.parent)) || (window.opener && reach(window.opener));

  // One call to the site: a throw or an answer that is no value counts as
  // no answer, and the lesson goes on.
  function call(name, ...args) {
    if (!api || over) return null;
    try {
      const answer = api[name](...args);
      return ['string', 'number', 'boolean'].includes(typeof answer) ? String(answer) : null;
    } catch (error) {
      return null;
    }
  }
  // Whether the last call failed, asked once and not again.
  const failed = () => !['0', '', null].includes(call('LMSGetLastError'));
  function get(element) {
    const value = call('LMSGetValue', element);
    return value === null || failed() ? '' : value;
  }
  function set(element, value) {
    if (State.site.reviewing) return;
    if (call('LMSSetValue', element, String(value)) !== 'true') failed();
  }
  const commit = () => (State.site.reviewing ? null : call('LMSCommit', ''));

  const questionsOf = (version) => Questions.of(Versions.traceOf(version));
  // A choice's short id is its letter, as the page shows it.
  const letterOf = (question, choice) => Questions.letter(question.choices.indexOf(choice));

  // Right answers as a whole percentage of every question of every
  // version: one not answered is not right.
  function score() {
    let right = 0;
    let all = 0;
    for (const version of Versions.names) {
      const given = Questions.answered(version);
      const questions = questionsOf(version);
      all += questions.length;
      right += questions.filter((question) => given.has(question.id)
        && question.choices[given.get(question.id)] === question.right).length;
    }
    return all ? Math.round((100 * right) / all) : 0;
  }

  function status(raw) {
    const { heldFinished, ended, mastery } = State.site;
    if (!heldFinished && !Versions.names.every((version) => ended.has(version))) return 'incomplete';
    if (mastery === null) return 'completed';
    return raw >= mastery ? 'passed' : 'failed';
  }

  // The answers checked and the versions ended, small enough to keep.
  function kept() {
    const answers = {};
    for (const version of Versions.names) {
      const questions = questionsOf(version);
      const given = {};
      for (const [id, at] of Questions.answered(version)) {
        if (questions.some((question) => question.id === id)) given[id] = Questions.letter(at);
      }
      if (Object.keys(given).length) answers[version] = given;
    }
    // The steps of the view the learner runs performed to the end (m),
    // and those the learner asked to be shown (s), apart.
    const moves = { m: {}, s: {} };
    for (const [version, steps] of State.performed) {
      if (!Versions.names.includes(version)) continue;
      for (const [at, progress] of steps) {
        if (!progress.finished) continue;
        const kind = progress.shown ? 's' : 'm';
        (moves[kind][version] = moves[kind][version] || []).push(at);
      }
    }
    const kinds = Object.fromEntries(Object.entries(moves).filter(([, given]) => Object.keys(given).length));
    return JSON.stringify({ v: 1, a: answers, e: [...State.site.ended], ...kinds });
  }

  function record() {
    const raw = Math.max(score(), State.site.heldRaw);
    const now = status(raw);
    set('cmi.core.score.min', 0);
    set('cmi.core.score.max', 100);
    set('cmi.core.score.raw', raw);
    set('cmi.core.lesson_status', now);
    set('cmi.core.exit', now === 'incomplete' ? 'suspend' : '');
    set('cmi.suspend_data', kept());
  }

  const plain = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

  // What kept() wrote, or null when the text is anything else.
  function readKept(text) {
    if (text.length > KEPT) return null;
    let saved;
    try {
      saved = JSON.parse(text);
    } catch (error) {
      return null;
    }
    if (!plain(saved) || !['a,e,v', 'a,e,m,v', 'a,e,s,v', 'a,e,m,s,v'].includes(Object.keys(saved).sort().join())
      || saved.v !== 1 || !plain(saved.a) || !Array.isArray(saved.e)
      || [saved.m, saved.s].some((given) => given !== undefined && !plain(given))) return null;
    const versions = Versions.names;
    const answers = [];
    for (const [version, given] of Object.entries(saved.a)) {
      if (!versions.includes(version) || !plain(given)) return null;
      for (const [id, letter] of Object.entries(given)) {
        const question = questionsOf(version).find((q) => q.id === id);
        if (!question) return null;
        const at = question.choices.findIndex((choice, n) => Questions.letter(n) === letter);
        if (at < 0) return null;
        answers.push([version, id, at]);
      }
    }
    if (!saved.e.every((version) => versions.includes(version))) return null;
    const performed = [];
    const seen = new Set();
    for (const [kind, shown] of [['m', false], ['s', true]]) {
      for (const [version, steps] of Object.entries(saved[kind] || {})) {
        if (!versions.includes(version) || !Array.isArray(steps)) return null;
        const tasks = Model.tasksOf(Versions.traceOf(version));
        if (!steps.every((at) => Number.isInteger(at) && at >= 0 && at < tasks.length && tasks[at])) return null;
        for (const at of steps) {
          // A step is performed or shown, never both.
          if (seen.has(`${version} ${at}`)) return null;
          seen.add(`${version} ${at}`);
          performed.push([version, at, shown]);
        }
      }
    }
    return { answers, ended: saved.e, performed };
  }

  // A place in the address's form, or null when it is not one of the page's.
  function readPlace(text) {
    const place = Address.parse(text, Versions.program);
    if (!place || !Versions.names.includes(place.version)) return null;
    const { version, view } = place;
    const at = place.step - 1;
    return at < Model.stepsOf(Versions.traceOf(version), view).length ? { version, view, at } : null;
  }

  // The answers and ended versions the site keeps, shown however the page
  // was launched; the place as well when the launch resumes it.
  function restore(resuming) {
    const saved = readKept(get('cmi.suspend_data'));
    const place = resuming && readPlace(get('cmi.core.lesson_location'));
    if (!saved || (resuming && !place)) return;
    for (const [version, id, at] of saved.answers) change({ answers: { version, id, choice: at, checked: true } });
    change({ site: { ended: new Set([...State.site.ended, ...saved.ended]) } });
    // A step performed comes back done with its right move; one the
    // learner asked to be shown, as shown.
    for (const [version, at, shown] of saved.performed) {
      change({ performed: { version, at, finished: true, shown, last: null } });
    }
    if (place) change(place);
  }

  // The place kept with the site leaves out the language: a resume reads
  // only the place.
  function placed() {
    set('cmi.core.lesson_location', Address.placeOf(State, Versions.program));
    const steps = Model.stepsOf(Versions.traceOf(State.version), State.view).length;
    if (State.at === steps - 1 && !State.site.ended.has(State.version)) {
      change({ site: { ended: new Set([...State.site.ended, State.version]) } });
      record();
      commit();
    }
  }

  // The misconception as an objective, once, and its index.
  function objective(id) {
    const { objectives, objectiveCount } = State.site;
    if (!objectives.has(id)) {
      const n = objectiveCount;
      change({ site: { objectiveCount: n + 1, objectives: new Map(objectives).set(id, n) } });
      set(`cmi.objectives.${n}.id`, id);
      set(`cmi.objectives.${n}.status`, 'failed');
    }
    return State.site.objectives.get(id);
  }

  // The next interaction's element, counted as the site holds it.
  function interaction() {
    const n = State.site.logged;
    change({ site: { logged: n + 1 } });
    return `cmi.interactions.${n}`;
  }

  function predicted({ version, question, choice }) {
    const at = interaction();
    set(`${at}.id`, `${version}.${question.id}`.replace(/[^A-Za-z0-9_.-]/g, '_'));
    set(`${at}.type`, 'choice');
    timed(at, shownKey(version, 'lesson', question.at));
    const mistake = Questions.mistakeOf(question, choice);
    if (mistake) {
      objective(mistake);
      set(`${at}.objectives.0.id`, mistake);
    }
    set(`${at}.student_response`, letterOf(question, choice));
    set(`${at}.correct_responses.0.pattern`, letterOf(question, question.right));
    set(`${at}.result`, choice === question.right ? 'correct' : 'wrong');
    record();
    commit();
  }

  // Each move in the view the learner runs: its step and line, the move,
  // right or wrong, and the misconception it showed; a move the learner
  // asked to be shown has no response and is neutral. Moves are not
  // scored: a learner may try again and ask to be shown.
  function performed({ version, at, kind, line, response, right, correct, misconception }) {
    const n = interaction();
    set(`${n}.id`, `${version}.step${at + 1}.line${line}.${kind}`.replace(/[^A-Za-z0-9_.-]/g, '_'));
    set(`${n}.type`, 'fill-in');
    timed(n, shownKey(version, 'simulate', at));
    if (misconception) {
      objective(misconception);
      set(`${n}.objectives.0.id`, misconception);
    }
    if (response !== null) set(`${n}.student_response`, response.slice(0, 255));
    set(`${n}.correct_responses.0.pattern`, right.slice(0, 255));
    set(`${n}.result`, correct === null ? 'neutral' : (correct ? 'correct' : 'wrong'));
    record();
    commit();
  }

  // SCORM 1.2's HHHH:MM:SS.SS; a clock set back in between is no time.
  function timespan(milliseconds) {
    const hundredths = Math.min(Math.max(0, Math.floor(milliseconds / 10)), 9999 * 360000 + 359999);
    const pad = (value, width) => String(value).padStart(width, '0');
    return `${pad(Math.floor(hundredths / 360000), 4)}:${pad(Math.floor(hundredths / 6000) % 60, 2)}:`
      + `${pad(Math.floor(hundredths / 100) % 60, 2)}.${pad(hundredths % 100, 2)}`;
  }

  // SCORM 1.2's HH:MM:SS, on the learner's clock.
  function clock(milliseconds) {
    const at = new Date(milliseconds);
    return [at.getHours(), at.getMinutes(), at.getSeconds()].map((part) => String(part).padStart(2, '0')).join(':');
  }

  // An interaction's time, when the learner answered, and its latency, how
  // long after its step was first shown: for a class's report.
  function timed(at, key) {
    const now = Date.now();
    const { firstShown } = State.site;
    set(`${at}.time`, clock(now));
    set(`${at}.latency`, timespan(now - (firstShown.has(key) ? firstShown.get(key) : now)));
  }

  function leave(event) {
    set('cmi.core.session_time', timespan(Date.now() - State.site.started));
    record();
    commit();
    // Kept for going back, the page may come back to this session.
    if (!event.persisted) {
      call('LMSFinish', '');
      over = true;
    }
  }

  function begin() {
    api = find() || null;
    if (!api) return;
    if (call('LMSInitialize', '') !== 'true') {
      failed();
      api = null;
      return;
    }
    const started = Date.now();
    const least = get('cmi.student_data.mastery_score');
    const count = get('cmi.interactions._count');
    const logged = /^\d{1,4}$/.test(count) ? Number(count) : 0;
    // The misconceptions an earlier launch filed keep their objectives.
    const held = get('cmi.objectives._count');
    const objectiveCount = /^\d{1,3}$/.test(held) ? Number(held) : 0;
    const objectives = new Map();
    for (let n = 0; n < objectiveCount; n += 1) {
      const id = get(`cmi.objectives.${n}.id`);
      if (Misconceptions.ids.includes(id) && !objectives.has(id)) objectives.set(id, n);
    }
    const reviewing = get('cmi.core.lesson_mode') === 'review';
    const heldFinished = ['completed', 'passed', 'failed'].includes(get('cmi.core.lesson_status'));
    const raw = get('cmi.core.score.raw');
    change({ site: {
      started,
      mastery: /^\d{1,3}(\.\d+)?$/.test(least) && Number(least) <= 100 ? Number(least) : null,
      logged, objectiveCount, objectives, reviewing, heldFinished,
      heldRaw: /^\d{1,3}(\.\d+)?$/.test(raw) && Number(raw) <= 100 ? Number(raw) : 0,
    } });
    // The learner's language as the site knows it, unless the address
    // names one.
    const preferred = Messages.fromAddress ? null : Messages.match(get('cmi.student_preference.language'));
    if (preferred && preferred !== State.language) Messages.use(preferred, { languageKept: true });
    restore(get('cmi.core.entry') === 'resume');
    record();
    placed();
    subscribe(['version', 'view', 'at', 'language'], placed);
    document.addEventListener('predicted', (event) => predicted(event.detail));
    document.addEventListener('performed', (event) => performed(event.detail));
    window.addEventListener('pagehide', leave);
  }

  // Each step heard as it is drawn, the first one too if it came before.
  subscribe(['version', 'view', 'at', 'language'], seen);
  if (State.version !== null) seen();

  const loaded = new Promise((done) => (document.readyState === 'loading'
    ? document.addEventListener('DOMContentLoaded', done, { once: true }) : done()));
  const drawn = new Promise((done) => {
    if (State.version !== null) done();
    else {
      const heard = subscribe(['version'], () => {
        heard();
        done();
      });
    }
  });
  // Every version's questions are scored: their traces are unpacked first.
  // Marked once the site is looked for, for whatever waits on it.
  Promise.all([loaded, drawn, Versions.allReady()]).then(() => setTimeout(() => {
    begin();
    performance.mark('site-looked-for');
  }, 0));
}());

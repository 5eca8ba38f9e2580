// SPDX-License-Identifier: MIT
//
// The page's state, kept in one place and changed in one: what the learner
// sees (the version, view and step, the language, the listing unfolded, the
// machine panel open), what they did (the answers given, the moves
// performed or shown) and what a course site holds of it. Every view reads
// State and keeps no copy; change() alone writes it, and tells each view
// that subscribed to a field the patch names, so that what is drawn always
// follows what is.

const state = {
  version: null, // a version's name, as the build listed it; null before the first step
  view: 'lesson', // 'lesson', 'every' or 'simulate'
  at: 0, // the step of the view, from 0
  language: 'en',
  // Whether the language is the learner's choice, kept in the address, or
  // the browser's.
  languageKept: false,
  unfolded: false, // whether the lesson's listing shows the lines it skips
  machineOpen: false, // whether the machine panel is open
  painted: false, // whether the first step is on screen
  // version -> Map(question id -> { choice, checked }), a choice kept as
  // its place in its question's list, the same in every language.
  answers: new Map(),
  // version -> Map(step -> { done, finished, shown, last, ... }): the
  // moves performed in the view the learner runs.
  performed: new Map(),
  // What a course site holds of the learner and has been sent, and when
  // each step was first shown, for its timings: see scorm.js.
  site: Object.freeze({}),
};

// Read by everyone; assigned to, it throws.
export const State = Object.freeze(Object.defineProperties({}, Object.fromEntries(Object.keys(state)
  .map((field) => [field, { get: () => state[field], enumerable: true }]))));

const NO_MOVE = Object.freeze({ done: Object.freeze([]), finished: false, shown: false, last: null });
// A field's own way to take a patch's value: an answer or a move is one
// entry of its map, a site's record is merged into what it holds.
const takes = {
  answers({ version, id, choice, checked }) {
    if (!state.answers.has(version)) state.answers.set(version, new Map());
    state.answers.get(version).set(id, Object.freeze({ choice, checked }));
  },
  performed({ version, at, ...move }) {
    if (!state.performed.has(version)) state.performed.set(version, new Map());
    const steps = state.performed.get(version);
    steps.set(at, Object.freeze({ ...(steps.get(at) || NO_MOVE), ...move }));
  },
  site(held) {
    state.site = Object.freeze({ ...state.site, ...held });
  },
};

const subscribers = [];

// The one writer. `patch`: a field's new value, or for answers
// ({ version, id, choice, checked }), performed ({ version, at, ...what
// changed of the move }) and site (what changed of it) what it updates.
// Each subscriber to a field the patch names hears of it once, in the
// order they subscribed, changed or not: a place asked for again is drawn
// again.
export function change(patch) {
  for (const [field, value] of Object.entries(patch)) {
    if (!Object.hasOwn(state, field)) throw new Error(`the page's state has no ${field}`);
    if (Object.hasOwn(takes, field)) takes[field](value);
    else state[field] = value;
  }
  const named = Object.keys(patch);
  for (const subscriber of [...subscribers]) {
    if (subscriber.fields.some((field) => named.includes(field))) subscriber.heard(patch);
  }
}

// `heard(patch)` after each change that names one of `fields`; returns
// what ends it.
export function subscribe(fields, heard) {
  const subscriber = { fields, heard };
  subscribers.push(subscriber);
  return () => {
    if (subscribers.includes(subscriber)) subscribers.splice(subscribers.indexOf(subscriber), 1);
  };
}

// A version's answers and a step's move as read: none yet is an empty one.
export const answersOf = (version) => state.answers.get(version) || new Map();
export const moveOf = (version, at) => (state.performed.get(version) || new Map()).get(at) || NO_MOVE;

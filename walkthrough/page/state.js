// SPDX-License-Identifier: MIT
//
// The page's state, kept in one place: the version, view and step shown,
// the language, and the answers given. The controls change it and draw the
// step from it; every other part reads it here and keeps no copy.

export const State = {
  version: null, // a version's name, as the build listed it
  view: 'lesson', // 'lesson', 'every' or 'simulate'
  at: 0, // the step of the view, from 0
  language: 'en',
  unfolded: false, // whether the lesson's listing shows the lines it skips
  // version -> Map(question id -> { choice, checked }), a choice kept as
  // its place in its question's list, the same in every language.
  answers: new Map(),
  // version -> Map(step -> { done, finished, shown, last }): the moves
  // performed in the view the learner runs.
  performed: new Map(),
};

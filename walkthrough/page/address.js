// SPDX-License-Identifier: MIT
//
// The learner's place as an address, `#version=…&view=…&step=…&lang=…`:
// read and written here alone, for navigation, the language and the
// course site alike. The program's version, the lesson and step 1 are left
// out where they are the place.

// The views, the lesson first.
export const VIEWS = ['lesson', 'every', 'simulate'];

const fields = (text) => new URLSearchParams(String(text).replace(/^#/, ''));

// The language the address asks for, or null.
export const languageAsked = () => fields(window.location.hash).get('lang');

// The place the page's address asks for, with what it lacks or has wrong
// made the program's version, the lesson or step 1. `has`: whether a
// version is the page's.
export function asked(has, program) {
  const parts = fields(window.location.hash);
  const version = has(parts.get('version')) ? parts.get('version') : program;
  const view = VIEWS.includes(parts.get('view')) ? parts.get('view') : VIEWS[0];
  const step = Number.parseInt(parts.get('step') || '1', 10);
  return { version, view, step: Number.isNaN(step) ? 1 : step };
}

// A place a course site kept, in exactly the form placeOf writes, or null:
// what a site hands back is outside input. The step counts from 1.
const KEPT = /^(?:version=([a-z0-9_-]{1,64})&)?(?:view=([a-z]{1,16})&)?step=([1-9][0-9]{0,5})$/;
export function parse(text, program) {
  const match = KEPT.exec(text);
  if (!match) return null;
  const [, version = program, view = VIEWS[0], step] = match;
  return VIEWS.includes(view) ? { version, view, step: Number(step) } : null;
}

// A place in the address's form, without its #; with the language where
// given.
export function placeOf({ version, view, at }, program, language = null) {
  const parts = [];
  if (version !== program) parts.push(`version=${version}`);
  if (view !== VIEWS[0]) parts.push(`view=${view}`);
  parts.push(`step=${at + 1}`);
  if (language) parts.push(`lang=${language}`);
  return parts.join('&');
}

// The address the page last wrote or heard. One the learner changed since
// (typed, or went back to) is theirs until its hashchange is heard: a step
// drawn in between leaves it alone.
let known = null;
export function write(place) {
  const wanted = `#${place}`;
  if (known !== null && window.location.hash !== known) return;
  if (window.location.hash !== wanted) window.history.replaceState(null, '', wanted);
  known = wanted;
}
// The learner's change of address, heard: the page follows it.
export function heard() {
  known = window.location.hash;
}

// SPDX-License-Identifier: MIT
//
// The mistaken models of a call, an assignment and a return that a wrong
// answer can show, and how to tell which one it fits. Each is recognised
// from what the learner chose and what the trace shows (how a parameter
// stands for the caller's variable, what a line changed and what it read),
// never from a version's name, so a teacher's version is judged by its own
// run. Their names and explanations are the catalogues'.
'use strict';

const Misconceptions = (() => {
  const { say } = Messages;
  // Each id (what a course site is told) and where it is described.
  const CATALOGUE = [
    { id: 'copy-is-alias', described: 'George (2000); Sorva (2012), Table A.1, calls' },
    { id: 'reference-is-copy', described: 'Ma et al. (2011), models of reference assignment; Sorva (2012), Table A.1' },
    { id: 'pointer-is-pointee', described: 'Caceffo et al. (2016); Sorva (2012), Table A.1, references and pointers' },
    { id: 'assignment-links', described: 'Ma et al. (2011); Dehnadi and Bornat (2006): assignment as an equation' },
    { id: 'stale-value', described: 'Dehnadi and Bornat (2006): a sequence of assignments taking place all at once' },
    { id: 'copy-back', described: 'George (2000); Sorva (2012), Table A.1, calls, no. 53' },
    { id: 'assignment-reversed', described: 'Dehnadi and Bornat (2006): assignment from left to right' },
  ];
  const ids = CATALOGUE.map((entry) => entry.id);

  // The words that explain a misconception: the parameter it is about,
  // the caller's variable it stands for, and the address the trace shows.
  const about = (p) => ({
    parameter: p.parameter.name,
    owner: Facts.whose(p.caller, p.theirs.name),
    address: p.how === 'copy' ? p.parameter.address : p.theirs.address,
  });

  // The learner holds the caller's variable unchanged where the trace
  // shows it written through the parameter p.
  function keptThough(p) {
    if (p.how === 'refers') return { id: 'reference-is-copy', words: about(p) };
    if (p.how === 'points') return { id: 'pointer-is-pointee', words: about(p) };
    return null;
  }

  // The learner has the caller's variable changed where only p's own box
  // changed: a copy, while the routine runs or once it has returned, or a
  // pointer given another address.
  function changedThough(p, returned) {
    if (p.how === 'points') return { id: 'pointer-is-pointee', words: about(p) };
    if (p.how !== 'copy') return null;
    return { id: returned ? 'copy-back' : 'copy-is-alias', words: about(p) };
  }

  // The learner has a line change the variable it only read.
  const readThough = (p) => ({ id: 'assignment-reversed', words: about(p) });

  // Why the answer fits it, in the page's language.
  function explain(found) {
    return say('misconception.named', { name: say(`misconception.${found.id}.name`),
      explanation: say(`misconception.${found.id}.explain`, found.words) });
  }

  return { CATALOGUE, ids, keptThough, changedThough, readThough, explain };
})();

// SPDX-License-Identifier: MIT
//
// The model's facts in words, shared by the screen, the sentence, the
// machine panel and the handout: a value, a variable by its owner, how a
// parameter stands, what a line changed, and why a wrong move fits its
// misconception. Nothing here touches the page, and nothing here works out
// what a line does: the model does.

import { Messages } from './messages.js';
import * as Model from './model.js';

export const Facts = (() => {
  const { say } = Messages;
  const { key, innermost, pointsTo, owner, codeAt, copies } = Model;
  // A value in words: the tracer's words for what is no number ("empty",
  // "holds 5" for a std::optional) are the catalogue's.
  function shown(value) {
    if (value === undefined) return say('value.unset');
    // A pair or a tuple as C++ writes one.
    if (value !== null && typeof value === 'object') return `{${Object.values(value).map(shown).join(', ')}}`;
    if (value === 'empty') return say('value.empty');
    // A class the tracer does not read, such as a lambda.
    if (value === '{...}') return say('value.object');
    const held = /^holds (.+)$/.exec(String(value));
    return held ? say('value.holds', { value: held[1] }) : String(value);
  }
  // A variable by its function's name, "main's x"; by its "function.name".
  const whose = (functionName, name) => say('variable.of', { function: functionName, name });
  const ownerOf = (id) => whose(Model.split(id).function, Model.split(id).name);

  // How a parameter of a call stands for its caller's variable, as a
  // question or a move puts it.
  function relation(p) {
    const words = { name: p.parameter.name, owner: whose(p.caller, p.theirs.name) };
    if (p.how === 'refers') return say('relation.refers', words);
    if (p.how === 'points') return say('question.relation.points', words);
    return say('relation.copy', words);
  }

  // What a parameter is, in words: whose variable it names, whose address
  // it holds, or whose value it copies. While a question about this step is
  // open, `asking` keeps back what a copy means for the caller: that is the
  // learner's to predict.
  function relationText(trace, index, frame, variable, asking = false) {
    const step = trace.steps[index];
    const pointee = pointsTo(variable, step);
    const { name } = variable;
    if (pointee !== undefined) {
      const target = owner(step, pointee);
      if (!target) return say('relation.holds-address', { name, address: pointee });
      // A reference to the pointer the call made: what it is, then what it stands for.
      const message = variable.refers_to !== undefined ? 'relation.refers-pointer' : 'relation.points';
      return say(message, { name, owner: whose(target.frame.function, target.variable.name), address: variable.refers_to });
    }
    if (variable.refers_to !== undefined) {
      const target = owner(step, variable.refers_to);
      if (target) return say('relation.refers', { name, owner: whose(target.frame.function, target.variable.name) });
      // Something of no frame of ours, such as std::cout, by its name.
      if (typeof variable.value === 'string') return say('relation.refers-named', { name, object: variable.value });
      return say('relation.refers-at', { name, address: variable.refers_to });
    }
    const copy = copies(trace, index).get(key(frame, variable));
    if (!copy) return '';
    const theirs = whose(copy.frame, copy.name);
    if (asking) return say('relation.copy', { name, owner: theirs });
    return say('relation.copy-leaves', { name, owner: theirs, value: shown(Model.valueOf(step, copy.frame, copy.name)) });
  }

  const quoteLines = (text) => text.split('\n').filter((line) => line !== '').map((line) => say('quoted', { text: line }));
  const listed = (names) => Messages.list(names);

  // What the lines between two steps did, as clauses; to those in `only`
  // where it is given.
  function changes(trace, before, index, asking, only) {
    const step = trace.steps[index];
    const done = Model.effectsBetween(trace, before, index);
    const clauses = [];
    // A value as its box shows it: a pair's as C++ writes it, never as a
    // list of words; the tracer's words for what is no number, the
    // language's.
    const asShown = (value) => (value === undefined || value === null ? value : shown(value));
    for (const change of done.changes) {
      if (only && !only.has(change.variable)) continue;
      const words = { name: change.name, owner: whose(change.frame, change.name), from: asShown(change.from),
        to: asShown(change.to), value: asShown(change.to) };
      if (change.again) {
        clauses.push(say('change.again', words));
        continue;
      }
      let message = change.from === undefined ? 'change.set' : 'change.changes';
      if (change.via && change.via.how === 'refers') {
        message = 'change.through-reference';
        words.reference = change.via.name;
      } else if (change.via) {
        message = 'change.through-pointer';
        Object.assign(words, { pointer: change.via.name, line: trace.steps[before].line });
      }
      // What a copy leaves its original at is the learner's to predict.
      if (change.copy && !asking && !change.via) {
        message = `${message}-stays`;
        Object.assign(words, { original: whose(change.copy.frame, change.copy.name),
          kept: shown(Model.valueOf(step, change.copy.frame, change.copy.name)) });
      }
      clauses.push(say(message, words));
    }
    // A reference bound here names a box from now on.
    for (const bound of done.binds) {
      if (only && !only.has(`${bound.callee}.${bound.parameter.name}`)) continue;
      clauses.push(say('change.binds', { name: bound.parameter.name, owner: whose(bound.caller, bound.theirs.name) }));
    }
    return clauses;
  }

  // One sentence for what happened between the step shown before and this
  // one: what ran, then what it changed. `only`: the variables the view
  // shows (the lesson's), whose changes alone are said; the calls it left
  // out are not named, since what they did to those is said.
  function sentence(trace, index, before, asking = false, only = null) {
    const step = trace.steps[index];
    const previous = before === undefined ? undefined : trace.steps[before];
    let lead;
    const details = [];
    const skipped = previous !== undefined && index - before > 1;
    if (step.event === 'exit') {
      lead = say('lead.exit', { function: trace.steps[0].function, status: trace.exit_status });
    } else if (previous === undefined) {
      lead = say('lead.start', { function: step.function });
      details.push(say('start.unset', { count: step.frames[0].variables
        .filter((v) => !only || only.has(key(step.frames[0], v))).length }));
    } else if (step.event === 'call' && !skipped) {
      const frame = innermost(step);
      const caller = step.frames[step.frames.length - 2];
      lead = say('lead.call', { caller: caller.function, callee: frame.function, line: caller.line });
      // A copy's consequence belongs to the box; here, only what was copied.
      const related = frame.variables.map((v) => [v, relationText(trace, index, frame, v, true)])
        .filter(([, text]) => text);
      const relations = related.map(([, text]) => text);
      // Of every parameter, those with no caller's variable to name too: a
      // value copied from a reference's is still a copy.
      const kinds = new Set(frame.variables.filter((v) => v.value !== undefined || v.refers_to !== undefined)
        .map((v) => (pointsTo(v, step) === undefined ? (v.refers_to !== undefined ? 'refers' : 'copy')
          : v.refers_to !== undefined ? 'referred' : 'points')));
      if (kinds.size > 1) {
        details.push(say('call.parameters', { relations }));
      } else if (kinds.has('refers')) {
        details.push(say('call.nothing-copied', { relations }));
      } else if (kinds.has('points') || kinds.has('referred')) {
        // Where the call line asks for addresses, it says so: &x is the difference.
        const taken = [...codeAt(trace, Model.functionFiles(trace).get(caller.function), caller.line)
          .matchAll(/&\s*(\w+)/g)].map((match) => match[1]);
        if (taken.length) {
          details.push(say('call.addresses-taken', { taken: taken.map((name) => `&${name}`), line: caller.line,
            caller: caller.function, names: taken, count: taken.length }));
        }
        details.push(say(kinds.has('points') ? 'call.addresses-copied' : 'call.addresses-referred', { relations }));
      } else if (relations.length) {
        details.push(say('call.values-copied', { relations }));
      }
    } else if (skipped && step.frames.length < previous.frames.length) {
      // Out of the routine, past lines the view leaves out.
      lead = say('lead.return', { callee: previous.function, caller: step.function, line: step.line });
    } else if (skipped) {
      // Past lines the lesson leaves out: they do nothing it shows.
      lead = say('lead.line-ran', { line: previous.line });
    } else if (step.event === 'return') {
      lead = say('lead.return', { callee: previous.function, caller: step.function, line: step.line });
    } else {
      lead = say('lead.line-ran', { line: previous.line });
    }
    if (previous !== undefined && step.event !== 'exit' && !(step.event === 'call' && !skipped)) {
      const changed = changes(trace, before, index, asking, only);
      if (changed.length) details.push(...changed);
      // The lesson's steps each do something it shows: no need to say the rest did nothing.
      else if (skipped && !only) details.push(say('detail.nothing-changed'));
    }
    // What a routine handed back, which its caller's line goes on with: on
    // the return, or on a step past it where the view leaves it out.
    const back = previous === undefined ? null : Model.effectsBetween(trace, before, index).returned;
    if (back) details.push(say('detail.returned', { callee: back.function, value: shown(back.value) }));
    if (previous !== undefined && step.stdout !== previous.stdout) {
      details.push(say('detail.wrote', { lines: quoteLines(step.stdout.slice(previous.stdout.length)) }));
    }
    if (!details.length) return say('sentence.lead', { lead });
    return say('sentence.details', { lead, details: Messages.clauses(details) });
  }

  // Why a wrong move or answer fits its misconception: its boxes by their
  // owners, its values as the page shows them.
  function explain(found) {
    const words = { ...found.words };
    if (words.owner) words.owner = ownerOf(words.owner);
    for (const name of ['was', 'now']) if (name in words) words[name] = shown(words[name]);
    return say('misconception.named', { name: say(`misconception.${found.id}.name`),
      explanation: say(`misconception.${found.id}.explain`, words) });
  }

  // A misconception by its name alone: what a wrong move shows, before the
  // facts that explain it.
  const hint = (found) => say('misconception.hint', { name: say(`misconception.${found.id}.name`) });

  return { shown, whose, ownerOf, relation, relationText, sentence, listed, explain, hint };
})();

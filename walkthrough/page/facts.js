// SPDX-License-Identifier: MIT
//
// Facts about a step of a trace, shared by the screen, the sentence, the
// machine panel and the handout. Nothing here touches the page.

import { Messages } from './messages.js';

export const Facts = (() => {
  // The functions a learner follows; a call into any other of ours is one step.
  const LESSON = new Set(['main', 'exchange_values']);

  const { say } = Messages;
  const key = (frame, variable) => `${frame.function}.${variable.name}`;
  // A value in words: the tracer's words for what is no number ("empty",
  // "holds 5" for a std::optional) are the catalogue's.
  function shown(value) {
    if (value === undefined) return say('value.unset');
    if (value === 'empty') return say('value.empty');
    const held = /^holds (.+)$/.exec(String(value));
    return held ? say('value.holds', { value: held[1] }) : String(value);
  }
  // A variable by its function's name, "main's x".
  const whose = (functionName, name) => say('variable.of', { function: functionName, name });
  const innermost = (step) => step.frames[step.frames.length - 1];
  // The address a pointer holds; undefined for anything else.
  const pointsTo = (variable) => (/\*$/.test(variable.type.trim()) && /^0x[0-9a-f]+$/.test(String(variable.value))
    ? variable.value : undefined);
  const codeAt = (trace, file, line) => ((trace.sources[file] || '').split('\n')[line - 1] || '');

  // Which variable of a frame of ours lives at an address.
  function owner(step, address) {
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        if (variable.address === address) return { frame, variable };
      }
    }
    return null;
  }

  // Values by "function.name".
  function valuesOf(step) {
    const values = new Map();
    if (!step) return values;
    for (const frame of step.frames) {
      for (const variable of frame.variables) values.set(key(frame, variable), variable.value);
    }
    return values;
  }

  // How each parameter of a call stands to a variable of its caller: it
  // refers to it, holds its address, or was copied from it.
  function partners(trace, call) {
    const step = trace.steps[call];
    const callee = innermost(step);
    const caller = step.frames[step.frames.length - 2];
    const copied = copies(trace, call);
    const at = (address) => caller.variables.find((v) => v.address !== undefined && v.address === address);
    const found = [];
    for (const parameter of callee.variables) {
      let theirs;
      let how;
      const pointed = String(parameter.points_to ?? parameter.value ?? '').match(/0x[0-9a-f]+/i);
      if (parameter.refers_to !== undefined) {
        theirs = at(parameter.refers_to);
        how = 'refers';
      } else if (pointed && at(pointed[0])) {
        theirs = at(pointed[0]);
        how = 'points';
      } else if (copied.has(key(callee, parameter))) {
        theirs = caller.variables.find((v) => v.name === copied.get(key(callee, parameter)).name);
        how = 'copy';
      }
      if (theirs && !found.some((p) => p.theirs.name === theirs.name)) {
        found.push({ parameter, theirs, how, callee: callee.function, caller: caller.function });
      }
    }
    return found;
  }

  // What the exchange uses: the variables of the routine main's lesson
  // steps into, and main's that its parameters stand for. Null for a trace
  // that makes no such call.
  const usedBy = new WeakMap();
  function exchangeUses(trace) {
    if (usedBy.has(trace)) return usedBy.get(trace);
    let found = null;
    const call = trace.steps.findIndex((step) => step.event === 'call' && step.frames.length === 2
      && LESSON.has(innermost(step).function));
    if (call >= 0) {
      found = new Set(innermost(trace.steps[call]).variables.map((v) => key(innermost(trace.steps[call]), v)));
      for (const p of partners(trace, call)) found.add(`${p.caller}.${p.theirs.name}`);
    }
    usedBy.set(trace, found);
    return found;
  }

  // The indices of the steps a view shows: every traced step, or the
  // lesson's: the steps of main and the routine whose next line does
  // something the exchange uses (sets or changes one of its variables,
  // writes output, enters the routine), every step in the routine, and the
  // end. The rest, the prologue and the failure bookkeeping, are every
  // traced line's.
  function stepsOf(trace, view) {
    const all = trace.steps.map((step, index) => index);
    if (view === 'every') return all;
    const followed = all.filter((index) => {
      const step = trace.steps[index];
      return step.event === 'exit' || LESSON.has(innermost(step).function);
    });
    const uses = exchangeUses(trace);
    if (!uses) return followed;
    const deep = (index) => trace.steps[index].frames.length > 1;
    const changed = (from, to) => trace.steps.slice(from + 1, to + 1)
      .some((step) => (step.instructions || []).some((i) => (i.changes || []).some((c) => uses.has(c.variable))));
    return followed.filter((index, k) => {
      const next = followed[k + 1];
      return trace.steps[index].event === 'exit' || deep(index) || (next !== undefined
        && (deep(next) || trace.steps[next].stdout !== trace.steps[index].stdout || changed(index, next)));
    });
  }

  // Where a step is in the program, so the other version or view can find
  // the same point: its function, line and event, and how often that
  // combination came before.
  function pointOf(trace, index) {
    const step = trace.steps[index];
    const same = (other) => other.function === step.function && other.line === step.line
      && other.event === step.event;
    const seen = trace.steps.slice(0, index).filter(same).length;
    return { function: step.function, line: step.line, event: step.event, seen };
  }

  // The first shown step at or after the point; failing that, the same
  // share of the way through.
  function findPoint(trace, shownSteps, point, fallback) {
    let seen = 0;
    for (let index = 0; index < trace.steps.length; index += 1) {
      const step = trace.steps[index];
      if (step.function !== point.function || step.line !== point.line || step.event !== point.event) continue;
      if (seen === point.seen) {
        const at = shownSteps.findIndex((shownIndex) => shownIndex >= index);
        return at >= 0 ? at : shownSteps.length - 1;
      }
      seen += 1;
    }
    return Math.min(fallback, shownSteps.length - 1);
  }

  // For a parameter taken by value, the caller's variable it was copied from: the
  // one of the caller's that held the same value when the call began, where
  // only one did. On a function's first line only its parameters hold
  // values: no local's declaration has run yet.
  function copies(trace, index) {
    const found = new Map();
    const step = trace.steps[index];
    for (let depth = 1; depth < step.frames.length; depth += 1) {
      // The step that entered this frame.
      let entry = index;
      while (entry > 0 && trace.steps[entry - 1].frames.length > depth
        && trace.steps[entry - 1].frames[depth].function === step.frames[depth].function) entry -= 1;
      const start = trace.steps[entry];
      const callee = start.frames[depth];
      const caller = start.frames[depth - 1];
      for (const parameter of callee.variables) {
        if (parameter.refers_to !== undefined || parameter.address === undefined) continue;
        if (!/^-?\d+$/.test(String(parameter.value))) continue;
        const matches = caller.variables.filter((v) => v.address !== undefined && v.value === parameter.value);
        if (matches.length === 1) {
          found.set(key(callee, parameter), { frame: caller.function, name: matches[0].name });
        }
      }
    }
    return found;
  }

  function currentValue(step, functionName, name) {
    const frame = step.frames.find((f) => f.function === functionName);
    const variable = frame && frame.variables.find((v) => v.name === name);
    return variable ? variable.value : undefined;
  }

  // What a parameter is, in words: whose variable it names, whose address
  // it holds, or whose value it copies. While a question about this step is
  // open, `asking` keeps back what a copy means for the caller: that is the
  // learner's to predict.
  function relationText(trace, index, frame, variable, asking = false) {
    const step = trace.steps[index];
    const pointee = pointsTo(variable);
    const { name } = variable;
    if (pointee !== undefined) {
      const target = owner(step, pointee);
      if (!target) return say('relation.holds-address', { name, address: pointee });
      return say('relation.points', { name, owner: whose(target.frame.function, target.variable.name) });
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
    return say('relation.copy-leaves', { name, owner: theirs, value: shown(currentValue(step, copy.frame, copy.name)) });
  }

  const quoteLines = (text) => text.split('\n').filter((line) => line !== '').map((line) => say('quoted', { text: line }));
  const listed = (names) => Messages.list(names);

  // What changed in the variables between two steps, as clauses; of those
  // in `only` where it is given.
  function changes(trace, before, index, asking, only) {
    const step = trace.steps[index];
    const old = valuesOf(trace.steps[before]);
    const inner = innermost(step);
    const copied = copies(trace, index);
    const clauses = [];
    for (const frame of step.frames) {
      for (const variable of frame.variables) {
        if (variable.refers_to !== undefined) continue;
        const id = key(frame, variable);
        if (only && !only.has(id)) continue;
        const was = old.get(id);
        if (variable.value === undefined || variable.value === was || !old.has(id)) continue;
        const change = { name: variable.name, owner: whose(frame.function, variable.name), from: was, to: variable.value };
        let message = was === undefined ? 'change.set' : 'change.changes';
        if (frame !== inner) {
          const through = inner.variables.find((v) => v.refers_to === variable.address);
          const pointer = inner.variables.find((v) => pointsTo(v) === variable.address);
          const line = trace.steps[before].line;
          if (through) {
            message = 'change.through-reference';
            change.reference = through.name;
          } else if (pointer && codeAt(trace, trace.steps[before].file, line).includes(`*${pointer.name}`)) {
            message = 'change.through-pointer';
            Object.assign(change, { pointer: pointer.name, line });
          }
        }
        const copy = copied.get(id);
        // What a copy leaves its original at is the learner's to predict.
        if (copy && !asking && (message === 'change.set' || message === 'change.changes')) {
          message = `${message}-stays`;
          Object.assign(change, { original: whose(copy.frame, copy.name),
            kept: shown(currentValue(step, copy.frame, copy.name)) });
        }
        clauses.push(say(message, { ...change, value: variable.value }));
      }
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
      const kinds = new Set(related.map(([v]) => (v.refers_to !== undefined ? 'refers'
        : pointsTo(v) !== undefined ? 'points' : 'copy')));
      if (kinds.size > 1) {
        details.push(say('call.parameters', { relations }));
      } else if (kinds.has('refers')) {
        details.push(say('call.nothing-copied', { relations }));
      } else if (kinds.has('points')) {
        // Where the call line asks for addresses, it says so: &x is the difference.
        const taken = [...codeAt(trace, functionFiles(trace).get(caller.function), caller.line)
          .matchAll(/&\s*(\w+)/g)].map((match) => match[1]);
        if (taken.length) {
          details.push(say('call.addresses-taken', { taken: taken.map((name) => `&${name}`), line: caller.line,
            caller: caller.function, names: taken, count: taken.length }));
        }
        details.push(say('call.addresses-copied', { relations }));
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
    if (previous !== undefined && step.stdout !== previous.stdout) {
      details.push(say('detail.wrote', { lines: quoteLines(step.stdout.slice(previous.stdout.length)) }));
    }
    if (!details.length) return say('sentence.lead', { lead });
    return say('sentence.details', { lead, details: Messages.clauses(details) });
  }

  // The file each function was seen running in, for marking a caller's line.
  function functionFiles(trace) {
    const files = new Map();
    for (const step of trace.steps) {
      if (step.event !== 'exit' && !files.has(step.function)) files.set(step.function, step.file);
    }
    return files;
  }

  return {
    key, shown, whose, innermost, owner, valuesOf, stepsOf, pointOf, findPoint,
    relationText, sentence, functionFiles, copies, pointsTo, listed, codeAt, exchangeUses, partners,
  };
})();

// SPDX-License-Identifier: MIT
//
// The lesson's model, in node, over the traces of every version we have:
// the built-in ones, the examples a teacher might add, and the shapes a
// teacher writes (tests/walkthrough/corpus). A build of its own is
// configured with the folders and makes their traces alone. What each
// version must give is written here as data, from its source: the steps
// of "You run it" with the move each asks for, the boxes the lesson
// shows, and what a wrong move is named. From the environment: CMAKE,
// SOURCE_DIR and CXX; MODEL_BUILD, where that build is kept.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { settings } from './throwaway.mjs';

const page = join(process.env.SOURCE_DIR, 'walkthrough', 'page');
const Model = await import(join(page, 'model.js'));
const { Misconceptions } = await import(join(page, 'misconceptions.js'));
const { questionsOf } = await import(join(page, 'predictions.js'));
// The words, in English: the catalogues where the page holds them.
const messages = join(process.env.SOURCE_DIR, 'walkthrough', 'messages');
const catalogues = Object.fromEntries(readdirSync(messages).map((file) => [file.replace(/\.json$/, ''),
  JSON.parse(readFileSync(join(messages, file), 'utf8'))]));
globalThis.document = { getElementById: () => ({ textContent: JSON.stringify(catalogues) }) };
globalThis.window = { location: { hash: '#lang=en' } };
const { Facts } = await import(join(page, 'facts.js'));

const here = (...parts) => join(process.env.SOURCE_DIR, 'tests', 'walkthrough', ...parts);
const folders = ['versions', 'corpus'].flatMap((group) => readdirSync(here(group)).map((name) => here(group, name)));
// Kept in the build's own tree where it says so: traced again only where
// a source changed.
const work = process.env.MODEL_BUILD ? null : mkdtempSync(join(tmpdir(), 'walkthrough-model-'));
const traces = {};
// Whether a build holds these settings already: then building it is
// enough, as the build configures itself again where a file of CMake's
// changed.
function configured(build, given) {
  const cache = join(build, 'CMakeCache.txt');
  if (!existsSync(cache)) return false;
  const held = new Set(readFileSync(cache, 'utf8').split('\n').map((line) => line.replace(/^([^:=]+):[A-Z]+=/, '$1=')));
  return given.filter((arg) => arg.startsWith('-D')).every((arg) => held.has(arg.slice(2)));
}

before(() => {
  const build = process.env.MODEL_BUILD || join(work, 'build');
  // The model reads nothing of what ships: the traces alone, without the
  // release builds that would say it.
  const given = [...settings(build, folders), '-DEXCHANGE_DEMO_WALKTHROUGH_TRACES_ONLY=ON'];
  if (!configured(build, given)) execFileSync(process.env.CMAKE, given, { stdio: 'pipe' });
  const names = ['by-value', 'by-pointer', ...folders.map((folder) => folder.split('/').pop())];
  const files = { 'by-reference': 'exchange-demo-trace.json',
    ...Object.fromEntries(names.map((name) => [name, `exchange-demo-${name}-trace.json`])) };
  execFileSync(process.env.CMAKE, ['--build', build, '--', ...Object.values(files)], { stdio: 'pipe' });
  for (const [name, file] of Object.entries(files)) traces[name] = JSON.parse(readFileSync(join(build, file), 'utf8'));
});
after(() => work && rmSync(work, { recursive: true, force: true }));

// A step of "You run it" as this test writes it: the line about to run,
// then the move it asks for.
function written(trace, task, n) {
  const step = trace.steps[Model.stepsOf(trace, 'lesson')[n]];
  const at = `${step.function} ${step.line}`;
  if (!task) return `${at} -`;
  // An address by whose it is, as the same on every machine.
  const value = (v) => {
    const owner = /^0x/.test(String(v)) && step.frames.flatMap((f) => f.variables.map((w) => [f, w]))
      .find(([, w]) => w.address === v);
    return owner ? `&${owner[0].function}.${owner[1].name}` : v;
  };
  if (task.kind === 'store') return `${at} store ${task.changes.map((c) => `${c.variable}=${value(c.to)}`).join(' ')}`;
  if (task.kind === 'return') return `${at} return ${task.values.map((v) => `${v.key}=${v.right}`).join(' ')}`;
  return `${at} ${task.kind} ${task.pairs.map((p) => `${p.parameter.name}:${p.how}:${p.caller}.${p.theirs.name}`).join(' ')}`;
}

// main's first lines are the program's in every version.
const MAIN = ['main 45 store main.x=3', 'main 46 store main.y=4', 'main 50 -'];
const REFERENCES = 'main 53 call first:refers:main.x second:refers:main.y';
const END = ['main 56 -'];
const STEPS = {
  'by-reference': [...MAIN, REFERENCES, 'exchange_values 8 store exchange_values.temporary=3',
    'exchange_values 9 store main.x=4', 'exchange_values 10 store main.y=3',
    'exchange_values 11 return main.x=4 main.y=3', ...END],
  'by-value': [...MAIN, 'main 53 call first:copy:main.x second:copy:main.y',
    'exchange_values 8 store exchange_values.temporary=3', 'exchange_values 9 store exchange_values.first=4',
    'exchange_values 10 store exchange_values.second=3', 'exchange_values 11 return main.x=3 main.y=4', ...END],
  'by-pointer': [...MAIN, 'main 53 call first:points:main.x second:points:main.y',
    'exchange_values 8 store exchange_values.temporary=3', 'exchange_values 9 store main.x=4',
    'exchange_values 10 store main.y=3', 'exchange_values 11 return main.x=4 main.y=3', ...END],
  'one-of-each': [...MAIN, 'main 53 call first:copy:main.x second:refers:main.y',
    'exchange_values 6 store exchange_values.temporary=3', 'exchange_values 7 store exchange_values.first=4',
    'exchange_values 8 store main.y=3', 'exchange_values 9 return main.x=3 main.y=3', ...END],
  // The pointers exchanged, never what they point to.
  'pointers-exchanged': [...MAIN, 'main 53 call first:points:main.x second:points:main.y',
    'exchange_values 6 store exchange_values.temporary=&main.x', 'exchange_values 7 store exchange_values.first=&main.y',
    'exchange_values 8 store exchange_values.second=&main.x', 'exchange_values 9 return main.x=3 main.y=4', ...END],
  'no-temporary': [...MAIN, REFERENCES, 'exchange_values 6 store main.x=4', 'exchange_values 7 store main.y=4',
    'exchange_values 8 return main.x=4 main.y=4', ...END],
  'through-swap': [...MAIN, REFERENCES, 'exchange_values 8 store main.x=4 main.y=3',
    'exchange_values 9 return main.x=4 main.y=3', ...END],
  // The build zeroes a variable left uninitialised: a store the machine makes.
  'forgotten-temporary': [...MAIN, REFERENCES, 'exchange_values 6 store exchange_values.temporary=0',
    'exchange_values 7 store main.x=4', 'exchange_values 8 store main.y=4', 'exchange_values 9 return main.x=4 main.y=4',
    ...END],
  // A local reference is bound, never stored into.
  'reference-temporary': [...MAIN, REFERENCES, 'exchange_values 6 bind temporary:refers:main.x',
    'exchange_values 7 store main.x=4', 'exchange_values 8 store main.y=4', 'exchange_values 9 return main.x=4 main.y=4',
    ...END],
  // Two more names bound, then stores through them.
  'auto-references': [...MAIN, REFERENCES, 'exchange_values 7 bind left:refers:main.x',
    'exchange_values 8 bind right:refers:main.y', 'exchange_values 9 store exchange_values.temporary=3',
    'exchange_values 10 store main.x=4', 'exchange_values 11 store main.y=3', 'exchange_values 12 return main.x=4 main.y=3',
    ...END],
  'const-pointers': [...MAIN, 'main 53 call first:points:main.x second:points:main.y',
    'exchange_values 6 store exchange_values.temporary=3', 'exchange_values 7 store main.x=4',
    'exchange_values 8 store main.y=3', 'exchange_values 9 return main.x=4 main.y=3', ...END],
  // A reference to the pointer the call made from &x stands for x, as a pointer does.
  'pointer-references': [...MAIN, 'main 53 call first:points:main.x second:points:main.y',
    'exchange_values 7 store exchange_values.temporary=3', 'exchange_values 8 store main.x=4',
    'exchange_values 9 store main.y=3', 'exchange_values 10 return main.x=4 main.y=3', ...END],
  // Each round's stores asked again, the loop's counter too.
  'twice-in-a-loop': [...MAIN, REFERENCES, 'exchange_values 6 store exchange_values.round=0',
    'exchange_values 7 store exchange_values.temporary=3', 'exchange_values 8 store main.x=4',
    'exchange_values 9 store main.y=3', 'exchange_values 6 store exchange_values.round=1',
    'exchange_values 7 store exchange_values.temporary=4', 'exchange_values 8 store main.x=3',
    'exchange_values 9 store main.y=4', 'exchange_values 6 -', 'exchange_values 11 return main.x=3 main.y=4', ...END],
  // The helper's own steps are the line that calls it.
  'helper-routine': [...MAIN, REFERENCES, 'exchange_values 13 store exchange_values.temporary=3',
    'exchange_values 14 store main.x=4', 'exchange_values 15 store main.y=3',
    'exchange_values 16 return main.x=4 main.y=3', ...END],
  // A pair's value is shown, never asked.
  'local-pair': [...MAIN, REFERENCES, 'exchange_values 7 -', 'exchange_values 8 -', 'exchange_values 9 store main.x=4',
    'exchange_values 10 store main.y=3', 'exchange_values 11 return main.x=4 main.y=3', ...END],
  // Copies handed back as a pair, which main's line then stores. Where
  // the trace is back in main is the toolchain's line table's: Debian 12's
  // stops on the call's line before main takes the pair, Debian 13's once
  // it has. Either is the trace's, and asked as it is.
  'returns-the-pair': [[...MAIN, 'main 53 call first:copy:main.x second:copy:main.y', 'exchange_values 5 -',
    'exchange_values 6 -', 'exchange_values 7 -', 'exchange_values 8 return main.x=3 main.y=4',
    'main 53 store main.x=4 main.y=3', ...END], [...MAIN, 'main 53 call first:copy:main.x second:copy:main.y',
    'exchange_values 5 -', 'exchange_values 6 -', 'exchange_values 7 -', 'exchange_values 8 return main.x=4 main.y=3',
    ...END]],
  'through-exchange': [...MAIN, REFERENCES, 'exchange_values 8 store main.x=4 main.y=3',
    'exchange_values 9 return main.x=4 main.y=3', ...END],
  'sum-difference': [...MAIN, REFERENCES, 'exchange_values 6 store main.x=7', 'exchange_values 7 store main.y=3',
    'exchange_values 8 store main.x=4', 'exchange_values 9 return main.x=4 main.y=3', ...END],
  // The if is a step, its return never runs: 3 and 4 differ.
  'early-return': [...MAIN, REFERENCES, 'exchange_values 7 -', 'exchange_values 10 store exchange_values.temporary=3',
    'exchange_values 11 store main.x=4', 'exchange_values 12 store main.y=3',
    'exchange_values 13 return main.x=4 main.y=3', ...END],
  // The return inside the if lands on the closing brace, in the scope of
  // a declaration after the if that never ran: nothing is stored there.
  'returns-inside-if': [...MAIN, REFERENCES, 'exchange_values 9 -',
    'exchange_values 10 store exchange_values.temporary=3', 'exchange_values 11 store main.x=4',
    'exchange_values 12 store main.y=3', 'exchange_values 13 -', 'exchange_values 17 return main.x=4 main.y=3', ...END],
  // The lambda's frame is not the lesson's: its call is one line that
  // changes both, as std::swap's is. Making the closure is watched.
  'through-a-lambda': [...MAIN, REFERENCES, 'exchange_values 7 -', 'exchange_values 8 -', 'exchange_values 12 -',
    'exchange_values 13 store main.x=4 main.y=3', 'exchange_values 14 return main.x=4 main.y=3', ...END],
  xor: [...MAIN, REFERENCES, 'exchange_values 6 store main.x=7', 'exchange_values 7 store main.y=3',
    'exchange_values 8 store main.x=4', 'exchange_values 9 return main.x=4 main.y=3', ...END],
};

// The boxes the lesson shows of each: main's it uses, and the routine's.
const BOXES = {
  'twice-in-a-loop': ['main.x', 'main.y', 'exchange_values.first', 'exchange_values.second', 'exchange_values.round',
    'exchange_values.temporary'],
  'local-pair': ['main.x', 'main.y', 'exchange_values.first', 'exchange_values.second', 'exchange_values.both'],
  'helper-routine': ['main.x', 'main.y', 'exchange_values.first', 'exchange_values.second', 'exchange_values.temporary'],
  'through-swap': ['main.x', 'main.y', 'exchange_values.first', 'exchange_values.second'],
  'pointer-references': ['main.x', 'main.y', 'exchange_values.first', 'exchange_values.second',
    'exchange_values.temporary'],
};

describe('the steps of "You run it" and the move each asks for', () => {
  test('every version we have is in the table', () => {
    assert.deepEqual(Object.keys(traces).sort(), Object.keys(STEPS).sort());
  });
  for (const [version, expected] of Object.entries(STEPS)) {
    test(version, () => {
      const trace = traces[version];
      const tasks = Model.tasksOf(trace);
      const steps = tasks.slice(0, -1).map((task, n) => written(trace, task, n));
      const either = Array.isArray(expected[0]) ? expected : [expected];
      const matching = either.find((shape) => shape.length === steps.length) || either[0];
      assert.deepEqual(steps, matching);
      assert.equal(tasks.at(-1), null, 'the end asks nothing');
    });
  }
});

test('the lesson shows the boxes the exchange uses, a loop\'s and a pair\'s too', () => {
  for (const [version, boxes] of Object.entries(BOXES)) {
    assert.deepEqual([...Model.exchangeUses(traces[version])].sort(), [...boxes].sort(), version);
  }
});

// The lesson's questions of each, worked out from its source: where each
// is asked (the line about to run), its choices in order, the right one
// (*) and what each wrong one is named. A line question's choices are the
// caller's variables that line changes, '+' for more than one.
const OUTPUT = 'output main 53';
const QUESTIONS = {
  'by-reference': [[OUTPUT, '3 4=reference-is-copy', '*4 3'],
    ['line exchange_values 9', '*main.x', 'main.y=assignment-reversed', 'none=reference-is-copy'],
    ['return exchange_values 11', '3=reference-is-copy', '*4']],
  'by-value': [[OUTPUT, '*3 4', '4 3=copy-back'],
    ['line exchange_values 9', 'main.x=copy-is-alias', 'main.y=assignment-reversed', '*none'],
    ['return exchange_values 11', '*3', '4=copy-back']],
  'by-pointer': [[OUTPUT, '3 4=pointer-is-pointee', '*4 3'],
    ['line exchange_values 9', '*main.x', 'main.y=assignment-reversed', 'none=pointer-is-pointee'],
    ['return exchange_values 11', '3=pointer-is-pointee', '*4']],
  'pointer-references': [[OUTPUT, '3 4=pointer-is-pointee', '*4 3'],
    ['line exchange_values 8', '*main.x', 'main.y=assignment-reversed', 'none=pointer-is-pointee'],
    ['return exchange_values 10', '3=pointer-is-pointee', '*4']],
  // x copied, y referred to: only y takes the exchange.
  'one-of-each': [[OUTPUT, '*3 3', '3 4=reference-is-copy', '4 3=copy-back'],
    ['line exchange_values 7', 'main.x=copy-is-alias', 'main.y=assignment-reversed', '*none'],
    ['return exchange_values 9', '*3', '4=copy-back']],
  // Both lines read what the first already wrote.
  'no-temporary': [[OUTPUT, '3 4=reference-is-copy', '4 3=stale-value', '*4 4'],
    ['line exchange_values 6', '*main.x', 'main.y=assignment-reversed', 'none=reference-is-copy'],
    ['return exchange_values 8', '3=reference-is-copy', '*4']],
  // One line changes both.
  'through-exchange': [[OUTPUT, '3 4=reference-is-copy', '*4 3'],
    ['line exchange_values 8', 'main.x', 'main.y', '*main.x+main.y', 'none=reference-is-copy'],
    ['return exchange_values 9', '3=reference-is-copy', '*4']],
  // Exchanged twice: back as they were. Forgetting the second round is no
  // misconception the page names.
  'twice-in-a-loop': [[OUTPUT, '*3 4', '4 3'],
    ['line exchange_values 8', '*main.x', 'main.y=assignment-reversed', 'none=reference-is-copy'],
    ['return exchange_values 11', '*3', '4']],
  // The pair's own line changes none of main's.
  'local-pair': [[OUTPUT, '3 4=reference-is-copy', '*4 3'], ['line exchange_values 8', 'main.x', 'main.y', '*none'],
    ['return exchange_values 11', '3=reference-is-copy', '*4']],
  // main's own line stores what comes back: no return question, and main
  // left as it was is no copy copied back.
  'returns-the-pair': [[OUTPUT, '3 4', '*4 3'], ['line exchange_values 6', 'main.x', 'main.y', '*none']],
  'returns-inside-if': [[OUTPUT, '3 4=reference-is-copy', '*4 3'],
    ['line exchange_values 11', '*main.x', 'main.y=assignment-reversed', 'none=reference-is-copy'],
    ['return exchange_values 17', '3=reference-is-copy', '*4']],
  'through-a-lambda': [[OUTPUT, '3 4=reference-is-copy', '*4 3'],
    ['line exchange_values 13', 'main.x', 'main.y', '*main.x+main.y', 'none=reference-is-copy'],
    ['return exchange_values 14', '3=reference-is-copy', '*4']],
  // As by reference, past an if that does nothing.
  'early-return': [[OUTPUT, '3 4=reference-is-copy', '*4 3'],
    ['line exchange_values 11', '*main.x', 'main.y=assignment-reversed', 'none=reference-is-copy'],
    ['return exchange_values 13', '3=reference-is-copy', '*4']],
};

test('each version asks its questions where its source says, with its answers and its misconceptions', () => {
  const choiceOf = (question, choice) => {
    if (question.id !== 'line') return String(choice);
    return choice.length ? choice.join('+') : 'none';
  };
  for (const [version, expected] of Object.entries(QUESTIONS)) {
    const trace = traces[version];
    const asked = questionsOf(trace).map((question) => {
      const step = trace.steps[question.step];
      assert.equal(question.step, Model.stepsOf(trace, 'lesson')[question.at], `${version} ${question.id}`);
      const mistakes = question.mistakes();
      return [`${question.id} ${step.function} ${step.line}`, ...question.choices.map((choice, at) => {
        const named = mistakes.get(at);
        return `${at === question.right ? '*' : ''}${choiceOf(question, choice)}${named ? `=${named.id}` : ''}`;
      })];
    });
    assert.deepEqual(asked, expected, version);
  }
});

// Where main's line stores what comes back, one toolchain's line table
// returns to the call's own line, with main as it was; another's returns
// past it, with the store made. Both shapes are made here from whichever
// this toolchain gives: on neither is "3 4" named as copied back.
test('a pair handed back and stored by main names no copy-back, wherever the return lands', () => {
  const original = traces['returns-the-pair'];
  const back = original.steps.findIndex((step, n) => n > 0 && step.frames.length === 1
    && original.steps[n - 1].frames.length > 1 && original.steps[n - 1].function === 'exchange_values');
  const call = original.steps.findLastIndex((step, n) => n < back && step.frames.length === 1);
  const callLine = original.steps[call].line;
  const onTheCall = structuredClone(original);
  const pastIt = structuredClone(original);
  // The store's instructions go with the step that makes it.
  if (original.steps[back].line === callLine) {
    const [returned] = pastIt.steps.splice(back, 1);
    const stored = pastIt.steps[back];
    Object.assign(stored, { event: returned.event, returned: returned.returned,
      instructions: [...returned.instructions, ...stored.instructions] });
  } else {
    const stored = onTheCall.steps[back];
    const storing = stored.instructions.findIndex((i) => i.changes.length);
    onTheCall.steps.splice(back, 0, { ...structuredClone(stored), line: callLine,
      frames: [{ ...structuredClone(original.steps[call].frames[0]), line: callLine }],
      instructions: stored.instructions.slice(0, storing) });
    Object.assign(stored, { event: 'step', instructions: stored.instructions.slice(storing) });
    delete stored.returned;
  }
  for (const [shape, trace] of [['on the call', onTheCall], ['past it', pastIt]]) {
    const asked = questionsOf(trace).map((question) => {
      const mistakes = question.mistakes();
      return [question.id, ...question.choices.map((choice, at) => `${at === question.right ? '*' : ''}${choice}`
        + (mistakes.get(at) ? `=${mistakes.get(at).id}` : ''))];
    });
    assert.deepEqual(asked.filter(([id]) => id !== 'line'), [['output', '3 4', '*4 3']], shape);
  }
});

// The references-to-pointers version with its parameters made references
// to objects of no frame of ours: they stand for none of main's variables,
// so nothing of main's can be asked of the call, or judged.
test('a call whose parameters stand for nothing of main\'s asks no return and no question', () => {
  const trace = structuredClone(traces['pointer-references']);
  for (const step of trace.steps) {
    for (const variable of step.frames.flatMap((frame) => frame.variables)) {
      if (variable.refers_to !== undefined) variable.type = 'int32_t &';
    }
  }
  assert.deepEqual(Model.tasksOf(trace).filter((task) => task && task.kind === 'return'), []);
  assert.deepEqual(questionsOf(trace).map((question) => question.id), []);
});

test('a pair stored is shown to be watched, with the value the trace holds', () => {
  const trace = traces['local-pair'];
  const watched = Model.watchedOf(trace);
  const at = Model.stepsOf(trace, 'lesson').findIndex((index) => trace.steps[index].line === 8
    && trace.steps[index].function === 'exchange_values');
  assert.deepEqual(watched[at].map((change) => change.variable), ['exchange_values.both']);
  assert.deepEqual(watched.filter((w, n) => n !== at).flat(), []);
});

// What the trace holds of a lambda's frame, which the every-line view
// draws: its captures name main's variables from its first line on, as
// parameters do, though no line of the lambda declares them.
test('a lambda\'s captures refer to main\'s variables from its first line', () => {
  const trace = traces['through-a-lambda'];
  const inside = trace.steps.filter((step) => step.frames.length === 3);
  assert.ok(inside.length > 0);
  for (const step of inside) {
    const main = step.frames[0].variables;
    const captures = ['first', 'second'].map((name) => step.frames[2].variables.find((v) => v.name === name));
    assert.deepEqual(captures.map((v) => [v.refers_to, v.value]), ['x', 'y'].map((name) => main.find((v) => v.name === name))
      .map((v) => [v.address, v.value]), `line ${step.line}`);
  }
});

test('a variable\'s kind is read from its type, however its constness is written', () => {
  const cases = [
    ['int32_t * const', 'pointer'], ['const int32_t *', 'pointer'], ['int32_t const * const', 'pointer'],
    ['std::int32_t *', 'pointer'], ['int32_t &', 'reference'], ['const int32_t &', 'reference'],
    ['int32_t', 'integer'], ['const int32_t', 'integer'], ['int', 'integer'], ['unsigned long', 'integer'],
    ['const std::pair<int, int>', 'other'], ['std::optional<int>', 'other'], ['std::tuple<int, int>', 'other'],
  ];
  for (const [type, kind] of cases) assert.equal(Model.kindOf({ type }), kind, type);
});

// A move judged where the trace shows otherwise: which misconception it is
// named, or none. Addresses are main's variables' own, read from the trace.
describe('a wrong move is named as the misconception it shows', () => {
  const addressOf = (trace, name) => trace.steps.find((step) => step.frames.length > 1).frames[0].variables
    .find((v) => v.name === name).address;
  const judged = (version, line, move, n = 0) => {
    const trace = traces[version];
    const lesson = Model.stepsOf(trace, 'lesson');
    const steps = lesson.map((index, k) => k).filter((k) => trace.steps[lesson[k]].function === 'exchange_values'
      && trace.steps[lesson[k]].line === line);
    const step = line === 'return' ? Model.tasksOf(trace).findIndex((task) => task && task.kind === 'return') : steps[n];
    const task = Model.tasksOf(trace)[step];
    return Misconceptions.judge(trace, step, task, typeof move === 'function' ? move(trace) : move, []);
  };
  const cases = [
    // By pointer: a pointer's own value, an address, taken for what it points to.
    ['by-pointer', 8, (t) => ({ target: 'exchange_values.temporary', value: addressOf(t, 'x') }), 'pointer-is-pointee'],
    ['by-pointer', 9, (t) => ({ target: 'main.x', value: addressOf(t, 'y') }), 'pointer-is-pointee'],
    ['by-pointer', 9, { target: 'exchange_values.first', value: '4' }, 'pointer-is-pointee'],
    ['by-pointer', 'return', { frame: 'main', values: { 'main.x': '4', 'main.y': '3' } }, 'pointer-is-pointee'],
    ['const-pointers', 6, (t) => ({ target: 'exchange_values.temporary', value: addressOf(t, 'x') }), 'pointer-is-pointee'],
    // A local reference taken for a box of its own.
    ['reference-temporary', 6, { relations: { temporary: 'copy:main.x' } }, 'reference-is-copy'],
    ['reference-temporary', 6, { relations: { temporary: 'refers:main.x' } }, 'right'],
    // In the second round, what the first left behind.
    ['twice-in-a-loop', 7, { target: 'exchange_values.temporary', value: '3' }, 'stale-value', 1],
    ['twice-in-a-loop', 7, { target: 'exchange_values.temporary', value: '4' }, 'right', 1],
    // A helper's call reads what it passes: temporary, set from first, taken to follow it.
    ['helper-routine', 15, { target: 'main.y', value: '4' }, 'assignment-links'],
    ['by-value', 9, { target: 'main.x', value: '4' }, 'copy-is-alias'],
    ['by-reference', 9, { target: 'exchange_values.first', value: '4' }, 'reference-is-copy'],
    ['by-value', 'return', { frame: 'exchange_values', values: { 'main.x': '4', 'main.y': '3' } }, 'copy-back'],
    // A wrong frame by reference fits no model the page names.
    ['by-reference', 'return', { frame: 'main', values: { 'main.x': '4', 'main.y': '3' } }, null],
  ];
  for (const [version, line, move, expected, n] of cases) {
    test(`${version}, ${line === 'return' ? 'the return' : `line ${line}`}${n ? ', again' : ''}: ${expected ?? 'no misconception'}`, () => {
      const result = judged(version, line, move, n);
      if (expected === 'right') assert.equal(result.right, true);
      else assert.deepEqual([result.right, result.found && result.found.id], [false, expected]);
    });
  }
});

// What the lesson says a line did, in English, where the page once said
// nothing of it, or what no learner reads.
test('a reference bound and a const pointer passed are said as what they are', () => {
  const said = (version, line, event = 'step') => {
    const trace = traces[version];
    const lesson = Model.stepsOf(trace, 'lesson');
    const n = lesson.findIndex((index) => trace.steps[index].function === 'exchange_values'
      && trace.steps[index].line === line && trace.steps[index].event === event);
    return Facts.sentence(trace, lesson[n], lesson[n - 1], false, Model.exchangeUses(trace));
  };
  assert.match(said('reference-temporary', 7), /temporary becomes another name for main's x/);
  assert.match(said('const-pointers', 6, 'call'), /first holds the address of main's x; \*first is main's x/);
  assert.match(said('const-pointers', 8), /main's x changes from 3 to 4, written through \*first/);
  // An object of a class the tracer does not read, a lambda's, in words.
  assert.equal(Facts.shown('{...}'), 'an object the trace does not show');
  // A store of what the box held already is said, not left as "Line 7 ran."
  assert.match(said('no-temporary', 8), /Line 7 ran: 4 is stored again in main's y, which already held it/);
  // Through the name the line writes, of the two that name the box.
  assert.match(said('auto-references', 11), /main's x changes from 3 to 4, written through left/);
  // A reference to the pointer the call made, as what it is and what it stands for.
  assert.match(said('pointer-references', 7, 'call'),
    /&x and &y .*pointer the call makes .*first refers to the pointer at 0x[0-9a-f]+, which holds the address of main's x; \*first is main's x/);
  assert.match(said('pointer-references', 9), /main's x changes from 3 to 4, written through \*first/);
  // Back in main, what the routine handed back, as C++ writes a pair.
  const trace = traces['returns-the-pair'];
  const lesson = Model.stepsOf(trace, 'lesson');
  // The lesson's first step back in main, the return itself or past it.
  const back = lesson.findIndex((index, n) => n > 0 && trace.steps[index].frames.length === 1
    && trace.steps[lesson[n - 1]].function === 'exchange_values');
  assert.match(Facts.sentence(trace, lesson[back], lesson[back - 1], false, Model.exchangeUses(trace)),
    /exchange_values hands back \{4, 3\}/);
});

// Locals as the trace holds them. The line table goes back to an earlier
// line inside a local's scope: to a lambda's first line between its
// statements, to a loop's own line between its rounds. A local whose
// declaration has run holds its value there, until its scope ends; a
// loop's body declares its locals again each round. Each local with the
// line its source declares it on.
const LOCALS = [['through-a-lambda', 'operator', 'temporary', 9], ['twice-in-a-loop', 'exchange_values', 'round', 6],
  ['twice-in-a-loop', 'exchange_values', 'temporary', 7]];
test('a local declared holds its value until its scope ends, whatever earlier line the line table goes back to', () => {
  for (const [version, routine, name, declared] of LOCALS) {
    let ran = false;
    let seen = 0;
    for (const step of traces[version].steps.filter((s) => s.function === routine)) {
      const local = step.frames.at(-1).variables.find((v) => v.name === name);
      // Out of scope: a loop's next round declares it again.
      if (!local) ran = false;
      else if (ran) {
        seen += 1;
        assert.ok('value' in local, `${version}: ${name} lost its value at line ${step.line}`);
      } else ran = step.line > declared;
    }
    assert.ok(seen > 0, `${version}: ${name} is never past its declaration`);
  }
});

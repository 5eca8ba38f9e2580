// SPDX-License-Identifier: MIT
//
// The page on a course site: the SCORM 1.2 package the build makes,
// unzipped and served from 127.0.0.1 beside a launching page that holds
// scorm-again's Scorm12API, a real run-time, with the page in a frame. What
// the page tells it, resuming from what it kept, and a site that hands it
// hostile data, has no API, or an API that fails. From the environment, as
// well as browser.mjs's: SCORM_PACKAGE and SCORM_PACKAGER.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, utimesSync } from 'node:fs';
import { createServer } from 'node:http';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  drawn, expected, keptPage, manifest as made, newPage, shownSteps, summaryOf, traces, until, versions, work, marked,
} from './browser.mjs';
import { mistakenMoves, movesOf, perform, rightMove } from './moves.mjs';

// The browser build, which the package's exports do not name.
const runtime = readFileSync(join(process.env.NODE_MODULES, 'scorm-again', 'dist', 'scorm12.min.js'));
const PAGE = basename(process.env.PAGE);
const MANIFEST = 'imsmanifest.xml';

// The package's entries, in its order, unpacked into a folder.
const unpacked = join(work, 'package');
mkdirSync(unpacked);
const entries = JSON.parse(execFileSync(process.env.PYTHON3, ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as package:
    package.extractall(sys.argv[2])
    print(json.dumps(package.namelist()))`, process.env.SCORM_PACKAGE, unpacked], { encoding: 'utf8' }));

// A launching page with no policy of its own, so the tests set up its API.
const served = new Map([
  ['/launch.html', ['text/html', '<!DOCTYPE html><meta charset="utf-8"><title>course</title>'
    + '<script src="/scorm12.js"></script><body style="margin:0"></body>']],
  // A frame between the launching page and the page, as some sites nest it.
  ['/between.html', ['text/html', '<!DOCTYPE html><meta charset="utf-8"><title>between</title>'
    + `<body style="margin:0"><iframe src="/package/${PAGE}" style="width:1240px;height:880px"></iframe></body>`]],
  ['/scorm12.js', ['text/javascript', runtime]],
  ...entries.map((name) => [`/package/${name}`,
    [name.endsWith('.xml') ? 'application/xml' : 'text/html', readFileSync(join(unpacked, name))]]),
]);
let server;
let origin;
before(async () => {
  server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    // No icon, and no complaint that there is none.
    if (path === '/favicon.ico') {
      response.writeHead(204).end();
      return;
    }
    const found = request.method === 'GET' && served.get(path);
    response.writeHead(found ? 200 : 404, { 'Content-Type': found ? found[0] : 'text/plain' });
    response.end(found ? found[1] : 'not found');
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${server.address().port}`;
});
after(() => new Promise((done) => { server.closeAllConnections(); server.close(done); }));

// Stand-ins for a site's API that fails: every call after LMSInitialize
// throws; or it answers "false" to all but LMSInitialize; or it gives
// values, each with an error code; or it will not start. Each counts the
// calls made to it.
function fakeApi(kind) {
  const calls = [];
  const saying = (name, answer) => (...args) => {
    calls.push(name);
    if (kind === 'throws' && name !== 'LMSInitialize') throw new Error(`${name} is down`);
    return answer(...args);
  };
  const resumeLike = { 'cmi.core.entry': 'resume', 'cmi.core.lesson_location': 'step=3',
    'cmi.suspend_data': '{"v":1,"a":{},"e":[]}' };
  const answers = {
    throws: { init: 'true' },
    refuses: { init: 'true', get: () => '', set: 'false', error: '101' },
    errs: { init: 'true', get: (element) => resumeLike[element] ?? '7', set: 'true', error: '201' },
    'will not start': { init: 'false', get: () => '', set: 'true', error: '101' },
  }[kind];
  const api = { calls };
  api.LMSInitialize = saying('LMSInitialize', () => answers.init);
  api.LMSGetValue = saying('LMSGetValue', answers.get);
  for (const name of ['LMSSetValue', 'LMSCommit', 'LMSFinish']) api[name] = saying(name, () => answers.set);
  api.LMSGetLastError = saying('LMSGetLastError', () => answers.error);
  api.LMSGetErrorString = saying('LMSGetErrorString', () => 'trouble');
  api.LMSGetDiagnostic = saying('LMSGetDiagnostic', () => 'trouble');
  return api;
}

// Launches the page as a site does: `api` is 'scorm-again' with the data the
// site holds (a partial cmi object), a fake's kind, or null for none; at
// `depth` 2 with a frame between; `given`, values scorm-again's
// LMSGetValue answers with instead of its own, as a site that keeps more
// than it should; with `stopped`, the page's clock stands still but for
// what a test moves it on by (window.later, in milliseconds), from the
// launch or from the instant `stopped` gives, in the time zone `zone`. The
// page's frame, once its step is drawn and, with an API, once it has
// started the session.
async function launch({ api = 'scorm-again', cmi = {}, depth = 1, given = {}, stopped = false, zone } = {}) {
  // A stopped clock's script stays with its page: that page is its own.
  const opened = await (stopped ? newPage : keptPage)({ offline: false, timezoneId: zone });
  const { page } = opened;
  if (stopped) {
    await page.addInitScript((from) => {
      if (!window.location.pathname.startsWith('/package/')) return;
      const now = from ?? Date.now();
      Date.now = () => now + (window.later || 0);
    }, typeof stopped === 'number' ? stopped : null);
  }
  await page.goto(`${origin}/launch.html`);
  await page.evaluate(([kind, data, fake, src, instead]) => {
    if (kind === 'scorm-again') {
      window.API = new window.Scorm12API({ logLevel: 5 });
      window.API.loadFromJSON(data);
      const own = window.API.LMSGetValue;
      window.API.LMSGetValue = (element) => (element in instead ? instead[element] : own.call(window.API, element));
      window.commits = 0;
      window.API.on('LMSCommit', () => { window.commits += 1; });
    } else if (kind) {
      window.API = new Function(`return (${fake})`)()(kind);
    }
    const frame = document.createElement('iframe');
    frame.src = src;
    frame.style.cssText = 'width:1260px;height:890px;border:0';
    document.body.append(frame);
  }, [api, cmi, fakeApi.toString(), depth === 2 ? '/between.html' : `/package/${PAGE}`, given]);
  let frame;
  for (let tries = 0; !frame && tries < 300; tries += 1) {
    frame = page.frames().find((f) => f.url().includes(`/package/${PAGE}`));
    if (!frame) await new Promise((done) => setTimeout(done, 10));
  }
  assert.ok(frame, 'the page was never framed');
  await frame.waitForLoadState('load');
  await drawn(frame);
  if (api === 'scorm-again') await page.waitForFunction(() => window.API.isInitialized());
  else if (api) await page.waitForFunction(() => window.API.calls.length > 0);
  // The page looks for the site in a task after its first step, and marks it.
  await marked(frame, 'site-looked-for');
  return { ...opened, frame };
}

// What the site holds, as scorm-again renders it.
const held = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.API.renderCMIToJSONObject())).cmi);
const listOf = (list) => Object.values(list.childArray ?? list).filter((item) => item && typeof item === 'object' && 'id' in item);
const interactionsOf = (cmi) => listOf(cmi.interactions);
const patternsOf = (item) => Object.values(item.correct_responses.childArray ?? item.correct_responses)
  .filter((r) => r && typeof r === 'object' && 'pattern' in r).map((r) => r.pattern);
// The page leaves for good, as when the learner closes it.
const leave = (page) => page.evaluate(() => new Promise((done) => {
  const frame = document.querySelector('iframe');
  frame.addEventListener('load', done, { once: true });
  frame.src = 'about:blank';
}));

const stepText = (frame) => frame.$eval('[data-step]', (counter) => counter.textContent);
const hashOf = (frame) => frame.evaluate(() => window.location.hash);
// Goes to an address of the page's, once it has drawn the step there.
const goTo = (frame, hash) => frame.evaluate((wanted) => new Promise((done) => {
  if (window.location.hash === wanted) done();
  else {
    document.addEventListener('placed', () => done(), { once: true });
    window.location.hash = wanted;
  }
}), hash);
const versionsOf = (frame) => frame.$$eval('[data-version]', (buttons) => buttons.map((b) => b.dataset.version));

// The question on screen, if any: its id, its choices and whether it is
// closed, with the answer shown.
const questionShown = (frame) => frame.$$eval('[data-question]', (boxes) => boxes
  .filter((box) => box.checkVisibility()).map((box) => ({
    id: box.dataset.question,
    choices: [...box.querySelectorAll('input[type=radio]')].map((input) => input.value),
    chosen: box.querySelector('input:checked')?.value ?? null,
    closed: box.querySelector('fieldset').disabled,
    correct: box.querySelector('[data-feedback]').getAttribute('data-correct'),
  }))[0] ?? null);

// Walks every version of the lesson from its first step to its last,
// checking at each question the choice `pick` names (its index), or none
// when it gives null; pick is told the version's place in the page's and
// the question's in its version. What was asked, where, and answered how.
async function walk(frame, pick) {
  const asked = [];
  const versions = await versionsOf(frame);
  for (const [v, version] of versions.entries()) {
    await goTo(frame, `#version=${version}&step=1`);
    let nth = 0;
    for (;;) {
      const shown = await questionShown(frame);
      if (shown && !shown.closed) {
        const choice = pick(v === versions.length - 1, nth);
        nth += 1;
        const record = { version, id: shown.id, hash: await hashOf(frame), choices: shown.choices, choice: null };
        if (choice !== null) {
          const box = frame.locator(`[data-question="${shown.id}"]`);
          await box.locator('input[type=radio]').nth(choice).check();
          await box.locator('[data-check]').click();
          record.choice = choice;
          // The letter the learner read beside the choice.
          record.letter = await box.locator('input[type=radio]').nth(choice)
            .evaluate((input) => input.labels[0].querySelector('.letter').textContent);
          record.correct = await box.locator('[data-feedback]').getAttribute('data-correct');
          record.misconception = await box.locator('[data-feedback]').getAttribute('data-misconception');
        }
        asked.push(record);
      }
      if (await frame.$eval('[data-next]', (next) => next.disabled)) break;
      const was = await stepText(frame);
      await frame.click('[data-next]');
      await until(frame, '[data-step]', [was]);
    }
  }
  return asked;
}

const LETTERS = 'abcdefghijklmnopqrstuvwxyz';
// SCORM 1.2's CMITime as a run-time takes an interaction's (a point on a
// 24-hour clock), and its CMITimespan (hours in two to four digits).
const CMI_TIME = /^(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d$/;
const CMI_TIMESPAN = /^\d{2,4}:[0-5]\d:[0-5]\d(?:\.\d{1,2})?$/;
const timedAsScormHasIt = (item) => {
  assert.match(item.time, CMI_TIME, `${item.id}'s time`);
  assert.match(item.latency, CMI_TIMESPAN, `${item.id}'s latency`);
};
let session = null; // what the first launch left with the site

describe('a course site\'s run-time hears the lesson and resumes it', () => {
  test('a first launch: each prediction, the score, the place and the status, then leaving', async () => {
    const { page, frame, problems, requests, close } = await launch({ depth: 2 });
    let cmi = await held(page);
    assert.equal(cmi.core.lesson_status, 'incomplete');
    assert.equal(cmi.core.exit, 'suspend');
    // The end of one version is not the end of the lesson.
    const first = Object.keys(traces)[0];
    await goTo(frame, `#step=${shownSteps(traces[first], 'lesson').length}`);
    assert.equal((await held(page)).core.lesson_status, 'incomplete', `only ${first} ended`);

    // The first choice everywhere but the last version's first question,
    // left unanswered.
    const asked = await walk(frame, (lastVersion, nth) => (lastVersion && nth === 0 ? null : 0));
    assert.ok(asked.length >= 2 && asked.some((a) => a.choice === null));
    assert.ok(asked.some((a) => a.correct === 'true') && asked.some((a) => a.correct === 'false'),
      'a mix of right and wrong answers to count');
    const right = asked.filter((a) => a.correct === 'true').length;
    cmi = await held(page);
    assert.equal(cmi.core.lesson_status, 'completed');
    assert.equal(cmi.core.exit, '');
    assert.deepEqual([cmi.core.score.raw, cmi.core.score.min, cmi.core.score.max],
      [String(Math.round((100 * right) / asked.length)), '0', '100']);

    const answered = asked.filter((a) => a.choice !== null);
    const logged = interactionsOf(cmi);
    assert.equal(logged.length, answered.length);
    const ids = new Set();
    logged.forEach((item, n) => {
      const given = answered[n];
      assert.ok(item.id.includes(given.version) && item.id.includes(given.id), item.id);
      ids.add(item.id);
      assert.equal(item.type, 'choice');
      assert.equal(item.student_response, LETTERS[given.choice]);
      assert.equal(`(${item.student_response})`, given.letter, 'the site receives the letter the learner saw');
      const pattern = Object.values(item.correct_responses.childArray ?? item.correct_responses)[0].pattern;
      assert.ok(LETTERS.slice(0, given.choices.length).includes(pattern), pattern);
      assert.equal(pattern === item.student_response, given.correct === 'true');
      assert.equal(item.result, given.correct === 'true' ? 'correct' : 'wrong');
      timedAsScormHasIt(item);
      // A wrong answer that shows a misconception is linked to it.
      assert.deepEqual(listOf(item.objectives).map((objective) => objective.id),
        given.misconception ? [given.misconception] : [], item.id);
    });
    assert.equal(ids.size, logged.length, 'each question an id of its own');
    // Each misconception shown is one objective, whatever the number of
    // answers that showed it.
    const shown = [...new Set(answered.map((given) => given.misconception).filter(Boolean))];
    assert.ok(shown.length > 0, 'a wrong answer that shows a misconception');
    assert.deepEqual(listOf(cmi.objectives).map((objective) => [objective.id, objective.status]).sort(),
      shown.map((id) => [id, 'failed']).sort());

    assert.equal(cmi.core.lesson_location, (await hashOf(frame)).slice(1));
    // Within what SCORM 1.2 keeps of it, with every version a page holds.
    assert.ok(cmi.suspend_data.length > 0 && cmi.suspend_data.length <= 4096, cmi.suspend_data);
    const commits = await page.evaluate(() => window.commits);
    assert.ok(commits >= answered.length, `${commits} commits for ${answered.length} answers`);
    const scoreSaid = await frame.$eval('[data-score]', (score) => score.textContent);

    await leave(page);
    cmi = await held(page);
    assert.match(cmi.core.session_time, /^\d{4}:[0-5]\d:[0-5]\d\.\d\d$/);
    assert.ok(await page.evaluate(() => window.API.isTerminated()), 'LMSFinish on leaving');
    assert.ok((await page.evaluate(() => window.commits)) > commits, 'a commit on leaving');
    assert.deepEqual(problems, []);
    assert.deepEqual(requests.filter((url) => !url.startsWith(origin) && url !== 'about:blank'), []);
    session = { location: cmi.core.lesson_location, suspend: cmi.suspend_data, raw: cmi.core.score.raw,
      asked, scoreSaid, interactions: cmi.interactions, objectives: cmi.objectives };
    await close();
  });

  const resumed = (mastery) => ({ core: { entry: 'resume', lesson_status: 'incomplete',
    lesson_location: session.location }, suspend_data: session.suspend,
  student_data: mastery === undefined ? {} : { mastery_score: mastery } });

  // Each question as the first launch left it: answered and closed, or open.
  async function asFirstLeft(frame) {
    for (const given of session.asked) {
      await goTo(frame, given.hash);
      const shown = await questionShown(frame);
      assert.equal(shown.id, given.id);
      if (given.choice === null) {
        assert.deepEqual([shown.closed, shown.chosen], [false, null], `${given.version} ${given.id} left open`);
      } else {
        assert.deepEqual([shown.closed, shown.chosen, shown.correct], [true, given.choices[given.choice],
          given.correct], `${given.version} ${given.id}`);
      }
    }
  }

  test('launched again: the same place, the answers given and closed, the same score', async () => {
    assert.ok(session, 'the first launch left nothing');
    const { page, frame, problems, close } = await launch({ cmi: resumed() });
    assert.equal(await hashOf(frame), `#${session.location}`);
    assert.equal(await frame.$eval('[data-score]', (score) => score.textContent), session.scoreSaid);
    await asFirstLeft(frame);
    const cmi = await held(page);
    assert.deepEqual([cmi.core.lesson_status, cmi.core.score.raw], ['completed', session.raw]);
    assert.deepEqual(problems, []);
    await close();
  });

  for (const [name, mastery, status] of [['0', () => '0', 'passed'], ['100', () => '100', 'failed'],
    ['the score itself', () => session.raw, 'passed']]) {
    test(`with a mastery score of ${name}, the lesson ${status}`, async () => {
      assert.ok(session, 'the first launch left nothing');
      const { page, close } = await launch({ cmi: resumed(mastery()) });
      assert.equal((await held(page)).core.lesson_status, status);
      await close();
    });
  }

  // What a site keeps of the attempt once the page said it was finished:
  // its exit was empty, so the next launch is not a resume.
  const finished = (core = {}) => ({ core: { entry: '', lesson_status: 'completed', lesson_location: session.location,
    score: { raw: session.raw }, ...core }, suspend_data: session.suspend });

  test('a finished lesson opened again, not to resume: its status, score and answers kept and shown', async () => {
    assert.ok(session, 'the first launch left nothing');
    const { page, frame, problems, close } = await launch({ cmi: finished() });
    let cmi = await held(page);
    assert.deepEqual([cmi.core.lesson_status, cmi.core.score.raw, cmi.core.exit], ['completed', session.raw, '']);
    assert.deepEqual(JSON.parse(cmi.suspend_data), JSON.parse(session.suspend));
    // Shown from the start, each answer as it was given.
    assert.equal(await hashOf(frame), '#step=1');
    await asFirstLeft(frame);
    await leave(page);
    cmi = await held(page);
    assert.deepEqual([cmi.core.lesson_status, cmi.core.score.raw], ['completed', session.raw]);
    assert.deepEqual(JSON.parse(cmi.suspend_data), JSON.parse(session.suspend));
    assert.deepEqual(problems, []);
    await close();
  });

  test('a finished lesson whose saved answers are lost keeps its status and score', async () => {
    assert.ok(session, 'the first launch left nothing');
    const { page, close } = await launch({ cmi: { ...finished(), suspend_data: '' } });
    const cmi = await held(page);
    assert.deepEqual([cmi.core.lesson_status, cmi.core.score.raw], ['completed', session.raw]);
    await close();
  });

  test('in review the learner sees the attempt, and the site\'s record of it is left as it was', async () => {
    assert.ok(session, 'the first launch left nothing');
    const { page, frame, problems, close } = await launch({ cmi: finished({ lesson_status: 'incomplete' }),
      given: { 'cmi.core.lesson_mode': 'review' } });
    await page.evaluate(() => {
      window.written = [];
      const own = window.API.LMSSetValue;
      window.API.LMSSetValue = (element, value) => {
        window.written.push(element);
        return own.call(window.API, element, value);
      };
    });
    await asFirstLeft(frame);
    // The question left open, answered now, changes nothing there.
    const open = session.asked.find((given) => given.choice === null);
    await goTo(frame, open.hash);
    const box = frame.locator(`[data-question="${open.id}"]`);
    await box.locator('input[type=radio]').first().check();
    await box.locator('[data-check]').click();
    await frame.press('body', 'End');
    await leave(page);
    assert.deepEqual(await page.evaluate(() => window.written), []);
    const cmi = await held(page);
    assert.deepEqual([cmi.core.lesson_status, cmi.core.score.raw], ['incomplete', session.raw]);
    assert.equal(cmi.suspend_data, session.suspend);
    assert.equal(interactionsOf(cmi).length, 0);
    assert.deepEqual(problems, []);
    await close();
  });

  test('a second launch adds its predictions after the first launch\'s', async () => {
    assert.ok(session, 'the first launch left nothing');
    const { page, frame, problems, close } = await launch({ cmi: { ...resumed(), interactions: session.interactions,
      objectives: session.objectives } });
    const before = interactionsOf(await held(page));
    const filed = listOf((await held(page)).objectives);
    assert.equal(before.length, session.asked.filter((given) => given.choice !== null).length);
    const open = session.asked.find((given) => given.choice === null);
    await goTo(frame, open.hash);
    const box = frame.locator(`[data-question="${open.id}"]`);
    await box.locator('input[type=radio]').first().check();
    await box.locator('[data-check]').click();
    const after = interactionsOf(await held(page));
    assert.deepEqual(after.slice(0, before.length), before, 'the first launch\'s are kept as they were');
    assert.equal(after.length, before.length + 1);
    assert.ok(after.at(-1).id.includes(open.id), after.at(-1).id);
    // A misconception filed by the first launch is not filed again.
    const objectives = listOf((await held(page)).objectives);
    assert.deepEqual(objectives.slice(0, filed.length), filed);
    assert.equal(new Set(objectives.map((objective) => objective.id)).size, objectives.length);
    assert.deepEqual(problems, []);
    await close();
  });
});

test('each move is an interaction linked to the misconception it shows; the moves done are kept, within SCORM\'s 4,096', async () => {
  const { page, frame, problems, close } = await launch();
  const versions = await versionsOf(frame);
  const expected = [];
  let longest = 0;
  for (const version of versions) {
    for (const move of movesOf(traces[version])) {
      const hash = `#version=${version}&view=simulate&step=${move.n + 1}`;
      await goTo(frame, hash);
      // A wrong move a mistaken model makes, where there is one, then the
      // right one, box by box.
      // The line the step runs, as the source numbers it; a store's right
      // response every box it changes with the value it will hold.
      const line = traces[version].steps[shownSteps(traces[version], 'lesson')[move.n]].line;
      const id = `${version}.step${move.n + 1}.line${line}.${move.kind}`.replace(/[^A-Za-z0-9_.-]/g, '_');
      const pattern = move.kind === 'store' ? move.changes.map((c) => `${c.variable}=${c.to}`).join(',') : null;
      const [wrong] = mistakenMoves(traces[version], move);
      if (wrong) {
        const result = await perform(frame, move.kind, wrong[1]);
        expected.push({ id, pattern, correct: 'wrong', misconception: result.misconception });
        assert.equal(result.misconception, wrong[0]);
      }
      for (const change of move.kind === 'store' ? move.changes : [null]) {
        const result = await perform(frame, move.kind, rightMove(move, change));
        assert.equal(result.correct, 'true');
        expected.push({ id, pattern, correct: 'correct', misconception: null });
        longest = Math.max(longest, (await held(page)).suspend_data.length);
      }
    }
  }
  const cmi = await held(page);
  const moves = interactionsOf(cmi).filter((item) => item.type === 'fill-in');
  assert.equal(moves.length, expected.length);
  moves.forEach((item, k) => {
    const { id, pattern, correct, misconception } = expected[k];
    assert.equal(item.id, id);
    assert.equal(item.result, correct);
    if (pattern) assert.deepEqual(patternsOf(item), [pattern], id);
    assert.ok(item.student_response.length > 0 && item.student_response.length <= 255);
    timedAsScormHasIt(item);
    assert.deepEqual(listOf(item.objectives).map((objective) => objective.id), misconception ? [misconception] : []);
  });
  // The teachers' guide's examples of a move are what the page sends.
  const guide = readFileSync(new URL('../../docs/teachers.md', import.meta.url), 'utf8');
  const sent = new Set(moves.map((item) => item.id));
  const responses = new Set(moves.flatMap((item) => [item.student_response,
    ...patternsOf(item)]).flatMap((r) => r.split(',')));
  const examples = [...guide.matchAll(/`([\w-]+\.step\d+\.line\d+\.\w+)`/g)].map((m) => m[1]);
  assert.ok(examples.length > 0, 'the guide gives no example of a move');
  for (const example of examples.filter((e) => versions.includes(e.split('.')[0]))) {
    assert.ok(sent.has(example), `the guide's ${example} is never sent: ${[...sent].filter((e) => e.startsWith(example.split('.')[0])).join(' ')}`);
  }
  for (const [, example] of guide.matchAll(/`(\w+\.\w+=[^`,]+)`/g)) assert.ok(responses.has(example), `the guide's ${example}`);
  const shown = [...new Set(expected.map((e) => e.misconception).filter(Boolean))];
  assert.deepEqual(listOf(cmi.objectives).map((objective) => objective.id).sort(), shown.sort());
  // Every move of every version done, and still well within what SCORM 1.2 keeps.
  assert.ok(longest > 0 && longest <= 2048, `suspend_data reached ${longest} characters`);
  const left = { suspend: cmi.suspend_data, location: cmi.core.lesson_location };
  await close();

  // Launched again to resume, each step performed is shown done.
  const again = await launch({ cmi: { core: { entry: 'resume', lesson_status: 'incomplete',
    lesson_location: left.location }, suspend_data: left.suspend } });
  for (const version of versions) {
    const move = movesOf(traces[version]).at(-1);
    await goTo(again.frame, `#version=${version}&view=simulate&step=${move.n + 1}`);
    assert.ok(await again.frame.locator('[data-simulate-check]').isDisabled(), `${version} step ${move.n + 1} not kept`);
  }
  assert.deepEqual([...problems, ...again.problems], []);
  await again.close();
});

test('a move shown is not a move performed: apart on screen, in the site\'s data and on resuming; a step only looked at, or tried and not yet done, is neither', async () => {
  const version = versions[0];
  const trace = traces[version];
  const [shown, done, looked] = movesOf(trace);
  const hashAt = (move) => `#version=${version}&view=simulate&step=${move.n + 1}`;
  const line = (move) => trace.steps[shownSteps(trace, 'lesson')[move.n]].line;
  const { page, frame, problems, close } = await launch();
  await goTo(frame, hashAt(shown));
  await frame.click('[data-simulate-show]');
  await goTo(frame, hashAt(done));
  for (const change of done.kind === 'store' ? done.changes : [null]) await perform(frame, done.kind, rightMove(done, change));
  await goTo(frame, hashAt(looked));
  const [[, wrong]] = mistakenMoves(trace, looked);
  assert.equal((await perform(frame, looked.kind, wrong)).correct, 'false');
  await goTo(frame, `#version=${version}&view=simulate&step=1`);
  // Leaving records what the page keeps, after the step looked at too.
  await leave(page);
  const cmi = await held(page);
  const moves = interactionsOf(cmi).filter((item) => item.type === 'fill-in');
  assert.deepEqual(moves.map((item) => [item.id, item.result]), [
    [`${version}.step${shown.n + 1}.line${line(shown)}.${shown.kind}`, 'neutral'],
    ...(done.kind === 'store' ? done.changes : [null]).map(() => [`${version}.step${done.n + 1}.line${line(done)}.${done.kind}`, 'correct']),
    [`${version}.step${looked.n + 1}.line${line(looked)}.${looked.kind}`, 'wrong'],
  ]);
  // Shown, the learner gave nothing, and the site has what was shown.
  assert.equal(moves[0].student_response, '');
  moves.forEach(timedAsScormHasIt);
  assert.ok(patternsOf(moves[0])[0].length > 0);
  const kept = JSON.parse(cmi.suspend_data);
  assert.deepEqual([kept.m, kept.s], [{ [version]: [done.n] }, { [version]: [shown.n] }]);
  await close();

  const again = await launch({ cmi: { core: { entry: 'resume', lesson_status: 'incomplete',
    lesson_location: cmi.core.lesson_location }, suspend_data: cmi.suspend_data } });
  const seen = async (move) => {
    await goTo(again.frame, hashAt(move));
    const feedback = again.frame.locator('[data-simulate-feedback]');
    return { closed: await again.frame.locator('[data-simulate-check]').isDisabled(),
      correct: await feedback.getAttribute('data-correct'), said: await feedback.textContent() };
  };
  // Each value the line writes is in the words, performed or shown.
  const values = (move) => (move.kind === 'store' ? move.changes.map((c) => String(c.to)) : []);
  const afterShown = await seen(shown);
  assert.deepEqual([afterShown.closed, afterShown.correct], [true, null], afterShown.said);
  for (const value of values(shown)) assert.ok(afterShown.said.includes(value), afterShown.said);
  const afterDone = await seen(done);
  assert.deepEqual([afterDone.closed, afterDone.correct], [true, 'true'], afterDone.said);
  for (const value of values(done)) assert.ok(afterDone.said.includes(value), afterDone.said);
  assert.notEqual(afterShown.said, afterDone.said);
  const afterLooked = await seen(looked);
  assert.deepEqual([afterLooked.closed, afterLooked.correct, afterLooked.said], [false, null, '']);
  assert.deepEqual([...problems, ...again.problems], []);
  await again.close();
});

test('the learner\'s language on the site chooses the page\'s, where the page has it', async () => {
  for (const [preferred, language] of [['es', 'es'], ['pt-PT', 'pt-BR'], ['fr', 'en'], ['', 'en']]) {
    const { frame, problems, close } = await launch({ cmi: { student_preference: { language: preferred } } });
    assert.equal(await frame.getAttribute('html', 'lang'), language, preferred);
    assert.equal(await frame.getAttribute(`[data-lang="${language}"]`, 'aria-pressed'), 'true', preferred);
    assert.deepEqual(problems, []);
    await close();
  }
});

test('the place kept with the site leaves out the language, so a resume lands there in any', async () => {
  const { page, frame, problems, close } = await launch();
  await frame.click('[data-lang="es"]');
  await goTo(frame, '#step=3&lang=es');
  const { core } = await held(page);
  assert.equal(core.lesson_location, 'step=3');
  await close();
  const again = await launch({ cmi: { core: { entry: 'resume', lesson_location: core.lesson_location },
    suspend_data: '{"v":1,"a":{},"e":[]}' } });
  assert.equal(await hashOf(again.frame), '#step=3');
  assert.deepEqual(problems.concat(again.problems), []);
  await again.close();
});

test('an hour, two minutes and three seconds on the page is SCORM 1.2\'s 0001:02:03.00', async () => {
  const { page, frame, close } = await launch({ stopped: true });
  await frame.evaluate(() => { window.later = ((1 * 60 + 2) * 60 + 3) * 1000; });
  await leave(page);
  assert.equal((await held(page)).core.session_time, '0001:02:03.00');
  await close();
});

describe('each prediction and move is timed: when the learner answered, and how long after its step was first shown', () => {
  // The page's clock stopped at 07:08:09 UTC, 12:38:09 in Kolkata, and
  // moved on only by the test. The waits, in milliseconds, and what the
  // site must hear of each: its clock time there and its latency.
  const START = Date.UTC(2031, 4, 6, 7, 8, 9);
  const ZONE = 'Asia/Kolkata';
  const first = versions[0];
  const trace = traces[first];
  const [asked, askedNext] = Object.entries(expected(trace)).sort(([, a], [, b]) => a.step - b.step);
  const [moved, shownMove] = movesOf(trace);
  const lessonAt = (question) => `#step=${question.step}`;
  const simulateAt = (move) => `#view=simulate&step=${move.n + 1}`;

  test('on a site that keeps them', async () => {
    assert.ok(asked[1].step > 1, 'the first question is at the first step, where the page opens');
    const { page, frame, problems, close } = await launch({ stopped: START, zone: ZONE });
    const wait = (milliseconds) => frame.evaluate((more) => { window.later = (window.later || 0) + more; }, milliseconds);
    const answer = async (id) => {
      const box = frame.locator(`[data-question="${id}"]`);
      await box.locator('input[type=radio]').first().check();
      await box.locator('[data-check]').click();
    };
    // An hour on the first step, then a minute and a half on the question.
    await wait(3600000);
    await goTo(frame, lessonAt(asked[1]));
    await wait(95250);
    await answer(asked[0]);
    // The next question: stepped away from and back to, timed from its
    // step's first showing.
    await goTo(frame, lessonAt(askedNext[1]));
    await wait(20000);
    await goTo(frame, `#step=${askedNext[1].step - 1}`);
    await wait(10000);
    await goTo(frame, lessonAt(askedNext[1]));
    await wait(5000);
    await answer(askedNext[0]);
    // A move performed, box by box, after 42 seconds; another shown after 7.5.
    await goTo(frame, simulateAt(moved));
    await wait(42000);
    const parts = moved.kind === 'store' ? moved.changes : [null];
    for (const change of parts) await perform(frame, moved.kind, rightMove(moved, change));
    await goTo(frame, simulateAt(shownMove));
    await wait(7500);
    await frame.click('[data-simulate-show]');
    const heard = interactionsOf(await held(page)).map((item) => [item.result === 'neutral' ? 'shown' : item.type,
      item.time, item.latency]);
    assert.deepEqual(heard, [
      ['choice', '13:39:44', '0000:01:35.25'],
      ['choice', '13:40:19', '0000:00:35.00'],
      ...parts.map(() => ['fill-in', '13:41:01', '0000:00:42.00']),
      ['shown', '13:41:08', '0000:00:07.50'],
    ]);
    assert.deepEqual(problems, []);
    await close();
  });

  test('on a site that refuses them, each is heard whole all the same', async () => {
    const { page, frame, problems, close } = await launch({ stopped: START, zone: ZONE });
    await page.evaluate(() => {
      const own = window.API.LMSSetValue;
      window.API.LMSSetValue = (element, value) => (/\.(time|latency)$/.test(element) ? 'false'
        : own.call(window.API, element, value));
    });
    await goTo(frame, lessonAt(asked[1]));
    const box = frame.locator(`[data-question="${asked[0]}"]`);
    await box.locator('input[type=radio]').first().check();
    await box.locator('[data-check]').click();
    await goTo(frame, simulateAt(shownMove));
    await frame.click('[data-simulate-show]');
    const heard = interactionsOf(await held(page)).map((item) => [item.type, item.result, item.time, item.latency]);
    assert.deepEqual(heard.map(([type, result]) => type.length > 0 && result.length > 0), [true, true]);
    assert.deepEqual(heard.map(([, , time, latency]) => [time, latency]), [['', ''], ['', '']]);
    assert.deepEqual(problems, []);
    await close();
  });
});

test('a page kept for going back stays in its session; one left for good ends it', async () => {
  const { page, frame, problems, close } = await launch();
  const commits = await page.evaluate(() => window.commits);
  await frame.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })));
  assert.equal(await page.evaluate(() => window.API.isTerminated()), false, 'LMSFinish on a pagehide that keeps the page');
  assert.ok((await page.evaluate(() => window.commits)) > commits, 'what the learner did is committed all the same');
  // Back from the cache, the learner goes on and the site still hears.
  await frame.click('[data-next]');
  assert.equal((await held(page)).core.lesson_location, 'step=2');
  await leave(page);
  assert.equal(await page.evaluate(() => window.API.isTerminated()), true);
  assert.deepEqual(problems, []);
  await close();
});

test('an API held by the window that opened the page, as a site\'s launch in a new window', async () => {
  const { page, problems, close } = await newPage({ offline: false });
  await page.goto(`${origin}/launch.html`);
  await page.evaluate(() => {
    window.API = new window.Scorm12API({ logLevel: 5 });
  });
  const [opened] = await Promise.all([page.context().waitForEvent('page'),
    page.evaluate((src) => { window.open(src, 'lesson'); }, `/package/${PAGE}`)]);
  await opened.waitForLoadState('load');
  await drawn(opened);
  await page.waitForFunction(() => window.API.isInitialized(), null, { timeout: 5000 });
  await opened.click('[data-next]');
  assert.equal((await held(page)).core.lesson_location, 'step=2');
  assert.deepEqual(problems, []);
  await close();
});

describe('hostile data from the site is ignored: the page starts fresh', { concurrency: 4 }, () => {
  const valid = '{"v":1,"a":{},"e":[]}';
  const cases = [
    ['not the page\'s format', 'step=2', 'viewed=1,2,3|last=31'],
    ['markup as place and data', '<img src=x onerror="document.title=1">', '<b>bold</b>'],
    ['markup as a version', 'step=2', '{"v":1,"a":{"<img src=x>":{}},"e":[]}'],
    ['too long', 'step=2', `${valid}${' '.repeat(4100)}`],
    ['a version the page has not', 'version=by-guess&step=2', valid],
    ['a step the version has not', 'step=9999', valid],
    ['a view the page has not', 'view=all&step=2', valid],
    ['a question the version has not', 'step=2', '{"v":1,"a":{"@first":{"nosuch":"a"}},"e":[]}'],
    ['a choice the question has not', 'step=2', '{"v":1,"a":{"@first":{"@question":"z"}},"e":[]}'],
    ['an answer that is not a letter', 'step=2', '{"v":1,"a":{"@first":{"@question":["a"]}},"e":[]}'],
    ['a later format', 'step=2', '{"v":2,"a":{},"e":[]}'],
    ['more than the page wrote', 'step=2', '{"v":1,"a":{},"e":[],"x":"<b>"}'],
    ['an ended version the page has not', 'step=2', '{"v":1,"a":{},"e":["by-guess"]}'],
    ['moves of a version the page has not', 'step=2', '{"v":1,"a":{},"e":[],"m":{"by-guess":[0]}}'],
    ['a move at a step that asks none', 'step=2', '{"v":1,"a":{},"e":[],"m":{"@first":[9999]}}'],
    ['moves that are not steps', 'step=2', '{"v":1,"a":{},"e":[],"m":{"@first":["0","<b>"]}}'],
    ['moves that are not a list', 'step=2', '{"v":1,"a":{},"e":[],"m":["@first"]}'],
    ['a move at a step of the lesson with none to perform', 'step=2', '{"v":1,"a":{},"e":[],"m":{"@first":[@quiet]}}'],
    ['a move shown at a step with none to perform', 'step=2', '{"v":1,"a":{},"e":[],"s":{"@first":[@quiet]}}'],
    ['a move both performed and shown', 'step=2', '{"v":1,"a":{},"e":[],"m":{"@first":[@move]},"s":{"@first":[@move]}}'],
  ];
  // A step of the first version's lesson with no move, and one with a move.
  const first = Object.keys(traces)[0];
  const moves = movesOf(traces[first]);
  const quiet = shownSteps(traces[first], 'lesson').findIndex((index, n) => !moves.some((m) => m.n === n));
  for (const [name, location, suspend] of cases) {
    test(name, async () => {
      // The first version and one of its questions, as the page names them.
      const data = suspend.replaceAll('@first', first).replace('@question', 'output').replace('@quiet', quiet)
        .replaceAll('@move', moves[0].n);
      const { page, frame, problems, close } = await launch({ cmi: { core: { entry: 'resume' } },
        given: { 'cmi.core.lesson_location': location, 'cmi.suspend_data': data } });
      assert.equal(await hashOf(frame), '#step=1');
      const marked = await frame.evaluate(() => [document.querySelectorAll('main img, main b').length,
        document.title, /onerror|<b>|by-guess|nosuch/.test(document.body.textContent)]);
      assert.deepEqual(marked, [0, 'exchange-demo, step by step', false]);
      // Nothing of it kept: the page writes its own fresh state.
      const cmi = await held(page);
      assert.deepEqual([cmi.core.lesson_status, cmi.core.score.raw], ['incomplete', '0']);
      assert.equal(cmi.core.lesson_location, 'step=1');
      assert.ok(!cmi.suspend_data.includes('<') && cmi.suspend_data.length < 100, cmi.suspend_data);
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

// Answers the question at hand with its first choice and steps to the
// end: the lesson works, whatever the site does.
async function stillWorks(frame) {
  let right;
  await frame.click('[data-next]');
  for (;;) {
    const shown = await questionShown(frame);
    if (shown) {
      const box = frame.locator(`[data-question="${shown.id}"]`);
      await box.locator('input[type=radio]').first().check();
      await box.locator('[data-check]').click();
      right = Number(await box.locator('[data-feedback]').getAttribute('data-correct') === 'true');
      break;
    }
    const was = await stepText(frame);
    await frame.click('[data-next]');
    await until(frame, '[data-step]', [was]);
  }
  await frame.press('body', 'End');
  assert.match(await frame.$eval('[data-score]', (score) => score.textContent),
    new RegExp(`^You predicted ${right} of \\d+ right \\(${right} right, ${1 - right} wrong`));
}

describe('without a working site the page is as it is alone', { concurrency: 4 }, () => {
  test('opened on its own from the site\'s server: no error, nothing stored, no request', async () => {
    const { page, problems, requests, close } = await newPage({ offline: false });
    await page.goto(`${origin}/package/${PAGE}`);
    await drawn(page);
    await stillWorks(page.mainFrame());
    const stored = await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie,
      window.location.hash]);
    assert.deepEqual(stored, [0, 0, '', stored[3]]);
    assert.deepEqual(requests, [`${origin}/package/${PAGE}`]);
    assert.deepEqual(problems, []);
    await close();
  });

  test('framed by a page with no API', async () => {
    const { frame, problems, close } = await launch({ api: null });
    await stillWorks(frame);
    assert.deepEqual(problems, []);
    await close();
  });

  for (const kind of ['throws', 'refuses', 'errs', 'will not start']) {
    test(`an API that ${kind}`, async () => {
      const { page, frame, problems, close } = await launch({ api: kind });
      // Values given with an error code are no values: no resume.
      assert.equal(await hashOf(frame), '#step=1');
      await stillWorks(frame);
      await leave(page);
      const calls = await page.evaluate(() => window.API.calls);
      if (kind === 'will not start') assert.deepEqual(calls, ['LMSInitialize', 'LMSGetLastError'], 'nothing after');
      else assert.ok(calls.includes('LMSInitialize') && calls.includes('LMSCommit') && calls.includes('LMSFinish'));
      // An error is asked for once a call, never again and again.
      const asked = calls.filter((name) => name === 'LMSGetLastError').length;
      assert.ok(asked <= calls.length - asked, `${asked} of ${calls.length} calls ask for the error`);
      calls.forEach((name, n) => assert.ok(name !== 'LMSGetLastError' || calls[n - 1] !== name, 'asked twice running'));
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

describe('the package', () => {
  test('its manifest: SCORM 1.2, one organization, one item, one unit, every file', async () => {
    assert.equal(entries[0], MANIFEST);
    const manifest = readFileSync(join(unpacked, MANIFEST), 'utf8');
    const { page, close } = await newPage();
    await page.goto(`data:text/html,<title>manifest</title>`);
    const read = await page.evaluate(([text, pageText]) => {
      const xml = new DOMParser().parseFromString(text, 'application/xml');
      if (xml.querySelector('parsererror')) return { error: xml.querySelector('parsererror').textContent };
      const CP = 'http://www.imsproject.org/xsd/imscp_rootv1p1p2';
      const ADLCP = 'http://www.adlnet.org/xsd/adlcp_rootv1p2';
      const all = (name) => [...xml.getElementsByTagNameNS(CP, name)];
      const own = new DOMParser().parseFromString(pageText, 'text/html');
      const tidy = (words) => words.replace(/\s+/g, ' ').trim();
      const resources = all('resource');
      return {
        root: [xml.documentElement.namespaceURI, xml.documentElement.localName],
        schema: all('schema').map((e) => e.textContent),
        version: all('schemaversion').map((e) => e.textContent),
        organizations: all('organization').length,
        items: all('item').map((item) => item.getAttribute('identifierref')),
        resources: resources.map((r) => [r.getAttribute('identifier'), r.getAttributeNS(ADLCP, 'scormtype'),
          r.getAttribute('href')]),
        files: all('file').map((file) => file.getAttribute('href')),
        titles: all('title').map((e) => e.textContent),
        described: [...xml.getElementsByTagNameNS('http://www.imsglobal.org/xsd/imsmd_rootv1p2p1', 'langstring')]
          .map((e) => e.textContent),
        pageTitle: tidy(own.title),
      };
    }, [manifest, readFileSync(join(unpacked, PAGE), 'utf8')]);
    await close();
    assert.equal(read.error, undefined, read.error);
    assert.deepEqual(read.root, ['http://www.imsproject.org/xsd/imscp_rootv1p1p2', 'manifest']);
    assert.deepEqual([read.schema, read.version], [['ADL SCORM'], ['1.2']]);
    assert.equal(read.organizations, 1);
    assert.equal(read.items.length, 1);
    assert.equal(read.resources.length, 1);
    const [[identifier, type, href]] = read.resources;
    assert.deepEqual([read.items[0], type, href], [identifier, 'sco', PAGE]);
    // Every file it names is in the zip, and every file of the zip named.
    assert.deepEqual([...read.files].sort(), entries.filter((name) => name !== MANIFEST).sort());
    // The page's own title, and its description: the page's introduction
    // and the program's own summary as its version.json gives it, in the
    // language the page is built in.
    const english = JSON.parse(readFileSync(new URL('../../walkthrough/messages/en.json', import.meta.url), 'utf8'));
    const intro = english['header.intro'].replace(/\*([^*]+)\*|`([^`]+)`/g, (all, strong, code) => strong ?? code);
    assert.deepEqual(read.titles, [read.pageTitle, read.pageTitle]);
    assert.deepEqual(read.described, [english['page.title'], `${intro} ${summaryOf(made.versions[0].name)}`]);
    assert.equal(read.pageTitle, english['page.title']);
    // The page itself, as the build made it.
    assert.ok(readFileSync(join(unpacked, PAGE)).equals(readFileSync(process.env.PAGE)));
  });

  test('the same bytes from the same page, wherever it is and whenever it was made', () => {
    const elsewhere = join(work, 'elsewhere');
    mkdirSync(elsewhere);
    const copy = join(elsewhere, PAGE);
    copyFileSync(process.env.PAGE, copy);
    utimesSync(copy, new Date('2031-05-06T07:08:09Z'), new Date('2031-05-06T07:08:09Z'));
    const made = join(elsewhere, 'package.zip');
    execFileSync(process.env.PYTHON3, [process.env.SCORM_PACKAGER, process.env.MANIFEST, copy, made],
      { env: { ...process.env, TZ: 'Pacific/Kiritimati' } });
    assert.ok(readFileSync(made).equals(readFileSync(process.env.SCORM_PACKAGE)));
  });

  test('a page or a manifest it cannot read, or a zip it cannot write: a clear error and a failure', () => {
    const { MANIFEST: built, PAGE: page } = process.env;
    for (const [given, output, said] of [
      [[built, join(work, 'no-such-page.html')], join(work, 'out.zip'), /no-such-page\.html/],
      [[join(work, 'no-such-manifest.json'), page], join(work, 'out.zip'), /no-such-manifest\.json/],
      [[page, page], join(work, 'out.zip'), /scorm_package: /],
      [[built, page], join(work, 'no-such-folder', 'out.zip'), /cannot write .*no-such-folder/],
    ]) {
      const run = spawnSync(process.env.PYTHON3, [process.env.SCORM_PACKAGER, ...given, output], { encoding: 'utf8' });
      assert.equal(run.status, 1, run.stderr);
      assert.match(run.stderr, said);
    }
  });
});

// SPDX-License-Identifier: MIT
//
// A teacher's versions, from folders outside the tree: a throwaway build of
// the walkthrough configured with them, its page checked in chromium, then
// configured again with one bad folder at a time, and with folders whose
// words lack a language. What the compiler warns of each version, shown
// beside its listing for a teacher's, an error for the built-in ones.
// Besides what browser.mjs
// reads from the environment: CMAKE, SOURCE_DIR and CXX, to configure that
// build, and KEPT_FOR, the build it is kept for.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';
import {
  choiceByWords, manifest, openAfresh, program, shownSteps, until, versions, work, openPanel,
} from './browser.mjs';
import { HEADER, settings } from './throwaway.mjs';

// The throwaway build and its folders, outside the tree: kept for the
// build the environment names (KEPT_FOR), so that a run after another
// builds again only what changed; else the test's own.
const base = process.env.KEPT_FOR
  ? join(tmpdir(), `exchange-demo-versions-${createHash('sha256').update(process.env.KEPT_FOR).digest('hex').slice(0, 16)}`)
  : work;
const build = join(base, 'build');
const cmake = (...args) => spawnSync(process.env.CMAKE, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const configure = (folders) => cmake(...settings(build, folders));

// The mistake a class makes: no temporary, so both end up 4.
const NO_TEMPORARY = `#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    first = second;
    second = first;
}
`;
const THROUGH_SWAP = `#include "exchange_values.hpp"

#include <utility>

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    std::swap(first, second);
}
`;

// Returning the values, the first alternative a teacher puts beside
// references; main takes them with std::tie.
const PAIR_HEADER = `#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#include <cstdint>
#include <tuple>
#include <utility>
std::pair<std::int32_t, std::int32_t> exchange_values(std::int32_t first, std::int32_t second) noexcept;
#endif
`;
const RETURNS_PAIR = `#include "exchange_values.hpp"

std::pair<std::int32_t, std::int32_t> exchange_values(std::int32_t first, std::int32_t second) noexcept
{
    return {second, first};
}
`;
// The slip a teacher makes on purpose: the temporary declared and forgotten,
// which the compiler warns of. Its line quoted in the warning holds markup.
const FORGOTTEN_LINE = 'std::int32_t temporary; // <img src=x onerror=alert(3)>';
const FORGOTTEN = `#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    ${FORGOTTEN_LINE}
    first = second;
    second = first;
}
`;
// A format of words not written in the call, which the program's flags make
// an error by name (-Werror=format-security).
const FORMAT_SLIP = `#include "exchange_values.hpp"

#include <cstdio>

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    const char* said = "exchanging\\n";
    std::printf(said);
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
`;
// And a helper in the header, forgotten too: warned of in the routine and in
// main alike, which both include it.
const FORGOTTEN_HEADER = HEADER.replace('#endif', `static std::int32_t copy_of(std::int32_t value) noexcept
{
    return value;
}
#endif`);
// The compiler's own words for it, in either of its quotes.
const UNUSED = /^(\S+):(\d+):\d+: warning: unused variable [‘']temporary[’'] \[-Wunused-variable\]$/m;
const catalogue = (language) => JSON.parse(readFileSync(join(process.env.SOURCE_DIR, 'walkthrough', 'messages',
  `${language}.json`), 'utf8'));
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// A version's folder, one a name; `files` replace or, as null, leave out
// its files. A file is written only where it differs from what a kept
// folder holds, so that the kept build takes it as unchanged; but always
// with `compiled`, for a test that reads what compiling it says.
const named = new Set();
function folder(name, files = {}, { compiled = false } = {}) {
  assert.ok(!named.has(name), `two folders named ${name}`);
  named.add(name);
  const at = join(base, 'lesson', name);
  mkdirSync(at, { recursive: true });
  const all = {
    'exchange_values.hpp': HEADER,
    'exchange_values.cpp': NO_TEMPORARY,
    'version.json': JSON.stringify({ label: 'No temporary', summary: 'Forget the temporary and see both become 4.' }),
    ...files,
  };
  for (const file of readdirSync(at)) if (!(file in all) || all[file] === null) rmSync(join(at, file));
  for (const [file, text] of Object.entries(all)) {
    const path = join(at, file);
    if (text !== null && (compiled || !existsSync(path) || readFileSync(path, 'utf8') !== text)) writeFileSync(path, text);
  }
  return at;
}

// Words that must stay text, in a label and a summary.
const MARKUP_LABEL = 'No temporary <img src=x onerror=alert(1)>';
const MARKUP_SUMMARY = 'Both become 4: </script><script>alert(2)</script> and <b>no</b> bold.';
const noTemporary = folder('no-temporary', {
  'version.json': JSON.stringify({ label: { fr: 'Sans temporaire', en: MARKUP_LABEL }, summary: MARKUP_SUMMARY }),
});
const throughSwap = folder('through-swap', {
  'exchange_values.cpp': THROUGH_SWAP,
  'version.json': JSON.stringify({ label: 'Through std::swap', summary: 'The library exchanges them.' }),
});
const forgotten = folder('forgotten-temporary', {
  'exchange_values.hpp': FORGOTTEN_HEADER,
  'exchange_values.cpp': FORGOTTEN,
  'version.json': JSON.stringify({
    label: { en: 'Temporary forgotten', es: 'Temporal olvidada', 'pt-BR': 'Temporária esquecida' },
    summary: { en: 'Both end up 4.', es: 'Las dos acaban en 4.', 'pt-BR': 'As duas acabam em 4.' },
  }),
}, { compiled: true });

test('no version\'s name is written in the build\'s CMake, build_page.py or the page\'s scripts', () => {
  const source = process.env.SOURCE_DIR;
  const files = [join(source, 'walkthrough', 'build_page.py'),
    ...readdirSync(join(source, 'cmake')).filter((name) => name.endsWith('.cmake')).map((name) => join(source, 'cmake', name)),
    ...readdirSync(join(source, 'walkthrough', 'page')).filter((name) => name.endsWith('.js'))
      .map((name) => join(source, 'walkthrough', 'page', name))];
  const named = [];
  for (const file of files) {
    const text = readFileSync(file, 'utf8');
    for (const version of versions) {
      if (text.includes(version) || text.includes(version.replace(/-/g, '_'))) named.push(`${file}: ${version}`);
    }
  }
  assert.deepEqual(named, []);
});

const returnsPair = folder('returns-the-pair', {
  'exchange_values.hpp': PAIR_HEADER,
  'exchange_values.cpp': RETURNS_PAIR,
  'version.json': JSON.stringify({ label: 'Returns the pair', summary: 'The routine hands both back; main takes them.',
    call: 'std::tie(x, y) = exchange_values(x, y);' }),
});

describe('a teacher\'s versions from outside the tree', () => {
  let built;
  test('configure and build with three, the page among what is built', () => {
    // Given after the built-in ones, in this order, not by name; warnings
    // made errors, as the walkthrough preset makes them.
    const configured = configure([noTemporary, throughSwap, forgotten, returnsPair]);
    assert.equal(configured.status, 0, configured.stderr);
    const made = cmake('--build', build, '--target', 'walkthrough');
    assert.equal(made.status, 0, made.stdout + made.stderr);
    built = {
      url: pathToFileURL(join(build, 'exchange-demo-walkthrough.html')).href,
      trace: JSON.parse(readFileSync(join(build, 'exchange-demo-no-temporary-trace.json'), 'utf8')),
      output: made.stdout + made.stderr,
    };
  });

  test('the switch follows the list, each label as its characters', async () => {
    const { page, problems, close } = await openAfresh(built.url);
    const buttons = await page.$$eval('[data-version]', (nodes) => nodes.map((n) => [n.dataset.version, n.textContent]));
    // The built-in versions, those of the tree's own folders, then these two:
    // the folders this build was configured with are not that build's.
    const builtIn = manifest.versions.filter((version) => version.folder
      .startsWith(join(process.env.SOURCE_DIR, 'walkthrough', 'versions'))).map((version) => version.name);
    assert.deepEqual(buttons.map(([name]) => name), [...builtIn, 'no-temporary', 'through-swap', 'forgotten-temporary',
      'returns-the-pair']);
    assert.deepEqual(buttons.slice(-4).map(([, label]) => label), [MARKUP_LABEL, 'Through std::swap', 'Temporary forgotten',
      'Returns the pair']);
    assert.equal(await page.textContent('[data-summary="no-temporary"]'), MARKUP_SUMMARY);
    assert.equal(await page.$$eval('img, b, header script', (nodes) => nodes.length), 0);
    assert.deepEqual(problems, []);
    await close();
    // In a language the teacher gave no label in, the English one, though
    // French comes first.
    for (const language of ['es', 'pt-BR']) {
      const other = await openAfresh(`${built.url}#lang=${language}`);
      assert.equal(await other.page.textContent('[data-version="no-temporary"]'), MARKUP_LABEL, language);
      await other.close();
    }
  });

  test('its steps and right answers follow its own trace: both end up 4', async () => {
    const { page, problems, close } = await openAfresh(`${built.url}#version=no-temporary`);
    const lesson = shownSteps(built.trace, 'lesson');
    assert.equal(await page.getAttribute('[data-version="no-temporary"]', 'aria-pressed'), 'true');
    assert.equal(await page.textContent('[data-step]'), `Step 1 of ${lesson.length}`);
    assert.equal(built.trace.steps.at(-1).stdout, '3 4\n4 4\n');
    let asked = 0;
    for (let n = 1; n <= lesson.length; n += 1) {
      if (n > 1) await page.keyboard.press('ArrowRight');
      const box = page.locator('[data-question="output"]');
      if (!(await box.isVisible())) continue;
      asked += 1;
      await choiceByWords(box, '4 4').check();
      await box.locator('[data-check]').click();
      assert.equal(await box.locator('[data-feedback]').getAttribute('data-correct'), 'true');
    }
    assert.equal(asked, 1);
    assert.deepEqual(problems, []);
    await close();
  });

  test('a routine that returns the pair, taken by std::tie: its main calls it so, and its lesson ends on "4 3"', async () => {
    const trace = JSON.parse(readFileSync(join(build, 'exchange-demo-returns-the-pair-trace.json'), 'utf8'));
    const main = Object.entries(trace.sources).find(([file]) => file.endsWith('main.cpp'))[1];
    assert.ok(main.split('\n').some((line) => line.trim() === 'std::tie(x, y) = exchange_values(x, y);'));
    assert.equal(trace.steps.at(-1).stdout, '3 4\n4 3\n');
    // Each return to main, by the function it came back from: the pair
    // handed back as its two numbers, nothing from the void helper.
    const returns = trace.steps.flatMap((step, n) => (step.event === 'return'
      ? [[trace.steps[n - 1].function, step.returned ?? null]] : []));
    assert.deepEqual(returns, [['note_write_failure', null],
      ['exchange_values', { function: 'exchange_values', type: 'std::pair<int, int>', value: [4, 3] }],
      ['note_write_failure', null]]);
    const lesson = shownSteps(trace, 'lesson');
    const { page, problems, close } = await openAfresh(`${built.url}#version=returns-the-pair&step=${lesson.length}`);
    assert.equal(await page.textContent('[data-step]'), `Step ${lesson.length} of ${lesson.length}`);
    assert.equal(await page.textContent('[data-output]'), '3 4\n4 3\n');
    assert.deepEqual(problems, []);
    await close();
  });

  test('"What ships" counts its own listing, not by reference\'s', async () => {
    // Moves alone, as these routines make: from brackets a load, into them a store.
    const counted = (entry) => {
      const texts = entry.instructions.map((instruction) => instruction.text);
      const loads = texts.filter((t) => /\.load|^mov\s+\w+,.*\[/.test(t)).length;
      const stores = texts.filter((t) => /\.store|^mov\s+.*\[[^\]]*\],/.test(t)).length;
      return `${loads} load${loads === 1 ? '' : 's'} from memory and ${stores} store${stores === 1 ? '' : 's'} to it`;
    };
    const reference = JSON.parse(readFileSync(join(build, 'exchange-demo-trace.json'), 'utf8'));
    const { page, close } = await openAfresh(`${built.url}#version=no-temporary`);
    await openPanel(page);
    const said = await page.$$eval('[data-shipped] [data-memory]', (nodes) => nodes.map((n) => n.textContent));
    // By reference's listing and this version's, for each target.
    const want = reference.shipped.flatMap((entry, n) => [entry, built.trace.shipped[n]]).map(counted);
    assert.equal(said.length, want.length);
    said.forEach((words, n) => assert.ok(words.includes(`: ${want[n]}`), `${words} / ${want[n]}`));
    assert.notEqual(want[0], want[1]);
    await close();
  });

  test('a slip the compiler warns of builds on, the build naming its folder, and the page shows the warning beside its listing', async () => {
    // The compiler's warning at the folder's own path, a warning and no error.
    assert.match(built.output, new RegExp(`${escaped(forgotten)}/exchange_values\\.cpp:\\d+:\\d+: warning: unused variable `
      + '[‘\']temporary[’\'] \\[-Wunused-variable\\]'));
    const { page, problems, close } = await openAfresh(`${built.url}#version=forgotten-temporary`);
    // In the sources' pane, after the listings.
    const box = page.locator('section.code #sources ~ [data-compiled]');
    assert.ok(await box.isVisible());
    const text = await box.locator('pre').textContent();
    const [, file, line] = UNUSED.exec(text) || assert.fail(text);
    // Its place as the listing names it: the line that declares temporary.
    const declared = page.locator(`.source[aria-label="${file}"] li[data-line="${line}"]`);
    assert.equal(await declared.locator('code').textContent(), `    ${FORGOTTEN_LINE}`);
    assert.ok(await declared.isVisible());
    // The quoted line's markup as characters; none of the build's own places.
    assert.ok(text.includes(FORGOTTEN_LINE), text);
    assert.equal(await page.$$eval('img', (nodes) => nodes.length), 0);
    for (const place of [base, process.env.SOURCE_DIR]) assert.ok(!text.includes(place), text);
    // The header's warning once, though both sources include it.
    assert.equal(text.match(/copy_of.*defined but not used \[-Wunused-function\]$/gm)?.length, 1, text);
    // Every line that names no file as the compiler printed it in the build.
    for (const said of text.split('\n').filter((l) => l.trim() && !/\.[ch]pp\b/.test(l))) {
      assert.ok(built.output.includes(said), said);
    }
    // The heading in each language as the learner switches; the compiler's
    // words as they are.
    for (const language of ['es', 'pt-BR', 'en']) {
      await page.click(`[data-lang="${language}"]`);
      assert.equal(await box.locator('h3').textContent(), catalogue(language)['compiled.heading'], language);
      assert.equal(await box.locator('pre').textContent(), text, language);
    }
    // No box for the others, the built-in ones and the teacher's alike, each
    // come to from this one.
    const others = (await page.$$eval('[data-version]', (nodes) => nodes.map((n) => n.dataset.version)))
      .filter((name) => name !== 'forgotten-temporary');
    assert.ok(others.includes(program) && others.includes('through-swap'), others);
    for (const name of others) {
      await page.click('[data-version="forgotten-temporary"]');
      await page.locator('[data-version="forgotten-temporary"][aria-pressed="true"]').waitFor();
      assert.ok(await box.isVisible(), `back from ${name}`);
      await page.click(`[data-version="${name}"]`);
      await page.locator(`[data-version="${name}"][aria-pressed="true"]`).waitFor();
      assert.equal(await box.isVisible(), false, name);
    }
    assert.deepEqual(problems, []);
    await close();
  });

  // Last of these, as it leaves the page built with the changed call.
  test('a version.json whose call changes: the next build derives its main again', () => {
    const file = join(throughSwap, 'version.json');
    const was = readFileSync(file, 'utf8');
    const changed = 'exchange_values(x,y);';
    writeFileSync(file, JSON.stringify({ ...JSON.parse(was), call: changed }));
    try {
      const made = cmake('--build', build, '--target', 'walkthrough');
      assert.equal(made.status, 0, made.stdout + made.stderr);
      const { sources } = JSON.parse(readFileSync(join(build, 'exchange-demo-through-swap-trace.json'), 'utf8'));
      const [, main] = Object.entries(sources).find(([name]) => name.endsWith('/main.cpp'));
      assert.ok(main.split('\n').some((line) => line.trim() === changed), 'the trace shows the old call');
    } finally {
      writeFileSync(file, was);
    }
  });
});

describe('room for ten: the page with seven versions of a teacher\'s beside the three built-in ones', () => {
  // Each of them as large as the largest the build traced, under a name of its own.
  const largest = manifest.versions.slice(1).reduce((a, b) => (statSync(a.trace).size >= statSync(b.trace).size ? a : b));
  const withTeachers = (count) => {
    const file = join(work, `with-${count}.json`);
    writeFileSync(file, JSON.stringify({ ...manifest, versions: [...manifest.versions.slice(0, 3),
      ...Array.from({ length: count }, (unused, n) => ({ ...largest, name: `teacher-${n + 1}`, program: false }))] }));
    const page = join(work, `with-${count}.html`);
    return { page, run: spawnSync(process.env.PYTHON3, [process.env.BUILD_PAGE, file, page], { encoding: 'utf8' }) };
  };

  test('ten versions make one page of at most 400 KB, and each is there to choose and run', async () => {
    const { page, run } = withTeachers(7);
    assert.equal(run.status, 0, run.stderr);
    assert.ok(statSync(page).size <= 400 * 1024, `${statSync(page).size} bytes`);
    const { page: opened, problems, close } = await openAfresh(`${pathToFileURL(page).href}#version=teacher-7`);
    assert.equal((await opened.$$eval('[data-version]', (buttons) => buttons.length)), 10);
    assert.equal(await opened.getAttribute('[data-version="teacher-7"]', 'aria-pressed'), 'true');
    await opened.click('[data-run]');
    await until(opened, '[data-run-status]', ['not run yet', 'running']);
    assert.equal(await opened.textContent('[data-run-output]'),
      JSON.parse(readFileSync(largest.trace, 'utf8')).steps.at(-1).stdout);
    assert.deepEqual(problems, []);
    await close();
  });

  test('a page over its budget stops the build, saying what each version costs', () => {
    // As many as put it some three versions over: what one more costs,
    // from the pages with one and with seven.
    const [one, seven] = [1, 7].map((count) => {
      const made = withTeachers(count);
      assert.equal(made.run.status, 0, made.run.stderr);
      return statSync(made.page).size;
    });
    const count = Math.ceil((409600 - one) / ((seven - one) / 6)) + 4;
    const { page, run } = withTeachers(count);
    assert.equal(run.status, 1);
    assert.match(run.stderr, new RegExp(`the page is \\d+ bytes, over its 409600; each version beside the program costs it by-\\S+ \\d+, .*teacher-${count} \\d+`));
    // What to do: the last given left out until the page fits, or each
    // version smaller by its share of what is over.
    const [, size] = /the page is (\d+) bytes/.exec(run.stderr).map(Number);
    const listed = /costs it (.*?); to fit/.exec(run.stderr)[1];
    const costs = listed.split(', ').map((entry) => entry.split(' ')).map(([name, cost]) => [name, Number(cost)]);
    const over = size - 409600;
    const [, named, each] = /to fit, leave out (.+), or make each version beside the program (\d+) bytes smaller/.exec(run.stderr);
    const out = named.split(/, | and /);
    const saved = (names) => names.reduce((sum, name) => sum + costs.find(([n]) => n === name)[1], 0);
    assert.deepEqual(out, costs.slice(-out.length).map(([name]) => name).reverse());
    assert.ok(saved(out) >= over && saved(out.slice(0, -1)) < over, `${out} for ${over} over`);
    assert.ok(Number(each) * costs.length >= over && (Number(each) - 1) * costs.length < over);
    // Done as it says, the page fits.
    assert.ok(out.every((name) => name.startsWith('teacher-')), named);
    assert.ok(out.length > 1, named);
    assert.equal(withTeachers(count - out.length).run.status, 0);
    assert.ok(!existsSync(page), 'a page over budget was written');
  });
});

// The tree's own files, copied to a folder of the test's.
function copyOfTree(name) {
  const source = join(work, name);
  cpSync(process.env.SOURCE_DIR, source, { recursive: true, filter: (path) => {
    const parts = relative(process.env.SOURCE_DIR, path).split(sep);
    return !['build', '.git'].includes(parts[0]) && !parts.includes('node_modules');
  } });
  return source;
}

describe('what the compiler warns of a version', () => {
  test('a warning the program\'s flags make an error by name is a warning in a teacher\'s version', () => {
    const at = folder('format-slip', { 'exchange_values.cpp': FORMAT_SLIP }, { compiled: true });
    assert.equal(configure([at]).status, 0);
    const made = cmake('--build', build, '--target', 'walkthrough-format-slip-routine');
    assert.equal(made.status, 0, made.stdout);
    assert.match(made.stdout, /exchange_values\.cpp:\d+:\d+: warning: format not a string literal and no format arguments \[-Wformat-security\]/);
  });

  test('a built-in version\'s warning is still an error', () => {
    const source = copyOfTree('strict');
    const slip = join(source, 'walkthrough', 'versions', 'slip');
    mkdirSync(slip);
    writeFileSync(join(slip, 'exchange_values.hpp'), HEADER);
    writeFileSync(join(slip, 'exchange_values.cpp'), FORGOTTEN);
    writeFileSync(join(slip, 'version.json'), JSON.stringify({ label: 'Slip', summary: 'S.' }));
    const binary = join(work, 'strict-build');
    const configured = cmake('-S', source, '-B', binary, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Debug',
      '-DEXCHANGE_DEMO_DEVELOPER=ON', '-DEXCHANGE_DEMO_WALKTHROUGH=ON', '-DEXCHANGE_DEMO_LINT=OFF',
      '-DCMAKE_COMPILE_WARNING_AS_ERROR=ON', `-DCMAKE_CXX_COMPILER=${process.env.CXX}`);
    assert.equal(configured.status, 0, configured.stderr);
    const made = cmake('--build', binary, '--target', 'walkthrough-slip-routine');
    assert.notEqual(made.status, 0);
    assert.match(made.stdout, new RegExp(`${escaped(slip)}/exchange_values\\.cpp:\\d+:\\d+: error: unused variable `
      + '[‘\']temporary[’\'] \\[-Werror=unused-variable\\]'));
  });
});

describe('a bad folder stops the build, named', () => {
  const call = (text) => JSON.stringify({ label: 'Late', summary: 'S.', call: text });
  const cases = [
    ['a missing file', folder('missing', { 'exchange_values.cpp': null }), /missing: no exchange_values\.cpp/],
    ['version.json not JSON', folder('not-json', { 'version.json': '{"label": "A",' }), /not-json: version\.json is not valid JSON/],
    ['an unknown key', folder('unknown', { 'version.json': '{"label": "A", "summary": "S.", "colour": "red"}' }),
      /unknown: version\.json has an unknown key "colour"/],
    ['an empty label', folder('empty', { 'version.json': '{"label": " ", "summary": "S."}' }), /empty: version\.json's label is empty/],
    ['a label in no language', folder('no-language', { 'version.json': '{"label": {}, "summary": "S."}' }),
      /no-language: version\.json's label is an object of no language; give its words in one at least/],
    ['a label over 60 characters', folder('long', { 'version.json': JSON.stringify({ label: 'é'.repeat(61), summary: 'S.' }) }),
      /long: version\.json's label is 61 characters long, over 60/],
    ['a name taken', folder('by-value'), /by-value: the version by-value is there already/],
    ['the program\'s own name', folder('by-reference'),
      /by-reference: the version by-reference is there already, from \S*walkthrough\/versions\/by-reference/],
    ['a second program\'s own', folder('second', { 'exchange_values.hpp': null, 'exchange_values.cpp': null,
      'version.json': '{"program": true, "label": "Mine", "summary": "S."}' }),
    /second: the program's own version is there already, \S*walkthrough\/versions\/by-reference/],
    ['a name of other characters', folder('No_Temporary'), /No_Temporary: a version's folder is named in lowercase/],
    ['a call main does not make', folder('swapped', { 'version.json': call('exchange_values(&y, &x);') }),
      /swapped: version\.json's call "exchange_values\(&y, &x\);" matches no call in .*main\.cpp/],
    // A line ends at \n, \r or both, for the compiler as for the tracer.
    ...[['lf', '\n'], ['cr', '\r'], ['crlf', '\r\n']].map(([name, ending]) => [`a call over two lines (${name})`,
      folder(`two-lines-${name}`, { 'version.json': call(`exchange_values(&x,${ending}&y);`) }),
      new RegExp(`two-lines-${name}: version\\.json's call "exchange_values\\(&x,${JSON.stringify(ending).slice(1, -1)
        .replace(/\\/g, '\\\\')}&y\\);" holds a line break`)]),
  ];
  for (const [name, at, message] of cases) {
    test(name, () => {
      const run = configure([at]);
      assert.notEqual(run.status, 0);
      // As CMake wraps it.
      const said = run.stderr.replace(/\s+/g, ' ');
      assert.match(said, message);
      // One message, with the folder's whole path.
      assert.ok(said.includes(at), run.stderr);
      assert.equal(run.stderr.match(/CMake Error/g).length, 1, run.stderr);
    });
  }

  // The program's own folder is the tree's, so it is changed in a copy of
  // the tree, configured in a build of its own.
  test('the program\'s own folder with a call of its own', () => {
    const source = copyOfTree('source');
    const own = join(source, 'walkthrough', 'versions', program);
    const settings = JSON.parse(readFileSync(join(own, 'version.json'), 'utf8'));
    writeFileSync(join(own, 'version.json'), JSON.stringify({ ...settings, call: 'exchange_values(&x, &y);' }));
    const run = cmake('-S', source, '-B', join(work, 'own-call'), '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Debug',
      '-DEXCHANGE_DEMO_DEVELOPER=ON', '-DEXCHANGE_DEMO_WALKTHROUGH=ON', '-DEXCHANGE_DEMO_LINT=OFF',
      `-DCMAKE_CXX_COMPILER=${process.env.CXX}`);
    assert.notEqual(run.status, 0);
    const said = run.stderr.replace(/\s+/g, ' ');
    assert.ok(said.includes(`${own}: version.json gives a call, but this is the program's own version: `
      + 'its call is the one in the program\'s main, and cannot be changed here'), run.stderr);
    assert.equal(run.stderr.match(/CMake Error/g).length, 1, run.stderr);
  });

  test('a routine that does not compile, in the compiler\'s words', () => {
    const at = folder('broken', { 'exchange_values.cpp': `${NO_TEMPORARY}int broken = ;\n` });
    assert.equal(configure([at]).status, 0);
    const page = join(build, 'exchange-demo-walkthrough.html');
    const made = cmake('--build', build, '--target', 'walkthrough');
    assert.notEqual(made.status, 0);
    assert.match(made.stdout, new RegExp(`${at.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/exchange_values\\.cpp:\\d+:\\d+: error`));
    // The page of the last good build is not made again without it.
    assert.ok(!existsSync(page) || !readFileSync(page, 'utf8').includes('data-version="broken"'));
  });
});

describe('a label or summary without one of the page\'s languages: named at configure, and the build goes on', () => {
  const LABEL = { en: 'Temporary forgotten', es: 'Temporal olvidada', 'pt-BR': 'Temporária esquecida' };
  const SUMMARY = { en: 'Both end up 4.', es: 'Las dos acaban en 4.', 'pt-BR': 'As duas acabam em 4.' };
  const plain = (key) => `version.json's ${key} is a plain string, in no language in particular: the English, `
    + 'Spanish and Brazilian Portuguese pages all show it as it is. To give it in each, make it an object keyed by '
    + 'language, such as {"en": "...", "es": "..."}';
  const cases = [
    ['a label without one', 'without-es', { label: { en: LABEL.en, 'pt-BR': LABEL['pt-BR'] }, summary: SUMMARY },
      ['version.json\'s label has no es: the Spanish page shows it in English']],
    ['a summary in English alone', 'english-alone', { label: LABEL, summary: { en: SUMMARY.en } },
      ['version.json\'s summary has no es or pt-BR: the Spanish and Brazilian Portuguese pages show it in English']],
    // Shown in the first given, where English is not.
    ['a label without English', 'without-english', { label: { 'pt-BR': LABEL['pt-BR'], es: LABEL.es }, summary: SUMMARY },
      ['version.json\'s label has no en: the English page shows it in Brazilian Portuguese']],
    ['a label and a summary as plain strings', 'plain', { label: LABEL.en, summary: SUMMARY.en },
      [plain('label'), plain('summary')]],
    ['every language given', 'complete', { label: LABEL, summary: SUMMARY }, []],
  ].map(([name, at, words, said]) => [name, folder(at, { 'version.json': JSON.stringify(words) }), said]);

  let warned;
  test('configured with them all', () => {
    const run = configure(cases.map(([, at]) => at));
    assert.equal(run.status, 0, run.stderr);
    assert.doesNotMatch(run.stderr, /CMake Error/);
    // Each warning's words, as CMake wraps them.
    warned = run.stderr.split(/^CMake Warning/m).slice(1)
      .map((block) => block.split(/\nCall Stack/)[0].replace(/^[^\n]*\n/, '').replace(/\s+/g, ' ').trim());
    // None of the built-in versions', given in every language.
    assert.deepEqual(warned.filter((words) => words.includes(join('walkthrough', 'versions'))), []);
  });
  for (const [name, at, said] of cases) {
    test(name, () => {
      assert.deepEqual(warned.filter((words) => words.includes(`${at}:`)),
        said.map((words) => `exchange-demo: walkthrough version ${at}: ${words}`));
    });
  }
});

// SPDX-License-Identifier: MIT
//
// A teacher's versions that cannot be traced: one that loops, crashes,
// leaves early, never calls its routine, calls itself or prints otherwise
// when nobody watches. Each must stop the build with one message naming its folder and
// what happened, with no traceback, within the limits the teachers' guide
// states. A throwaway build is configured with all of them and builds their
// programs alone; each is then traced by the command the build's own rule
// runs, all at once; and one goes through the whole build, configured
// alone. From the environment: CMAKE, SOURCE_DIR and CXX.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { HEADER, settings } from './throwaway.mjs';

// As docs/teachers.md states them.
const LINE_LIMIT = 500;
const TIME_LIMIT = 30;
// What a tracer may take beyond its limit: starting, and stopping gdb.
const SLACK = 5;

const work = mkdtempSync(join(tmpdir(), 'walkthrough-broken-'));
after(() => rmSync(work, { recursive: true, force: true }));

// A command's status and output, once it ends or has been stopped after
// `seconds`: its process group is sent SIGTERM, which the tracer passes on
// to gdb and the traced program, then SIGKILL.
function run(command, args, seconds, options = {}) {
  return new Promise((resolve) => {
    const started = performance.now();
    const child = spawn(command, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...options });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8').on('data', (text) => { stdout += text; });
    child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
    let stopped = false;
    const stop = (signal) => { try { process.kill(-child.pid, signal); } catch { /* ended */ } };
    const timer = setTimeout(() => {
      stopped = true;
      stop('SIGTERM');
      setTimeout(() => stop('SIGKILL'), 5000).unref();
    }, seconds * 1000);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr, stopped, seconds: (performance.now() - started) / 1000 });
    });
  });
}

const cmake = (seconds, ...args) => run(process.env.CMAKE, args, seconds);
const configure = (build, folders) => cmake(120, ...settings(build, folders));
const SIGNATURE = 'void exchange_values(std::int32_t& first, std::int32_t& second) noexcept';

// Each version's routine, its line numbers those the messages name, and
// what its message must say after its folder's path and a colon: the words,
// or a pattern where the line may be any of a loop's.
const cases = [
  {
    name: 'forever',
    what: 'a loop that never ends',
    source: `#include "exchange_values.hpp"

${SIGNATURE}
{
    for (;;) {
        const std::int32_t temporary = first;
        first = second;
        second = temporary;
    }
}
`,
    message: new RegExp(`^exchange_values ran more than ${LINE_LIMIT} lines: a loop that never ends\\? `
      + 'It was at line [5-9] of exchange_values\\.cpp, in exchange_values$'),
  },
  {
    name: 'spins',
    what: 'a loop on one line',
    source: `#include "exchange_values.hpp"

${SIGNATURE}
{
    first = second;
    for (;;) {}
}
`,
    message: `exchange_values ran more than ${LINE_LIMIT} lines: a loop that never ends? `
      + 'It was at line 6 of exchange_values.cpp, in exchange_values',
  },
  {
    name: 'sleeps',
    what: 'a call that never returns, which leaves gdb itself waiting',
    source: `#include "exchange_values.hpp"

#include <unistd.h>

${SIGNATURE}
{
    first = second;
    static_cast<void>(sleep(3600));
}
`,
    message: `tracing it took more than ${TIME_LIMIT} seconds: a loop that never ends, or a call that never returns? `
      + 'It was at line 8 of exchange_values.cpp, in exchange_values',
  },
  {
    name: 'aborts',
    what: 'std::abort',
    source: `#include "exchange_values.hpp"

#include <cstdlib>

${SIGNATURE}
{
    first = second;
    std::abort();
}
`,
    message: 'the program was killed by SIGABRT (Aborted) before returning to main. It was at line 8 of '
      + 'exchange_values.cpp, in exchange_values',
  },
  {
    name: 'null',
    what: 'a store through a null pointer',
    source: `#include "exchange_values.hpp"

${SIGNATURE}
{
    std::int32_t* nowhere = nullptr;
    *nowhere = first;
    first = second;
}
`,
    message: 'the program was killed by SIGSEGV (Segmentation fault) before returning to main. '
      + 'It was at line 6 of exchange_values.cpp, in exchange_values',
  },
  {
    name: 'lost',
    what: 'a reference bound to no object',
    source: `#include "exchange_values.hpp"

${SIGNATURE}
{
    std::int32_t* nowhere = nullptr;
    std::int32_t& lost = *nowhere;
    first = second;
    second = lost;
}
`,
    message: 'gdb could not read a variable: Cannot access memory at address 0x0: a reference bound to no object? '
      + 'It was at line 7 of exchange_values.cpp, in exchange_values',
  },
  {
    name: 'exits',
    what: 'std::exit',
    source: `#include "exchange_values.hpp"

#include <cstdlib>

${SIGNATURE}
{
    first = second;
    std::exit(3);
}
`,
    message: 'the program ended with status 3 before returning to main. It was at line 8 of exchange_values.cpp, '
      + 'in exchange_values',
  },
  {
    name: 'quick-exit',
    what: 'std::_Exit, with a status of success',
    source: `#include "exchange_values.hpp"

#include <cstdlib>

${SIGNATURE}
{
    second = first;
    std::_Exit(0);
}
`,
    message: 'the program ended with status 0 before returning to main. It was at line 8 of exchange_values.cpp, '
      + 'in exchange_values',
  },
  {
    name: 'early',
    what: 'a static initialiser that exits',
    source: `#include "exchange_values.hpp"

#include <cstdlib>

namespace {
int leave()
{
    std::exit(4);
}
[[maybe_unused]] const int left = leave();
} // namespace

${SIGNATURE}
{
    first = second;
}
`,
    message: 'the program ended with status 4 before main began: a static initialiser? It was at line 8 of '
      + 'exchange_values.cpp, in leave',
  },
  {
    name: 'early-abort',
    what: 'a static initialiser that aborts',
    source: `#include "exchange_values.hpp"

#include <cstdlib>

namespace {
int leave()
{
    std::abort();
}
[[maybe_unused]] const int left = leave();
} // namespace

${SIGNATURE}
{
    first = second;
}
`,
    message: 'the program was killed by SIGABRT (Aborted) before main began: a static initialiser? '
      + 'It was at line 8 of exchange_values.cpp, in leave',
  },
  {
    name: 'early-forever',
    what: 'a static initialiser that never ends',
    source: `#include "exchange_values.hpp"

namespace {
int hold()
{
    for (;;) {
    }
}
[[maybe_unused]] const int held = hold();
} // namespace

${SIGNATURE}
{
    first = second;
}
`,
    message: `tracing it took more than ${TIME_LIMIT} seconds: a loop that never ends, or a call that never returns? `
      + 'It had not reached main: a static initialiser?',
  },
  {
    name: 'uncalled',
    what: 'a macro in the header that makes main\'s call nothing',
    header: `${HEADER}#define exchange_values(first, second) static_cast<void>(0)
`,
    source: `#include "exchange_values.hpp"

void (exchange_values)(std::int32_t& first, std::int32_t& second) noexcept
{
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
`,
    message: 'main ran to its end without calling exchange_values: does exchange_values.hpp make its call '
      + 'something else, such as by a macro?',
  },
  {
    name: 'calls-itself',
    what: 'a routine that calls itself, whose two calls\' boxes would share their names',
    source: `#include "exchange_values.hpp"

${SIGNATURE}
{
    if (first < second) {
        exchange_values(second, first);
        return;
    }
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
`,
    message: 'exchange_values is called again while a call of it is still running: the page names a variable by '
      + 'its function and its name, so it cannot tell one call\'s from the other\'s. It was at line 6 of '
      + 'exchange_values.cpp, in exchange_values',
  },
  {
    name: 'watched',
    what: 'an exchange only while a debugger watches',
    source: `#include "exchange_values.hpp"

#include <cstdio>
#include <cstring>

${SIGNATURE}
{
    char status[4096] = {};
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file != nullptr) {
        static_cast<void>(std::fread(status, 1, sizeof status - 1, file));
        static_cast<void>(std::fclose(file));
    }
    if (std::strstr(status, "TracerPid:\\t0\\n") == nullptr) {
        const std::int32_t temporary = first;
        first = second;
        second = temporary;
    }
}
`,
    // The outputs as JSON writes them: \n for each line's end.
    message: 'run outside gdb, it printed "3 4\\n3 4\\n" and ended with status 0, but its trace shows '
      + '"3 4\\n4 3\\n" and that it ended with status 0: does it read memory it never set, or act otherwise '
      + 'when watched?',
  },
];

function folder(at, version) {
  mkdirSync(at, { recursive: true });
  writeFileSync(join(at, 'exchange_values.hpp'), version.header ?? HEADER);
  writeFileSync(join(at, 'exchange_values.cpp'), version.source);
  writeFileSync(join(at, 'version.json'), JSON.stringify({ label: version.name, summary: `${version.what}.` }));
  return at;
}

// What a failed trace printed, as one message after its folder; and that
// nothing else was.
function assertMessage(said, at, message) {
  assert.ok(!said.includes('Traceback'), said);
  const lines = said.split('\n').filter((line) => line.startsWith('trace: '));
  assert.equal(lines.length, 1, said);
  const prefix = `trace: ${at}: `;
  assert.ok(lines[0].startsWith(prefix), `${lines[0]}\n  does not name ${at}`);
  const words = lines[0].slice(prefix.length);
  if (typeof message === 'string') assert.equal(words, message);
  else assert.match(words, message);
}

describe('a version that cannot be traced stops its trace, named, within the limits', { concurrency: true }, () => {
  const build = join(work, 'all');
  const at = (version) => join(work, 'lesson', version.name);
  let built;
  before(async () => {
    const configured = await configure(build, cases.map((version) => folder(at(version), version)));
    assert.equal(configured.status, 0, configured.stderr);
    // Their programs alone: the release builds, which the traces wait on, are
    // no part of what is tried here.
    const made = await cmake(240, '--build', build, '--target', ...cases.map((version) => `walkthrough-${version.name}`));
    assert.equal(made.status, 0, made.stdout + made.stderr);
    built = true;
  });

  for (const version of cases) {
    test(`${version.name}: ${version.what}`, async () => {
      assert.ok(built);
      const trace = `exchange-demo-${version.name}-trace.json`;
      // The build's own command for this trace.
      const listed = await cmake(60, '--build', build, '--', '-t', 'commands', '-s', trace);
      assert.equal(listed.status, 0, listed.stderr);
      const command = listed.stdout.trim();
      assert.ok(command.includes('/walkthrough/trace '), command);
      const traced = await run('/bin/sh', ['-c', command], TIME_LIMIT + 3 * SLACK);
      assert.ok(!traced.stopped, `still tracing after ${traced.seconds} s`);
      assert.notEqual(traced.status, 0);
      assertMessage(traced.stdout + traced.stderr, at(version), version.message);
      assert.ok(traced.seconds <= TIME_LIMIT + SLACK, `${traced.seconds} s`);
      assert.ok(!existsSync(join(build, trace)), 'a trace was written');
    });
  }

  test('through the whole build, configured with it alone: the build stops, naming it', async () => {
    const version = cases.find((each) => each.name === 'forever');
    const alone = folder(join(work, 'alone', version.name), version);
    const own = join(work, 'alone-build');
    const configured = await configure(own, [alone]);
    assert.equal(configured.status, 0, configured.stderr);
    const made = await cmake(240, '--build', own, '--target', 'walkthrough');
    assert.ok(!made.stopped, 'the build did not end');
    assert.notEqual(made.status, 0);
    assertMessage(made.stdout + made.stderr, alone, version.message);
    assert.ok(!existsSync(join(own, 'exchange-demo-walkthrough.html')), 'a page was made without it');
  });
});

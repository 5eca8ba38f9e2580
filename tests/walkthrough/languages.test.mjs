// SPDX-License-Identifier: MIT
//
// The walkthrough in the learner's language: Spanish and Brazilian
// Portuguese walked through as a learner would, with no English message
// left on screen; the language chosen from the address or the browser, a
// hostile choice refused; the place and the answers kept across a switch;
// axe-core and the printed worksheet in another language; and a
// pseudo-locale that shows any word not taken from a catalogue.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  catalogue,
  address, choiceByWords, arrowsSeen, axeViolations, drawn, expected, labelOf, manifest, openAfresh, openPanel,
  lessonStep, pageBuiltFrom, pageLanguages, screens, shownSteps, summaryOf, traceFileOf, traces, versions, choose, goTo, newPage,
} from './browser.mjs';
import { choicesOf as choicesInEnglish, printedOf, readable, shownBut, tried, walked } from './walk.mjs';


const english = catalogue('en');
const texts = (message) => (typeof message === 'string' ? [message] : Object.values(message));

// The stretches of English's messages that are words of their own: what
// lies between placeholders and marks, two words or more, and not said the
// same in the other language.
// With the tracer's own words for a value that is no number ("empty",
// "holds 5"), which the page says in the language's words wherever it
// shows one.
function englishIn(language) {
  const theirs = Object.values(catalogue(language)).flatMap(texts).join('\n');
  const values = ['value.empty', 'value.holds'].map((id) => english[id].replace(/\{\w+\}/g, '').trim())
    .filter((word) => !theirs.includes(word));
  return [...new Set(Object.values(english).flatMap(texts)
    .flatMap((text) => text.split(/\{\w+\}|[*`]/))
    .map((part) => part.replace(/^[\s\p{P}]+|[\s\p{P}]+$/gu, ''))
    .filter((part) => /\p{L}{2,}\s+\p{L}{2,}/u.test(part) && !theirs.includes(part))), ...values];
}

// A teacher's label and summary are the teacher's words, in whichever
// language they were written: never the page's messages left in English.
const ours = join(process.env.SOURCE_DIR, 'walkthrough', 'versions');
const teachers = manifest.versions.filter((version) => !version.folder.startsWith(ours)).map((version) => version.name);
const withoutTeachers = (text, language) => teachers.flatMap((name) => [labelOf(name, language), summaryOf(name, language)])
  .reduce((left, words) => left.split(words.replace(/\s+/g, ' ')).join(' '), text);

const LANGUAGES = [['es', 'Español'], ['pt-BR', 'Português (Brasil)']];
const VIEWS = ['lesson', 'every', 'simulate'];

// A view of a version in a language walked once, step by step, as a
// learner would, on a page opened there with the machine panel open, each
// question answered with its first choice and each move performed
// (walk.mjs); what it read is shared by the checks below.
const walkOf = (version, language, view) => walked(version, view, { language });
const shown = shownBut;

describe('every step of every version in Spanish and Brazilian Portuguese, no English message left', { concurrency: 3 }, () => {
  for (const [language] of LANGUAGES) {
    for (const version of versions) {
      test(`${language}, ${version}`, async () => {
        const left = englishIn(language);
        assert.ok(left.length > 50, 'too few English messages to look for');
        for (const view of VIEWS) {
          const { visits, lang, problems } = await walkOf(version, language, view);
          for (const { n, readable: read } of visits) {
            const text = withoutTeachers(read, language);
            for (const words of left) assert.ok(!text.includes(words), `${view} step ${n}: "${words}" in ${language}\n${text}`);
          }
          assert.equal(lang, language);
          assert.deepEqual(problems, []);
        }
      });
    }
  }
});

test('the language comes from the address, else the browser\'s languages, else English; a hostile one gives English', async () => {
  // A tag, in the address or the browser, is matched whole, then by its
  // primary tag, in any case; the browser's whole list is read in order.
  const byBrowser = new Map();
  for (const [hash, languages, language] of [
    ['', ['en-US'], 'en'],
    ['', ['es-MX'], 'es'],
    ['', ['es'], 'es'],
    ['', ['pt-PT'], 'pt-BR'],
    ['', ['pt-BR'], 'pt-BR'],
    ['', ['fr-FR'], 'en'],
    ['', ['fr-FR', 'de', 'es-AR', 'pt-BR'], 'es'],
    ['', ['fr-FR', 'PT'], 'pt-BR'],
    ['', ['en-GB', 'es'], 'en'],
    ['&lang=es', ['fr-FR'], 'es'],
    ['&lang=pt-BR', ['es-ES'], 'pt-BR'],
    ['&lang=en', ['es-ES'], 'en'],
    ['&lang=es-MX', ['fr-FR'], 'es'],
    ['&lang=ES', ['fr-FR'], 'es'],
    ['&lang=pt-br', ['es-ES'], 'pt-BR'],
    ['&lang=pt', ['es-ES'], 'pt-BR'],
    ['&lang=PT-pt', ['es-ES'], 'pt-BR'],
    ['&lang=xx', ['es-ES'], 'en'],
    ['&lang=', ['es-ES'], 'en'],
    ['&lang=toString', ['es-ES'], 'en'],
    ['&lang=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E', ['es-ES'], 'en'],
  ]) {
    const browser = JSON.stringify(languages);
    if (!byBrowser.has(browser)) byBrowser.set(browser, []);
    byBrowser.get(browser).push([hash, languages, language]);
  }
  // Each browser's cases on one page, loaded afresh for each; three
  // browsers at a time.
  const browsers = [...byBrowser.values()];
  await Promise.all([0, 1, 2].map(async () => {
    for (let cases = browsers.shift(); cases; cases = browsers.shift()) {
      for (const [hash, languages, language] of cases) {
        const { page, problems, close } = await openAfresh(`${address('by-value', 'lesson', 2)}${hash}`,
          { locale: languages[0], languages });
        const said = `${hash || '(none)'} with ${languages.join(', ')}`;
        assert.equal(await page.getAttribute('html', 'lang'), language, said);
        assert.equal(await page.title(), catalogue(language)['page.title'], said);
        assert.equal(await page.getAttribute(`[data-lang="${language}"]`, 'aria-pressed'), 'true', said);
        // The address keeps the page's own tag for the one asked for.
        if (hash) assert.ok(new URL(page.url()).hash.endsWith(`&lang=${language}`), `${said}: ${page.url()}`);
        assert.equal(await page.locator('img').count(), 0, said);
        assert.deepEqual(problems, [], said);
        await close();
      }
    }
  }));
});

test('the switch names each language in itself, and switching keeps the place and the answers', async () => {
  const { step, right } = expected(traces['by-value']).line;
  const { page, problems, close } = await openAfresh(address('by-value', 'lesson', step));
  const named = await page.$$eval('[data-lang]', (buttons) => buttons.map((b) => [b.dataset.lang, b.lang, b.textContent]));
  assert.deepEqual(named, [['en', 'en', 'English'], ...LANGUAGES.map(([tag, name]) => [tag, tag, name])]);
  const box = page.locator('[data-question="line"]');
  await choiceByWords(box, right).check();
  await box.locator('[data-check]').click();
  const feedback = box.locator('[data-feedback]');
  for (const [language] of LANGUAGES) {
    await page.click(`[data-lang="${language}"]`);
    assert.equal(await page.getAttribute('html', 'lang'), language);
    assert.equal(new URL(page.url()).hash, `#version=by-value&step=${step}&lang=${language}`);
    assert.equal(await page.textContent('[data-step]'), catalogue(language)['step.counter']
      .replace('{number}', step).replace('{total}', shownSteps(traces['by-value'], 'lesson').length));
    // The answer given is still given, checked, closed and right; its words are the language's.
    assert.equal(await feedback.getAttribute('data-correct'), 'true');
    assert.ok((await feedback.textContent()).startsWith(`\u2713 ${catalogue(language)['feedback.right'].split(':')[0].slice(2)}`));
    assert.equal(await box.locator('input:checked').count(), 1);
    assert.equal(await box.locator('fieldset').evaluate((set) => set.disabled), true);
  }
  // The address keeps the language: opened again, the page speaks it.
  await page.goto('about:blank');
  await page.goto(`${address('by-value', 'lesson', step)}&lang=pt-BR`);
  await drawn(page);
  assert.equal(await page.getAttribute('html', 'lang'), 'pt-BR');
  assert.deepEqual(problems, []);
  await close();
});

describe('switched mid-lesson, the page reads as one opened in that language', { concurrency: 3 }, () => {
  // At each question, answered, with the machine panel open: the page
  // switched from English, and then from the other language, against one
  // opened afresh in the language with the same answers given, the walk's.
  const answer = async (page, id) => {
    const box = page.locator(`[data-question="${id}"]`);
    await box.locator('input[type=radio]').first().check();
    await box.locator('[data-check]').click();
  };
  for (const version of versions) {
    test(version, async () => {
      const asked = Object.entries(expected(traces[version]));
      const fresh = Object.fromEntries(await Promise.all(LANGUAGES.map(async ([language]) => [language,
        await walkOf(version, language, 'lesson')])));
      const switched = await openAfresh(address(version, 'lesson', 1));
      await openPanel(switched.page);
      for (const [id, { step }] of asked) {
        for (const [language, other] of [['es', 'pt-BR'], ['pt-BR', 'es']]) {
          const { page } = switched;
          await page.click('[data-lang="en"]');
          await goTo(page, version, 'lesson', step, '&lang=en');
          if (!(await page.locator(`[data-question="${id}"] [data-feedback][data-correct]`).count())) await answer(page, id);
          const want = fresh[language].asked[id].shown;
          // From English, and from English by way of the other language.
          await page.click(`[data-lang="${language}"]`);
          await page.evaluate(() => document.activeElement.blur());
          assert.equal(await shown(page), want, `${id} at step ${step}, English to ${language}`);
          await page.click(`[data-lang="${other}"]`);
          await page.click(`[data-lang="${language}"]`);
          await page.evaluate(() => document.activeElement.blur());
          assert.equal(await shown(page), want, `${id} at step ${step}, English to ${other} to ${language}`);
        }
      }
      for (const [language] of LANGUAGES) assert.deepEqual(fresh[language].problems, [], language);
      assert.deepEqual(switched.problems, []);
      await switched.close();
    });
  }
});

test('each plural message takes the form its language\'s rules choose, after any switch', async () => {
  // The page's own words, as the page reads them, over the catalogues.
  const { wordsOf } = await import(new URL('../../walkthrough/page/words.js', import.meta.url).href);
  const catalogues = Object.fromEntries(['en', 'es', 'pt-BR'].map((language) => [language, catalogue(language)]));
  const state = { language: 'en' };
  const words = wordsOf(catalogues, state);
  const counts = [0, 1, 2, 3, 5, 11, 21, 100, 1000000];
  for (const language of ['en', 'pt-BR', 'es', 'en', 'es', 'pt-BR']) {
    words.use(language);
    assert.equal(state.language, language);
    const theirs = { ...english, ...catalogue(language) };
    for (const [id, message] of Object.entries(theirs)) {
      if (typeof message === 'string') continue;
      // The count chooses the form, whether or not the words show it.
      const names = [...new Set(['count', ...Object.values(message)
        .flatMap((text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))])];
      const rules = new Intl.PluralRules(language);
      for (const count of counts) {
        const values = Object.fromEntries(names.map((name) => [name, name === 'count' ? count : `<${name}>`]));
        const form = message[`=${count}`] ?? message[rules.select(count)] ?? message.other;
        const want = form.replace(/\{(\w+)\}/g, (whole, name) => String(values[name]));
        assert.equal(words.say(id, values), want, `${language} ${id} for ${count}`);
      }
    }
  }
});

test('the tracer\'s words for a value that is no number are the language\'s', async () => {
  const trace = traces[versions[0]];
  // The first step where a variable holds "empty" or "holds N", as the
  // tracer writes them: the lesson leaves such a variable out.
  const lesson = shownSteps(trace, 'every');
  const at = lesson.findIndex((index) => trace.steps[index].frames.some((f) => f.variables.some((v) => /^(empty|holds .+)$/.test(String(v.value)))));
  assert.ok(at >= 0, 'no such value in the trace');
  const step = trace.steps[lesson[at]];
  for (const language of ['en', ...LANGUAGES.map(([tag]) => tag)]) {
    const words = catalogue(language);
    const { page, close } = await openAfresh(`${address(versions[0], 'every', at + 1)}&lang=${language}`);
    for (const frame of step.frames) {
      for (const v of frame.variables) {
        const held = /^holds (.+)$/.exec(String(v.value));
        if (v.value !== 'empty' && !held) continue;
        const want = held ? words['value.holds'].replace('{value}', held[1]) : words['value.empty'];
        assert.equal(await page.textContent(`[data-variable="${frame.function}.${v.name}"] .value`), want, `${language} ${v.name}`);
      }
    }
    await close();
  }
});

// At a phone's width each variable is a block of its own, its name and
// type side by side: a value said in words (a language's "not set yet" is
// long in Portuguese) must not squeeze the type to a letter a line. A
// long type may wrap, four characters a line at the least. Each version's
// first step in every traced line, where none holds a value yet.
test('at 320 px, in every language, no name or type of a variable is squeezed to a few letters a line', async () => {
  for (const language of pageLanguages) {
    for (const version of versions) {
      const { page, close } = await openAfresh(`${address(version, 'every', 1)}&lang=${language}`, { width: 320 });
      const broken = await page.$$eval('#frames [data-variable] :is(th, td.type)', (cells) => cells.map((cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
        return [cell.textContent, lines];
      }).filter(([text, lines]) => lines > Math.ceil(text.trim().length / 4)));
      assert.deepEqual(broken, [], `${version} in ${language}`);
      await close();
    }
  }
});

test('in every language, at a phone\'s width and a desktop\'s, each line\'s mark stays beside that line', async () => {
  for (const language of pageLanguages) {
    for (const version of versions) {
      // Where a caller waits and the routine runs: a mark on each.
      const step = lessonStep(version, (s) => s.frames.length > 1);
      for (const width of [320, 1280]) {
        const { page, close } = await openAfresh(`${address(version, 'lesson', step)}&lang=${language}`, { width });
        const marks = await page.$$eval('.source li', (items) => items.filter((item) => item.querySelector('.mark'))
          .map((item) => {
            const [line, mark] = [item.getBoundingClientRect(), item.querySelector('.mark').getBoundingClientRect()];
            return { line: Number(item.dataset.line), words: item.querySelector('.mark').textContent,
              outside: mark.top < line.top - 0.5 || mark.bottom > line.bottom + 0.5 };
          }));
        assert.ok(marks.length >= 2, `${version} in ${language} at ${width} px: ${JSON.stringify(marks)}`);
        assert.deepEqual(marks.filter((mark) => mark.outside), [], `${version} in ${language} at ${width} px`);
        await close();
      }
    }
  }
});

// The words each version's teacher wrote in its version.json.
test('the header speaks of the version shown, in its label\'s language, and so does every version named', async () => {
  for (const language of pageLanguages) {
    const { page, problems, close } = await openAfresh(`${address(versions[0], 'lesson', 1)}&lang=${language}`);
    for (const name of versions) {
      await choose(page, { version: name });
      const header = await page.$$eval('header [data-summary]', (spans) => spans.filter((span) => span.checkVisibility())
        .map((span) => span.textContent));
      assert.deepEqual(header, [summaryOf(name, language)], `${name} in ${language}`);
      assert.equal(await page.textContent(`[data-version="${name}"]`), labelOf(name, language), `${name} in ${language}`);
    }
    assert.deepEqual(problems, []);
    await close();
  }
});

// The header as each frame is about to be painted, until the step is
// drawn: in the learner's language from the first frame that shows it,
// though the page holds the rest of that language's messages packed until
// it says one; and the rest of the page in it once drawn.
test('the header is in the learner\'s language in every frame that shows it, the rest of the page once drawn', async () => {
  const plain = (text) => text.replace(/\*([^*]+)\*|`([^`]+)`/g, (all, strong, code) => strong ?? code);
  for (const language of pageLanguages) {
    const { page, problems, close } = await newPage();
    await page.addInitScript(() => {
      window.headerFrames = [];
      const look = () => {
        // A frame painted while the parser has the title but not yet its
        // words shows no header words at all.
        const title = document.querySelector('header h1');
        if (title?.textContent) {
          window.headerFrames.push([document.documentElement.lang, title.textContent,
            document.querySelector('header [data-m="header.intro"]')?.textContent ?? null,
            document.querySelector('header [data-summary]:not([hidden])')?.textContent ?? null]);
        }
        if (!document.querySelector('#walkthrough[data-drawn]')) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.goto(`${address(versions[0], 'lesson', 1)}&lang=${language}`);
    await drawn(page);
    const words = catalogue(language);
    const frames = await page.evaluate(() => window.headerFrames);
    assert.ok(frames.length > 0, `${language}: no frame showed the header`);
    for (const [lang, title, intro, summary] of frames) {
      assert.deepEqual([lang, title], [language, words['page.title']], language);
      if (intro !== null) assert.equal(intro, plain(words['header.intro']), language);
      if (summary !== null) assert.equal(summary, summaryOf(versions[0], language), language);
    }
    assert.equal(await page.textContent('[data-next]'), words['nav.next'], language);
    assert.equal(await page.textContent('#memory-heading'), plain(words['memory.heading']), language);
    assert.deepEqual(problems, [], language);
    await close();
  }
});

// Every choice of each question of a version in a language, each tried
// while its question is open: answers live as long as the page, so a page
// afresh for each choice but the first, tried at every question's step in
// turn. The first are the lesson's walk's. In English, each on a page of
// its own (walk.mjs).
async function choicesOf(version, language) {
  if (language === 'en') return choicesInEnglish(version);
  const questions = Object.entries(expected(traces[version]));
  const walked = await walkOf(version, language, 'lesson');
  const found = Object.fromEntries(questions.map(([id]) => [id, [...walked.asked[id].choices]]));
  const counts = Object.fromEntries(questions.map(([id]) => [id, walked.asked[id].count]));
  const { page, close } = await openAfresh(`${address(version, 'lesson', questions[0][1].step)}&lang=${language}`);
  for (let nth = 1; ; nth += 1) {
    const left = questions.filter(([id]) => nth < counts[id]);
    if (!left.length) break;
    if (nth > 1) {
      await page.reload();
      await drawn(page);
    }
    for (const [id, { step }] of left) {
      await goTo(page, version, 'lesson', step, `&lang=${language}`);
      if (nth < counts[id]) found[id].push(await tried(page.locator(`[data-question="${id}"]`), nth));
    }
  }
  await close();
  return found;
}

describe('every language takes the same choices as right and wrong, with the trace\'s facts', { concurrency: 3 }, () => {
  for (const version of versions) {
    test(version, async () => {
      // The place of each choice is the same in every language; what each
      // is called is not.
      const results = {};
      for (const language of ['en', ...LANGUAGES.map(([tag]) => tag)]) results[language] = await choicesOf(version, language);
      for (const [id, { right }] of Object.entries(expected(traces[version]))) {
        for (const [language, found] of Object.entries(results)) {
          // Numbers and addresses are the trace's in every language.
          for (const fact of found[id].flatMap(({ said }) => said.match(/0x[0-9a-f]+|\b\d+\b/g) || [])) {
            assert.ok(JSON.stringify(traces[version]).includes(fact), `${language} ${version} ${id}: ${fact}`);
          }
        }
        for (const { label, correct } of results.en[id]) assert.equal(correct, String(label === right), `${version} ${id} ${label}`);
        for (const [language] of LANGUAGES) {
          assert.deepEqual(results[language][id].map(({ correct }) => correct), results.en[id].map(({ correct }) => correct),
            `${version} ${id} in ${language}`);
        }
      }
    });
  }
});

describe('axe-core finds no violation in Spanish, with a question answered', { concurrency: 2 }, () => {
  for (const [width, scheme] of screens) {
    test(`${width} px, ${scheme}`, async () => {
      const { step } = expected(traces['by-value']).output;
      const { page, close } = await openAfresh(`${address('by-value', 'lesson', step)}&lang=es`, { width, scheme });
      const box = page.locator('[data-question="output"]');
      await box.locator('input[type=radio]').first().check();
      await box.locator('[data-check]').click();
      await openPanel(page);
      assert.deepEqual(await axeViolations(page), []);
      const [scrollWidth, clientWidth] = await page.evaluate(() =>
        [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(scrollWidth <= clientWidth, `the page scrolls sideways: ${scrollWidth} > ${clientWidth}`);
      await close();
    });
  }
});

test('the worksheet prints in Brazilian Portuguese, its key too', async () => {
  const trace = traces['by-value'];
  const total = shownSteps(trace, 'lesson').length;
  const text = (await printedOf('by-value', 'lesson', 'pt-BR')).replace(/\s+/g, ' ');
  const pt = catalogue('pt-BR');
  assert.ok(text.includes(pt['page.title']), text.slice(0, 200));
  // Each question's step, and the key after them all.
  const key = text.indexOf(pt['key.heading']);
  for (const { step } of Object.values(expected(trace))) {
    const at = text.indexOf(`Passo ${step} de ${total}`);
    assert.ok(at >= 0 && at < key, `Passo ${step}`);
  }
  // The answers as the key gives them in Portuguese: numbers and output as
  // they are, main's variables by the catalogue's words.
  const said = (right) => (right === 'none of them' ? pt['question.line.none']
    : right.replace(/^(\w+)'s (\w+)$/, (whole, owner, name) => pt['variable.of'].replace('{function}', owner)
      .replace('{name}', name)));
  for (const { right } of Object.values(expected(trace))) {
    const escape = (words) => words.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const answer = new RegExp(escape(pt['key.answer']).replace(escape('{letter}'), '\\([a-z]\\)')
      .replace(escape('{answer}'), escape(said(right))));
    assert.match(text.slice(key), answer, said(right));
  }
  for (const words of englishIn('pt-BR')) assert.ok(!text.includes(words), `"${words}" printed in pt-BR`);
});

describe('in the pseudo-locale every word outside code is a catalogue\'s', { concurrency: 2 }, () => {
  // Built when a test here first runs, not for a run that leaves them out.
  let built;
  const url = () => {
    built ??= pageBuiltFrom('pseudo.html', [traceFileOf('by-reference'),
      ...versions.slice(1).map((version) => [version, traceFileOf(version)])], ['--pseudo-locale']);
    return built;
  };
  // The words a page takes from the traces, not from a catalogue: names of
  // functions, variables, types, files, registers and targets, values, and
  // the tools' own.
  const known = new Set();
  for (const version of versions) {
    const trace = traces[version];
    const add = (text) => { for (const word of String(text).match(/[A-Za-z_][A-Za-z0-9_]*/g) || []) known.add(word); };
    // A version's name is no word of the page's: each is named by its
    // label, which the pseudo-locale makes its own.
    add(JSON.stringify(trace.origin || {}));
    add(Object.keys(trace.sources).join(' '));
    for (const entry of trace.shipped || []) add(`${entry.function} ${entry.target}`);
    for (const step of trace.steps) {
      add(step.function || '');
      for (const frame of step.frames) {
        add(frame.function);
        for (const v of frame.variables) add(`${v.name} ${v.type} ${v.value ?? ''}`);
      }
      for (const instruction of step.instructions || []) add(`${instruction.text} ${Object.keys(instruction.registers || {}).join(' ')}`);
    }
  }
  // A list's joining words are the browser's, not a catalogue's.
  for (const part of new Intl.ListFormat('en', { type: 'conjunction' }).formatToParts(['a', 'b', 'c'])) {
    if (part.type === 'literal') for (const word of part.value.match(/[A-Za-z]+/g) || []) known.add(word);
  }
  // A name begins at no underscore: __closure is one name, not closure.
  const english = (text) => (text.match(/(?<![\p{L}\p{M}_])[A-Za-z][A-Za-z0-9_]*(?![\p{L}\p{M}])/gu) || [])
    .filter((word) => !known.has(word) && !/^0x[0-9a-f]+$/.test(word) && !/^x[0-9a-f]+$/.test(word));

  for (const version of versions) {
    test(`${version}: every step, at 320 px, arrows landing, axe-core clean`, async () => {
      const steps = shownSteps(traces[version], 'lesson');
      const { page, problems, close } = await openAfresh(`${url()}#version=${version}&step=1&lang=en-XA`, { width: 320 });
      await openPanel(page);
      for (let n = 1; n <= steps.length; n += 1) {
        if (n > 1) await page.keyboard.press('ArrowRight');
        // A choice's letter, (a) or (b), is the page's own lettering, not a word.
        const left = english((await readable(page)).replace(/\([a-z]\)/g, ' '));
        assert.deepEqual(left, [], `step ${n}: words in no catalogue`);
        const [scrollWidth, clientWidth] = await page.evaluate(() =>
          [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
        assert.ok(scrollWidth <= clientWidth, `step ${n}: the page scrolls sideways: ${scrollWidth} > ${clientWidth}`);
        for (const kind of ['refers', 'points']) {
          for (const arrow of await arrowsSeen(page, kind)) {
            assert.ok(arrow.startsOnItsRow && arrow.landsOnItsRow, `step ${n}: ${arrow.refers} does not land`);
          }
        }
      }
      assert.deepEqual(await axeViolations(page), []);
      assert.deepEqual(problems, []);
      await close();
    });
  }
});

# SPDX-License-Identifier: MIT
"""The check that keeps every message catalogue complete: each fault a
translator can make fails it with the language and the message named, and
the catalogues the page is built from pass it. The Spanish and Portuguese
words follow the teachers' guide's glossary, and every message has a note
for its translator."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
CHECK = os.path.join(ROOT, "walkthrough", "catalogues.py")
SHIPPED = os.path.join(ROOT, "walkthrough", "messages")
NOTES = os.path.join(ROOT, "walkthrough", "message-notes.json")
GUIDE = os.path.join(ROOT, "docs", "teachers.md")
GLOSSARY = "## A glossary: the page's words in Spanish and Brazilian Portuguese"
TRANSLATED = ("es", "pt-BR")

ENGLISH = {
    "lead.call": "{caller} calls {callee} from line {line}",
    "steps": {"one": "took {count} step", "other": "took {count} steps"},
    "mark.next": "next",
}


def check(catalogues, raw=None):
    """The check's exit status and what it said, on a folder of these
    catalogues; `raw` adds files as written."""
    with tempfile.TemporaryDirectory() as folder:
        for language, catalogue in catalogues.items():
            with open(os.path.join(folder, language + ".json"), "w", encoding="utf-8") as stream:
                json.dump(catalogue, stream)
        for name, text in (raw or {}).items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as stream:
                stream.write(text)
        done = subprocess.run([sys.executable, CHECK, folder], capture_output=True, text=True, check=False)
        return done.returncode, done.stderr


def spanish(**changes):
    catalogue = {
        "lead.call": "{caller} llama a {callee} desde la línea {line}",
        "steps": {"one": "dio {count} paso", "many": "dio {count} de pasos", "other": "dio {count} pasos"},
        "mark.next": "siguiente",
    }
    for key, value in changes.items():
        key = key.replace("_", ".")
        if value is None:
            del catalogue[key]
        else:
            catalogue[key] = value
    return catalogue


class Catalogues(unittest.TestCase):
    def test_the_shipped_catalogues_pass(self):
        done = subprocess.run([sys.executable, CHECK, SHIPPED], capture_output=True, text=True, check=False)
        self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_a_whole_translation_passes(self):
        self.assertEqual(check({"en": ENGLISH, "es": spanish()}), (0, ""))

    def test_each_fault_fails_naming_language_and_message(self):
        cases = [
            ("a message missing", spanish(mark_next=None), "es: mark.next is missing"),
            ("a message English lacks", spanish(mark_prev="anterior"), "es: mark.prev is not an English message"),
            ("a placeholder dropped", spanish(lead_call="{caller} llama a {callee}"),
             "es: lead.call has the placeholders {callee}, {caller}, English {callee}, {caller}, {line}"),
            ("a placeholder renamed", spanish(lead_call="{caller} llama a {funcion} desde la línea {line}"),
             "es: lead.call has the placeholders {caller}, {funcion}, {line}, English {callee}, {caller}, {line}"),
            ("an empty message", spanish(mark_next=" "), "es: mark.next is empty"),
            ("an empty plural form", spanish(steps={"one": "", "other": "dio {count} pasos"}), "es: steps is empty"),
            ("no other form", spanish(steps={"one": "dio {count} paso"}), "es: steps has no \"other\" form"),
            ("a form no plural category names", spanish(steps={"uno": "dio {count} paso", "other": "dio {count} pasos"}),
             "es: steps has a form that is no plural category: uno"),
            ("a category with more after it", spanish(steps={"one": "dio {count} paso", "others": "dio {count} pasos",
                                                             "other": "dio {count} pasos"}),
             "es: steps has a form that is no plural category: others"),
            ("an exact count with more after it", spanish(steps={"=2x": "dio dos pasos", "other": "dio {count} pasos"}),
             "es: steps has a form that is no plural category: =2x"),
            ("a plural message's placeholder renamed",
             spanish(steps={"one": "dio {cuenta} paso", "other": "dio {cuenta} pasos"}),
             "es: steps has the placeholders {cuenta}, English {count}"),
            ("a plural message's placeholder gained",
             spanish(steps={"one": "dio {count} paso", "other": "dio {count} pasos de {callee}"}),
             "es: steps has the placeholders {callee}, {count}, English {count}"),
            ("neither text nor forms", spanish(mark_next=["siguiente"]), "es: mark.next is neither a text nor an object of texts"),
        ]
        for name, catalogue, said in cases:
            with self.subTest(name):
                status, stderr = check({"en": ENGLISH, "es": catalogue})
                self.assertEqual(status, 1, stderr)
                self.assertIn("catalogues: %s\n" % said, stderr)

    def test_a_file_that_is_no_catalogue_fails(self):
        for name, files, said in [
            ("not JSON", {"es.json": "{\"mark.next\": "}, "es.json"),
            ("no English", {"es.json": json.dumps(ENGLISH)}, "no en catalogue"),
            ("not a language tag", {"en.json": json.dumps(ENGLISH), "spanish.json": json.dumps(ENGLISH)},
             "spanish: not a language tag"),
        ]:
            with self.subTest(name):
                status, stderr = check({}, files)
                self.assertEqual(status, 1, stderr)
                self.assertIn(said, stderr)


def shipped(language):
    with open(os.path.join(SHIPPED, language + ".json"), encoding="utf-8") as stream:
        return json.load(stream)


def forms(message):
    return {"": message} if isinstance(message, str) else message


def named(text):
    return set(re.findall(r"\{(\w+)\}", text))


def note_faults(english, notes):
    """What a translator is not told: a message with no note, a note that
    leaves out one of its placeholders (and for a plural message, the
    {count} that chooses its form), or names one it does not have."""
    found = []
    for key, message in english.items():
        wanted = set().union(*(named(text) for text in forms(message).values()))
        if not isinstance(message, str):
            wanted.add("count")
        if key not in notes:
            found.append("message-notes.json has no note for %s: say where it shows%s" % (
                key, "".join(" and what {%s} holds" % name for name in sorted(wanted))))
            continue
        for name in sorted(wanted - named(notes[key])):
            found.append("message-notes.json: %s's note does not say what {%s} holds" % (key, name))
        for name in sorted(named(notes[key]) - wanted):
            found.append("message-notes.json: %s's note names {%s}, which the message does not have" % (key, name))
    for key in sorted(set(notes) - set(english)):
        found.append("message-notes.json: a note for %s, which en.json does not have" % key)
    return found


def glossary(path=GUIDE):
    """The guide's glossary: its terms, each (English words, words by
    language, words not to use), and the misconceptions' names, each
    {language: name}, from its two tables."""
    with open(path, encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    if GLOSSARY not in lines:
        raise ValueError("%s has no section \"%s\"" % (path, GLOSSARY))
    rows = []
    for line in lines[lines.index(GLOSSARY) + 1:]:
        if line.startswith("## "):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.startswith("|") and cells[0] != "English" and not set("".join(cells)) <= set("-: "):
            if len(cells) not in (3, 4):
                raise ValueError("%s: a glossary row of %d cells: %s" % (path, len(cells), line))
            rows.append(cells)
    split = lambda cell: [word.strip() for word in cell.split(",") if word.strip()]
    terms = [(split(english), {"es": split(es), "pt-BR": split(pt)}, split(avoid))
             for english, es, pt, avoid in (row for row in rows if len(row) == 4)]
    names = [{"en": english, "es": es, "pt-BR": pt} for english, es, pt in (row for row in rows if len(row) == 3)]
    return terms, names


def words(text):
    """A message's own words, lower case: its placeholders and code left out."""
    return re.sub(r"\{\w+\}|`[^`]*`", " ", text).lower()


def said(text, choices):
    """The first of the choices the text has as a whole word."""
    return next((word for word in choices if re.search(r"(?<!\w)%s(?!\w)" % re.escape(word.lower()), text)), None)


def begun(text, choices):
    """The first of the choices some word of the text begins as."""
    return next((word for word in choices if re.search(r"(?<!\w)%s" % re.escape(word.lower()), text)), None)


def glossary_faults(catalogues, terms, names):
    """Where a translation leaves the glossary: a message whose English says
    a term without the language's word for it, or with a word kept out;
    a misconception named otherwise than the glossary names it, or not
    in it at all; a term no English message says."""
    found = []
    english = catalogues["en"]
    for english_words, theirs, avoid in terms:
        if not any(said(words(text), english_words) for message in english.values() for text in forms(message).values()):
            found.append("glossary: no English message says %s" % ", ".join(english_words))
        for language in TRANSLATED:
            for key, message in sorted(catalogues[language].items()):
                if key not in english:
                    continue
                source = forms(english[key])
                for form, text in forms(message).items():
                    term = said(words(source.get(form, source.get("other", ""))), english_words)
                    if term is None:
                        continue
                    if begun(words(text), theirs[language]) is None:
                        found.append("%s: %s has none of %s where English says %s" % (
                            language, key, ", ".join(theirs[language]), term))
                    wrong = begun(words(text), avoid)
                    if wrong is not None:
                        found.append("%s: %s says %s where English says %s: the glossary has %s" % (
                            language, key, wrong, term, ", ".join(theirs[language])))
    by_english = {name["en"]: name for name in names}
    for name in names:
        if not any(english[key] == name["en"] for key in english if re.fullmatch(r"misconception\.[\w-]+\.name", key)):
            found.append("glossary: \"%s\" is no misconception's name" % name["en"])
    for key in sorted(key for key in english if re.fullmatch(r"misconception\.[\w-]+\.name", key)):
        name = by_english.get(english[key])
        if name is None:
            found.append("glossary: no row names %s, \"%s\"" % (key, english[key]))
            continue
        for language in TRANSLATED:
            if catalogues[language].get(key) != name[language]:
                found.append("%s: %s is \"%s\", the glossary's \"%s\"" % (
                    language, key, catalogues[language].get(key), name[language]))
    return found


# A glossary and catalogues of its own, for the check's cases.
TERMS = [(["box", "boxes"], {"es": ["caja"], "pt-BR": ["caixa"]}, ["recuadro", "quadro"]),
         (["print", "prints"], {"es": ["imprime", "imprimir"], "pt-BR": ["imprime", "imprimir"]}, ["escribe", "escreve"])]
NAMES = [{"en": "a copy taken for the original", "es": "confundir una copia con el original",
          "pt-BR": "confundir uma cópia com o original"}]
WORDED = {
    "en": {"memory.heading": "Memory: one box a call", "question.ask": {"one": "What will {count} line print?",
           "other": "What will {count} lines print?"}, "misconception.copy-is-alias.name": NAMES[0]["en"],
           "nav.next": "Next"},
    "es": {"memory.heading": "Memoria: una caja por llamada", "question.ask": {
           "one": "¿Qué imprimirá {count} línea?", "many": "¿Qué imprimirán {count} de líneas?",
           "other": "¿Qué imprimirán {count} líneas?"}, "misconception.copy-is-alias.name": NAMES[0]["es"],
           "nav.next": "Siguiente"},
    "pt-BR": {"memory.heading": "Memória: uma caixa por chamada", "question.ask": {
              "one": "O que {count} linha vai imprimir?", "other": "O que {count} linhas vão imprimir?"},
              "misconception.copy-is-alias.name": NAMES[0]["pt-BR"], "nav.next": "Próximo"},
}


def reworded(language, key, message):
    catalogues = json.loads(json.dumps(WORDED))
    catalogues[language][key] = message
    return catalogues


class Words(unittest.TestCase):
    def test_the_shipped_catalogues_follow_the_guides_glossary(self):
        terms, names = glossary()
        # Read as the guide writes them: the tables are there.
        self.assertTrue(any("box" in english for english, _, _ in terms), terms)
        self.assertTrue(any(name["en"] == "a reference taken for a copy" for name in names), names)
        catalogues = {language: shipped(language) for language in ("en",) + TRANSLATED}
        found = glossary_faults(catalogues, terms, names)
        self.assertEqual(found, [], "\n".join(found))

    def test_a_translation_leaving_the_glossary_fails_naming_language_and_message(self):
        self.assertEqual(glossary_faults(WORDED, TERMS, NAMES), [])
        cases = [
            ("a word kept out", reworded("es", "memory.heading", "Memoria: un recuadro por llamada"), [
                "es: memory.heading has none of caja where English says box",
                "es: memory.heading says recuadro where English says box: the glossary has caja"]),
            ("the word in a plural form of its own", reworded("es", "question.ask", {
                "one": "¿Qué imprimirá {count} línea?", "many": "¿Qué escriben {count} de líneas?",
                "other": "¿Qué imprimirán {count} líneas?"}), [
                "es: question.ask has none of imprime, imprimir where English says print",
                "es: question.ask says escribe where English says print: the glossary has imprime, imprimir"]),
            ("another word in Portuguese", reworded("pt-BR", "memory.heading", "Memória: um quadro por chamada"), [
                "pt-BR: memory.heading has none of caixa where English says box",
                "pt-BR: memory.heading says quadro where English says box: the glossary has caixa"]),
            ("a misconception named otherwise", reworded("pt-BR", "misconception.copy-is-alias.name",
                                                         "tomar uma cópia pelo original"), [
                "pt-BR: misconception.copy-is-alias.name is \"tomar uma cópia pelo original\", "
                "the glossary's \"confundir uma cópia com o original\""]),
            ("a misconception the glossary lacks", reworded("en", "misconception.copy-back.name", "copies given back"), [
                "glossary: no row names misconception.copy-back.name, \"copies given back\""]),
            ("a name the page no longer has", reworded("en", "misconception.copy-is-alias.name", "a copy for the original"), [
                "glossary: \"a copy taken for the original\" is no misconception's name",
                "glossary: no row names misconception.copy-is-alias.name, \"a copy for the original\""]),
        ]
        for name, catalogues, said_ in cases:
            with self.subTest(name):
                self.assertEqual(glossary_faults(catalogues, TERMS, NAMES), said_)
        with self.subTest("a term no English message says"):
            self.assertEqual(glossary_faults(WORDED, TERMS + [(["pointer"], {"es": ["puntero"], "pt-BR": ["ponteiro"]}, [])],
                                             NAMES), ["glossary: no English message says pointer"])

    def test_a_word_is_matched_whole_in_english_and_by_its_start_in_a_translation(self):
        # "caller" is no call; "cajas" is a caja, "aguarda" no guarda.
        terms = [(["call"], {"es": ["llama"], "pt-BR": ["chama"]}, ["guarda"])]
        english = {"legend.waits": "a caller waiting", "frame.gone": "No call of ours is left."}
        for name, es, found in [
            ("a caller", {"legend.waits": "una función que espera", "frame.gone": "No queda ninguna llamada."}, []),
            ("a call", {"legend.waits": "una función que espera", "frame.gone": "No queda nada."},
             ["es: frame.gone has none of llama where English says call"]),
            ("a word inside another", {"legend.waits": "una función que aguarda", "frame.gone": "Ninguna llamada aguarda."},
             []),
        ]:
            with self.subTest(name):
                pt = {"legend.waits": "uma função esperando", "frame.gone": "Nenhuma chamada resta."}
                self.assertEqual(glossary_faults({"en": english, "es": es, "pt-BR": pt}, terms, []), found)


class Notes(unittest.TestCase):
    def test_every_message_has_a_note_naming_what_its_placeholders_hold(self):
        with open(NOTES, encoding="utf-8") as stream:
            notes = json.load(stream)
        found = note_faults(shipped("en"), notes)
        self.assertEqual(found, [], "\n".join(found))

    def test_each_fault_fails_naming_the_message(self):
        notes = {
            "lead.call": "The call's sentence. {caller} calls {callee} from line {line}.",
            "steps": "After the run: {count} steps.",
            "mark.next": "On the line about to run.",
        }
        self.assertEqual(note_faults(ENGLISH, notes), [])
        cases = [
            ("a message with no note, as a key added later", {**ENGLISH, "mark.waits": "waits {line}"}, notes,
             ["message-notes.json has no note for mark.waits: say where it shows and what {line} holds"]),
            ("a placeholder left out", ENGLISH, {**notes, "lead.call": "The call's sentence: {caller} calls {callee}."},
             ["message-notes.json: lead.call's note does not say what {line} holds"]),
            ("the count of a plural message", {**ENGLISH, "steps": {"one": "took a step", "other": "took steps"}}, {
                **notes, "steps": "After the run."}, ["message-notes.json: steps's note does not say what {count} holds"]),
            ("a placeholder English no longer has", {**ENGLISH, "lead.call": "{caller} calls {callee}"}, notes,
             ["message-notes.json: lead.call's note names {line}, which the message does not have"]),
            ("a note for a message English lacks", ENGLISH, {**notes, "mark.gone": "Gone."},
             ["message-notes.json: a note for mark.gone, which en.json does not have"]),
        ]
        for name, english, given, said_ in cases:
            with self.subTest(name):
                self.assertEqual(note_faults(english, given), said_)


if __name__ == "__main__":
    unittest.main()

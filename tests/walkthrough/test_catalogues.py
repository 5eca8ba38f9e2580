# SPDX-License-Identifier: MIT
"""The check that keeps every message catalogue complete: each fault a
translator can make fails it with the language and the message named, and
the catalogues the page is built from pass it."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "walkthrough", "catalogues.py")
SHIPPED = os.path.join(HERE, "..", "..", "walkthrough", "messages")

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


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""scripts/check-plants skips a plant only while it was caught with what it
is now: its key must follow the plant, its file and its tests, and nothing
else. Each test runs the script in a small tree of its own, a git
repository laid out as ours is."""

import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-plants")

PLANT = """file: walkthrough/page/draw.js
tests: ^walkthrough\\.page$
harm: The arrow is gone.
--- old
draw();
--- new
"""

TREE = {
    "CMakePresets.json": "{}\n",
    "tests/CMakeLists.txt": "# tests\n",
    "tests/common.bash": "# shared\n",
    "tests/plants/arrow-gone.plant": PLANT,
    "tests/walkthrough/page.test.mjs": "// page\n",
    "tests/walkthrough/corpus/one/version.json": "{}\n",
    "tests/cli/output.bats": "# cli\n",
    "walkthrough/page/draw.js": "draw();\n",
    "walkthrough/page/facts.js": "facts();\n",
}


class Tree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-plants-test-")
        self.addCleanup(shutil.rmtree, self.root)
        for name, text in TREE.items():
            self.put(name, text)
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(SCRIPT, os.path.join(self.root, "scripts", "check-plants"))
        subprocess.run(["git", "init", "-q", self.root], check=True)
        subprocess.run(["git", "-C", self.root, "add", "-A"], check=True)

    def put(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(text)

    def script(self):
        """The copy's script as a module, its root the copy."""
        path = os.path.join(self.root, "scripts", "check-plants")
        loader = importlib.machinery.SourceFileLoader("check_plants_copy", path)
        module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
        loader.exec_module(module)
        return module

    def key(self):
        module = self.script()
        plant = module.parse(os.path.join(self.root, "tests", "plants", "arrow-gone.plant"))
        return module.keys([plant])["arrow-gone"]

    def run_script(self, *arguments):
        return subprocess.run([sys.executable, os.path.join(self.root, "scripts", "check-plants"), *arguments],
                              cwd=self.root, capture_output=True, text=True, check=False)

    def record(self):
        with open(os.path.join(self.root, "tests", "plants", "caught"), encoding="utf-8") as stream:
            return stream.read()


class Key(Tree):
    def test_follows_the_plant_its_file_and_its_tests(self):
        for name, text in [
                ("tests/plants/arrow-gone.plant", PLANT + "\n"),
                ("walkthrough/page/draw.js", "draw();\nmore();\n"),
                ("tests/walkthrough/page.test.mjs", "// page, changed\n"),
                ("tests/walkthrough/corpus/one/version.json", '{"label": "x"}\n'),
                ("tests/walkthrough/new.test.mjs", "// a test added\n"),
                ("tests/CMakeLists.txt", "# tests, changed\n"),
                ("tests/common.bash", "# changed\n"),
                ("CMakePresets.json", "{ }\n"),
                ("scripts/check-plants", None)]:
            with self.subTest(changed=name):
                before = self.key()
                if text is None:
                    with open(os.path.join(self.root, name), "a", encoding="utf-8") as stream:
                        stream.write("# changed\n")
                else:
                    self.put(name, text)
                self.assertNotEqual(before, self.key())

    def test_ignores_what_it_does_not_hang_on(self):
        before = self.key()
        self.put("walkthrough/page/facts.js", "other();\n")
        self.put("tests/cli/output.bats", "# cli, changed\n")
        self.put("tests/plants/caught", "arrow-gone 0\n")
        self.put("tests/plants/other.plant", PLANT.replace("draw.js", "facts.js"))
        self.assertEqual(before, self.key())

    def test_test_folders_come_from_each_group_named(self):
        folders = self.script().test_folders
        self.assertEqual({"tests/walkthrough/"}, folders(r"^walkthrough\.page$"))
        self.assertEqual({"tests/walkthrough/"}, folders(r"walkthrough\.questions"))
        self.assertEqual({"tests/cli/", "tests/walkthrough/"}, folders(r"^(cli\.output|walkthrough\.page)$"))
        # A group with no folder, or none named: every test.
        self.assertEqual({"tests/"}, folders(r"^lint\.format$"))
        self.assertEqual({"tests/"}, folders(r"page"))


class Record(Tree):
    def test_a_plant_caught_as_it_is_is_not_run_again_but_still_checked(self):
        self.put("tests/plants/caught", "# a comment\narrow-gone %s\n" % self.key())
        done = self.run_script()
        self.assertEqual(0, done.returncode, done.stdout + done.stderr)
        self.assertIn("1 plants caught before", done.stdout)
        self.assertTrue(done.stdout.endswith("1 plants, 1 caught\n"), done.stdout)
        # Nothing was copied or built.
        self.assertFalse(os.path.exists(os.path.join(self.root, "build", "plants", "0")))
        self.assertIn("arrow-gone %s\n" % self.key(), self.record())

        # Its old text gone from its file: broken, whatever the record says,
        # and out of the record.
        self.put("walkthrough/page/draw.js", "drawn();\n")
        self.put("tests/plants/caught", "arrow-gone %s\n" % self.key())
        done = self.run_script()
        self.assertEqual(1, done.returncode, done.stdout + done.stderr)
        self.assertIn("BROKEN PLANT", done.stdout)
        self.assertNotIn("arrow-gone", self.record())

    def test_a_plant_gone_leaves_the_record(self):
        self.put("tests/plants/caught", "arrow-gone %s\nremoved-plant 0123\n" % self.key())
        done = self.run_script()
        self.assertEqual(0, done.returncode, done.stdout + done.stderr)
        self.assertNotIn("removed-plant", self.record())


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""The trace holds what the program really did.

From the environment: TRACE, the trace the build made; TRACER, the tool
that made it; PROGRAM, the debug program it traced; CXX, the compiler that
built it; SOURCE_DIR, the project root; SHIPPED, the tool's --shipped
arguments the build gave it, separated by ";".
"""

import json
import os
import shutil
import sys
import subprocess
import tempfile
import unittest

TRACE = os.environ["TRACE"]
TRACER = os.path.abspath(os.environ["TRACER"])
PROGRAM = os.path.abspath(os.environ["PROGRAM"])
CXX = os.environ["CXX"]
SOURCE_DIR = os.environ["SOURCE_DIR"]
SHIPPED = os.environ["SHIPPED"].split(";")


def frame_of(step, function):
    for frame in step["frames"]:
        if frame["function"] == function:
            return frame
    return None


def variable(step, function, name):
    frame = frame_of(step, function)
    if frame is None:
        return None
    for entry in frame["variables"]:
        if entry["name"] == name:
            return entry
    return None


def innermost(step):
    return step["frames"][-1]["function"] if step["frames"] else None


def in_exchange(trace):
    return [step for step in trace["steps"] if innermost(step) == "exchange_values"]


def refers_to_callers(trace):
    steps = in_exchange(trace)
    return bool(steps) and all(
        variable(step, "exchange_values", "first").get("refers_to")
        == variable(step, "main", "x")["address"]
        and variable(step, "exchange_values", "second").get("refers_to")
        == variable(step, "main", "y")["address"]
        for step in steps
    )


def callers_change_during_call(trace):
    return any(
        variable(step, "main", "x").get("value") == 4 and variable(step, "main", "y").get("value") == 3
        for step in in_exchange(trace)
    )


def output_in_order(trace):
    steps = trace["steps"]
    return (
        steps[0]["stdout"] == ""
        and all(step["stdout"] == "3 4\n" for step in in_exchange(trace))
        and steps[-1]["stdout"] == "3 4\n4 3\n"
        and all(step["stdout"] in ("", "3 4\n", "3 4\n4 3\n") for step in steps)
        and all(b["stdout"].startswith(a["stdout"]) for a, b in zip(steps, steps[1:]))
    )


def lines_are_ours(trace):
    for step in trace["steps"]:
        text = trace["sources"].get(step["file"])
        if text is None or os.path.isabs(step["file"]) or not step["file"].startswith("src/"):
            return False
        if not 1 <= step["line"] <= len(text.splitlines()):
            return False
    return True


def undeclared_have_no_value(trace):
    first = trace["steps"][0]
    return first["event"] == "call" and all(
        "value" not in entry for entry in frame_of(first, "main")["variables"]
    )


def events_well_formed(trace):
    steps = trace["steps"]
    return (
        all(step["event"] in ("call", "step", "return", "exit") for step in steps)
        and steps[-1]["event"] == "exit"
        and [step["event"] for step in steps].count("exit") == 1
        and steps[-1]["frames"] == []
    )


def no_line_twice_in_a_row(trace):
    stops = [(step["event"], len(step["frames"]), step["function"], step["line"]) for step in trace["steps"]]
    return all(not (b[0] == "step" and a[1:] == b[1:]) for a, b in zip(stops, stops[1:]))


# What the trace of exchange-demo must show.
FACTS = [
    ("inside exchange_values, first and second refer to main's x and y", refers_to_callers),
    ("main's x and y become 4 and 3 while exchange_values still runs", callers_change_during_call),
    ("the output is empty, then \"3 4\\n\" through the call, then both lines", output_in_order),
    ("the exit status is 0", lambda trace: trace["exit_status"] == 0),
    ("every step is on a line of our own sources", lines_are_ours),
    ("a variable whose declaration has not run has no value", undeclared_have_no_value),
    ("events are call, step, return, and one exit at the end", events_well_formed),
    ("no line is recorded twice for one execution", no_line_twice_in_a_row),
]


def broken_facts(trace):
    broken = []
    for description, holds in FACTS:
        try:
            ok = holds(trace)
        except (KeyError, TypeError, AttributeError, IndexError):
            ok = False
        if not ok:
            broken.append(description)
    return broken


def run_tracer(program, output, root=None, cwd=None, env=None, shipped=()):
    command = [sys.executable, TRACER, program, output] + ([root] if root else []) + list(shipped)
    subprocess.run(command, check=True, cwd=cwd, env=env, stdin=subprocess.DEVNULL)


class Facts(unittest.TestCase):
    def test_the_build_trace_shows_every_fact(self):
        with open(TRACE, encoding="utf-8") as stream:
            trace = json.load(stream)
        self.assertEqual(broken_facts(trace), [])

    def test_a_by_value_exchange_breaks_the_facts(self):
        # The same program with its routine taking copies: the trace must
        # tell, or the facts prove nothing.
        with tempfile.TemporaryDirectory() as work:
            root = os.path.join(work, "planted")
            shutil.copytree(os.path.join(SOURCE_DIR, "src"), os.path.join(root, "src"))
            for name in ("exchange_values.hpp", "exchange_values.cpp"):
                path = os.path.join(root, "src", name)
                with open(path, encoding="utf-8") as stream:
                    text = stream.read()
                planted = text.replace("std::int32_t& first", "std::int32_t first").replace(
                    "std::int32_t& second", "std::int32_t second"
                )
                self.assertNotEqual(planted, text)
                with open(path, "w", encoding="utf-8") as stream:
                    stream.write(planted)
            program = os.path.join(work, "by-value")
            subprocess.run(
                [CXX, "-std=c++17", "-O0", "-g", "-ffile-prefix-map=%s/=" % root, "-I", "src",
                 "src/main.cpp", "src/exchange_values.cpp", "-o", program],
                check=True, cwd=root,
            )
            output = os.path.join(work, "trace.json")
            run_tracer(program, output, root=root)
            with open(output, encoding="utf-8") as stream:
                trace = json.load(stream)
        broken = broken_facts(trace)
        self.assertIn("inside exchange_values, first and second refer to main's x and y", broken)
        self.assertIn("main's x and y become 4 and 3 while exchange_values still runs", broken)
        self.assertIn("the output is empty, then \"3 4\\n\" through the call, then both lines", broken)


class Folders(unittest.TestCase):
    def test_any_folder_and_environment_give_the_same_bytes(self):
        with open(TRACE, "rb") as stream:
            expected = stream.read()
        with tempfile.TemporaryDirectory() as work:
            places = [
                (os.path.join(work, "a"), {"PATH": os.environ["PATH"]}),
                (
                    os.path.join(work, "a", "much", "longer", "checkout", "folder"),
                    dict(os.environ, EXTRA="x" * 300, LANG="C.UTF-8"),
                ),
            ]
            for folder, env in places:
                os.makedirs(folder, exist_ok=True)
                program = os.path.join(folder, "exchange-demo")
                shutil.copy(PROGRAM, program)
                output = os.path.join(folder, "trace.json")
                run_tracer(program, output, cwd=folder, env=env, shipped=SHIPPED)
                with open(output, "rb") as stream:
                    self.assertEqual(stream.read(), expected, folder)


if __name__ == "__main__":
    unittest.main()

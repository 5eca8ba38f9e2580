# SPDX-License-Identifier: MIT
"""The traces hold what the programs really did.

From the environment: TRACE, the trace the build made of exchange-demo;
BY_VALUE_TRACE and BY_POINTER_TRACE, those of the by-value and by-pointer
variants; TRACER, the tool that made
them; PROGRAM, the debug program it traced; CXX, the compiler that built it; SHIPPED, the tool's --shipped
arguments the build gave it, separated by ";"; LLVM_OBJDUMP, the llvm-objdump it reads the
WebAssembly module with.
"""

import copy
import json
import os
import re
import shutil
import sys
import subprocess
import tempfile
import unittest

TRACE = os.environ["TRACE"]
BY_VALUE_TRACE = os.environ["BY_VALUE_TRACE"]
BY_POINTER_TRACE = os.environ["BY_POINTER_TRACE"]
TRACER = os.path.abspath(os.environ["TRACER"])
PROGRAM = os.path.abspath(os.environ["PROGRAM"])
SHIPPED = os.environ["SHIPPED"].split(";")

sys.path.insert(0, os.path.dirname(TRACER))
import shipped  # noqa: E402


def load(path):
    with open(path, encoding="utf-8") as stream:
        return json.load(stream)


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
        if text is None or os.path.isabs(step["file"]) or step["file"].startswith(".."):
            return False
        if not 1 <= step["line"] <= len(text.splitlines()):
            return False
    return True


def lines_under(folder):
    return lambda trace: all(step["file"].startswith(folder) for step in trace["steps"])


def exchange_from(folder):
    return lambda trace: bool(in_exchange(trace)) and all(
        step["file"].startswith(folder) for step in in_exchange(trace)
    )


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


def events_follow_the_depth(trace):
    """A call goes one frame deeper, a return back out, a step stays."""
    steps = [step for step in trace["steps"] if step["event"] != "exit"]
    for a, b in zip(steps, steps[1:]):
        depth = len(b["frames"]) - len(a["frames"])
        if b["event"] != ("call" if depth > 0 else "return" if depth < 0 else "step"):
            return False
    return steps[0]["event"] == "call" and any(step["event"] == "return" for step in steps)


def no_line_twice_in_a_row(trace):
    stops = [(step["event"], len(step["frames"]), step["function"], step["line"]) for step in trace["steps"]]
    return all(not (b[0] == "step" and a[1:] == b[1:]) for a, b in zip(stops, stops[1:]))


def copies_of_their_own(trace):
    steps = in_exchange(trace)
    callers = {variable(steps[0], "main", name)["address"] for name in ("x", "y")} if steps else set()
    for step in steps:
        for name in ("first", "second"):
            entry = variable(step, "exchange_values", name)
            if "refers_to" in entry or entry.get("address") in callers | {None}:
                return False
            # A pointer is at an address of its own too, but copies an address.
            if not isinstance(entry.get("value"), int):
                return False
    return bool(steps)


def callers_never_change(trace):
    declared = [step for step in trace["steps"][:-1] if "value" in variable(step, "main", "y")]
    return bool(declared) and all(
        variable(step, "main", "x")["value"] == 3 and variable(step, "main", "y")["value"] == 4
        for step in declared
    )


def pointers_hold_callers(trace):
    steps = in_exchange(trace)
    callers = {variable(steps[0], "main", name)["address"] for name in ("x", "y")} if steps else set()
    for step in steps:
        for name, theirs in (("first", "x"), ("second", "y")):
            entry = variable(step, "exchange_values", name)
            if "refers_to" in entry or not entry["type"].rstrip().endswith("*"):
                return False
            if entry["address"] in callers or entry["value"] != variable(step, "main", theirs)["address"]:
                return False
    return bool(steps)


def main_derived_with_addresses(trace):
    """The traced main is the program's own, line for line, but for the call
    passing the addresses of x and y."""
    with open(os.path.join(os.path.dirname(os.path.dirname(TRACER)), "src", "main.cpp"), encoding="utf-8") as stream:
        real = stream.read().split("\n")
    mains = {step["file"] for step in trace["steps"] if step["function"] == "main"}
    if len(mains) != 1:
        return False
    derived = trace["sources"][mains.pop()].split("\n")
    differ = [(a.strip(), b.strip()) for a, b in zip(real, derived) if a != b]
    return len(real) == len(derived) and differ == [("exchange_values(x, y);", "exchange_values(&x, &y);")]


def pointer_set_to_the_address(trace):
    return ("exchange_values", None, "0x%x" % address_of(trace, "main", "x")) in changes_of(
        trace, "exchange_values.first"
    )


def output_unchanged(trace):
    return trace["steps"][-1]["stdout"] == "3 4\n3 4\n"


# Instructions. The steps' instructions, in the order they ran.
def instructions(trace):
    return [(step, instruction) for step in trace["steps"] for instruction in step["instructions"]]


def is_call(text):
    return text.split()[0] == "call"


def calling_line(trace):
    """The registers main's line that calls exchange_values set, up to the
    call: what it passes."""
    for step in trace["steps"]:
        if step["event"] == "call" and step["function"] == "exchange_values":
            passed = {}
            for instruction in step["instructions"]:
                if is_call(instruction["text"]) and "<exchange_values(" in instruction["text"]:
                    return passed
                passed.update(instruction["registers"])
    return None


def address_of(trace, function, name):
    for step in trace["steps"]:
        entry = variable(step, function, name)
        if entry is not None:
            return int(entry["address"], 16)
    return None


def passes_the_address(trace):
    return address_of(trace, "main", "x") in {int(value, 16) for value in calling_line(trace).values()}


def passes_the_value(trace):
    passed = {int(value, 16) for value in calling_line(trace).values()}
    return 3 in passed and address_of(trace, "main", "x") not in passed


def changes_of(trace, name):
    return [
        (innermost(step), change["from"], change["to"])
        for step, instruction in instructions(trace)
        for change in instruction["changes"]
        if change["variable"] == name
    ]


def store_reaches_the_caller(trace):
    return ("exchange_values", 3, 4) in changes_of(trace, "main.x")


def only_the_copy_changes(trace):
    return ("exchange_values", 3, 4) in changes_of(trace, "exchange_values.first") and [
        change[1:] for change in changes_of(trace, "main.x")
    ] == [(None, 3)]


def instructions_well_formed(trace):
    hexadecimal = re.compile(r"^0x[0-9a-f]+$")
    for step, instruction in instructions(trace):
        registers = instruction["registers"]
        if not hexadecimal.match(instruction["address"]) or not instruction["text"].strip():
            return False
        if "rip" in registers or not all(hexadecimal.match(value) for value in registers.values()):
            return False
        if not all(re.match(r"^\w+\.\w+$", change["variable"]) for change in instruction["changes"]):
            return False
    return all(step["instructions"] for step in trace["steps"])


def calls_not_ours_run_whole(trace):
    # An x86 instruction is at most 15 bytes: the next one is the caller's.
    ours = {step["function"] for step in trace["steps"]}
    ran = [instruction for _, instruction in instructions(trace)]
    calls = 0
    for instruction, following in zip(ran, ran[1:]):
        text = instruction["text"]
        if is_call(text) and not any("<%s(" % name in text or "::%s(" % name in text for name in ours):
            calls += 1
            if not 0 < int(following["address"], 16) - int(instruction["address"], 16) <= 15:
                return False
    return calls > 0


# What ships: judged from the instructions' text, x86 in Intel syntax or
# WebAssembly's text form.
X86_ARITHMETIC = {
    "add", "sub", "xor", "and", "or", "imul", "mul", "neg", "inc", "dec", "lea", "shl", "shr", "sar",
}
WASM_ARITHMETIC = {"add", "sub", "mul", "div", "rem", "and", "or", "xor", "shl", "shr", "rotl", "rotr"}


def kind(target, text):
    mnemonic = text.split()[0]
    if target.startswith("wasm"):
        operation = mnemonic.split(".")[-1]
        if mnemonic.startswith("call") or mnemonic.startswith("return_call"):
            return "call"
        for access in ("load", "store"):
            if operation.startswith(access):
                return access
        return "arithmetic" if operation.split("_")[0] in WASM_ARITHMETIC else "other"
    if mnemonic in ("call", "jmp"):
        return "call"
    if mnemonic in X86_ARITHMETIC:
        return "arithmetic"
    if mnemonic.startswith("mov"):
        destination, source = text.split(None, 1)[1].split(",", 1)
        if "[" in source:
            return "load"
        if "[" in destination:
            return "store"
    return "other"


def ships_two_loads_two_stores(trace):
    listings = trace.get("shipped", [])
    if sorted(listing["target"].startswith("wasm") for listing in listings) != [False, True]:
        return False
    for listing in listings:
        kinds = [kind(listing["target"], instruction["text"]) for instruction in listing["instructions"]]
        if sorted(k for k in kinds if k != "other") != ["load", "load", "store", "store"]:
            return False
    return True


# Every trace the walkthrough shows.
SHARED = [
    ("the exit status is 0", lambda trace: trace["exit_status"] == 0),
    ("every step is on a line of our own sources", lines_are_ours),
    ("a variable whose declaration has not run has no value", undeclared_have_no_value),
    ("events are call, step, return, and one exit at the end", events_well_formed),
    ("a call goes one frame deeper, a return back out, a step stays at its depth", events_follow_the_depth),
    ("no line is recorded twice for one execution", no_line_twice_in_a_row),
    ("every step holds instructions, each with its address, text and hex registers, never the pc",
     instructions_well_formed),
    ("a call into code that is not ours runs as one instruction", calls_not_ours_run_whole),
]

# What passing by reference shows, and passing by value must not.
BY_REFERENCE = [
    ("inside exchange_values, first and second refer to main's x and y", refers_to_callers),
    ("main's x and y become 4 and 3 while exchange_values still runs", callers_change_during_call),
    ("the output is empty, then \"3 4\\n\" through the call, then both lines", output_in_order),
    ("every step is in src/", lines_under("src/")),
    ("the line calling exchange_values puts main's x's address in a register", passes_the_address),
    ("a store in exchange_values changes main.x from 3 to 4", store_reaches_the_caller),
    ("what ships on x86-64 and wasm32 is two loads and two stores, no arithmetic, no call",
     ships_two_loads_two_stores),
]

# What passing by value shows, and passing by reference must not.
BY_VALUE = [
    ("inside exchange_values, first and second are copies at their own addresses", copies_of_their_own),
    ("main's x and y stay 3 and 4 once declared", callers_never_change),
    ("the output ends \"3 4\\n3 4\\n\"", output_unchanged),
    ("exchange_values runs from walkthrough/versions/by-value/", exchange_from("walkthrough/versions/by-value/")),
    ("the line calling exchange_values puts 3, not x's address, in a register", passes_the_value),
    ("only the copy changes: exchange_values.first from 3 to 4, main.x only when declared",
     only_the_copy_changes),
]


# What passing pointers shows: the caller's variables change as by
# reference, through pointers that are variables of their own.
BY_POINTER = [
    ("inside exchange_values, first and second are pointers at their own addresses holding main's x's and y's",
     pointers_hold_callers),
    ("main's x and y become 4 and 3 while exchange_values still runs", callers_change_during_call),
    ("the output is empty, then \"3 4\\n\" through the call, then both lines", output_in_order),
    ("exchange_values runs from walkthrough/versions/by-pointer/", exchange_from("walkthrough/versions/by-pointer/")),
    ("main is src/main.cpp line for line, but for the call passing &x and &y", main_derived_with_addresses),
    ("the line calling exchange_values puts main's x's address in a register", passes_the_address),
    ("exchange_values's prologue stores main's x's address in first", pointer_set_to_the_address),
    ("a store in exchange_values changes main.x from 3 to 4", store_reaches_the_caller),
    ("what ships on x86-64 and wasm32 is two loads and two stores, no arithmetic, no call",
     ships_two_loads_two_stores),
]

# Only the facts telling a version from one that also changes the caller's
# variables, by reference or by pointer.
REFERENCE_ONLY = ["inside exchange_values, first and second refer to main's x and y", "every step is in src/"]
POINTER_ONLY = [
    description
    for description, holds in BY_POINTER
    if holds in (pointers_hold_callers, main_derived_with_addresses, pointer_set_to_the_address)
    or description.startswith("exchange_values runs from")
]


def plain(text):
    """An instruction as two links can share it: a call's or jump's target
    address and the symbol names are the link's, not the code's."""
    bare = " ".join(re.sub(r"\s*<[^>]*>", "", text).split())
    return re.sub(r"0x[0-9a-f]+", "ADDRESS", bare) if re.match(r"^(call|j[a-z]+)\b", bare) else bare


def exchange_code(trace):
    """The instructions that ran at each step into and inside
    exchange_values, as (event, line, texts), and what ships, by target."""
    ran = [(step["event"], step["line"], [plain(i["text"]) for i in step["instructions"]]) for step in in_exchange(trace)]
    shipped = {entry["target"]: [plain(i["text"]) for i in entry["instructions"]] for entry in trace["shipped"]}
    return ran, shipped


def broken_facts(trace, facts):
    broken = []
    for description, holds in facts:
        try:
            ok = holds(trace)
        except (KeyError, TypeError, AttributeError, IndexError, ValueError):
            ok = False
        if not ok:
            broken.append(description)
    return broken


def run_tracer(program, output, cwd=None, env=None):
    command = [sys.executable, TRACER, program, output] + SHIPPED
    subprocess.run(command, check=True, cwd=cwd, env=env, stdin=subprocess.DEVNULL)


def descriptions(facts):
    return [description for description, _ in facts]


class Facts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.by_reference = load(TRACE)
        cls.by_value = load(BY_VALUE_TRACE)
        cls.by_pointer = load(BY_POINTER_TRACE)

    def test_each_trace_shows_its_facts(self):
        for name, trace, facts in (
            ("by reference", self.by_reference, SHARED + BY_REFERENCE),
            ("by value", self.by_value, SHARED + BY_VALUE),
            ("by pointer", self.by_pointer, SHARED + BY_POINTER),
        ):
            with self.subTest(name):
                self.assertEqual(broken_facts(trace, facts), [])

    def test_each_trace_breaks_the_others_facts(self):
        # Otherwise the facts could not tell one program from the other.
        self.assertEqual(broken_facts(self.by_value, BY_REFERENCE), descriptions(BY_REFERENCE))
        self.assertEqual(broken_facts(self.by_reference, BY_VALUE), descriptions(BY_VALUE))

    def test_by_pointer_breaks_the_other_two_and_they_break_it(self):
        # By reference and by pointer both change main's variables: what tells
        # them apart is how exchange_values holds them, and where it runs from.
        everything = descriptions
        for name, trace, facts, broken in (
            ("by pointer, by value's", self.by_pointer, BY_VALUE, everything(BY_VALUE)),
            ("by value, by pointer's", self.by_value, BY_POINTER, everything(BY_POINTER)),
            ("by pointer, by reference's", self.by_pointer, BY_REFERENCE, REFERENCE_ONLY),
            ("by reference, by pointer's", self.by_reference, BY_POINTER, POINTER_ONLY),
        ):
            with self.subTest(name):
                self.assertEqual(broken_facts(trace, facts), broken)

    def test_by_pointer_compiles_to_the_same_instructions_as_by_reference(self):
        # On this machine: the debug build's, step by step into and through
        # exchange_values, and what ships on each target.
        by_reference, by_pointer = exchange_code(self.by_reference), exchange_code(self.by_pointer)
        self.assertTrue(by_reference[0] and by_reference[1])
        self.assertEqual(by_pointer[0], by_reference[0])
        self.assertEqual(by_pointer[1], by_reference[1])
        # A variant compiled otherwise is told apart.
        planted = copy.deepcopy(self.by_pointer)
        in_exchange(planted)[1]["instructions"][0]["text"] = "mov    rax,QWORD PTR [rbp-0x20]"
        self.assertNotEqual(exchange_code(planted)[0], by_reference[0])
        self.assertNotEqual(exchange_code(self.by_value)[0], by_reference[0])

    def test_a_planted_listing_breaks_what_ships(self):
        fact = [("ships", ships_two_loads_two_stores)]
        native = [entry for entry in self.by_reference["shipped"] if not entry["target"].startswith("wasm")]
        shipped_here = [instruction["text"] for instruction in native[0]["instructions"]]
        xor_exchange = ["mov    eax,DWORD PTR [rdi]", "mov    edx,DWORD PTR [rsi]", "xor    eax,edx",
                        "xor    edx,eax", "xor    eax,edx", "mov    DWORD PTR [rdi],eax",
                        "mov    DWORD PTR [rsi],edx", "ret"]
        plants = [
            ("an exchange by xor", "x86", xor_exchange),
            ("a call", "x86", ["call   0x1000 <std::swap(int&, int&)>", "ret"]),
            ("a third load", "x86", shipped_here + ["mov    ecx,DWORD PTR [rdx]"]),
            ("an add in the module", "wasm", ["local.get 0", "i32.load 0", "local.get 1", "i32.load 0",
                                              "i32.add", "i32.store 0", "local.get 1", "i32.store 0"]),
            ("no module", "wasm", None),
        ]
        for description, which, texts in plants:
            with self.subTest(description):
                trace = copy.deepcopy(self.by_reference)
                for listing in list(trace["shipped"]):
                    if listing["target"].startswith("wasm") == (which == "wasm"):
                        if texts is None:
                            trace["shipped"].remove(listing)
                        else:
                            listing["instructions"] = [{"address": "0x0", "text": t} for t in texts]
                self.assertEqual(broken_facts(trace, fact), ["ships"])


class Derivation(unittest.TestCase):
    """A version's main is the real one with its call changed, or no main
    at all: a main it cannot derive stops the build."""

    SCRIPT = os.path.join(os.path.dirname(os.path.dirname(TRACER)), "walkthrough", "versions.py")
    REAL = "int main()\n{\n    exchange_values(x, y);\n    return 0;\n}\n"
    POINTER = {"label": "By pointer", "summary": "Addresses.", "call": "exchange_values(&x, &y);"}

    @staticmethod
    def folder(work, name, settings, files=("exchange_values.hpp", "exchange_values.cpp")):
        """A version's folder in `work`, with empty routine files."""
        folder = os.path.join(work, name)
        os.makedirs(folder)
        for file in files:
            open(os.path.join(folder, file), "w").close()
        with open(os.path.join(folder, "version.json"), "w", encoding="utf-8") as stream:
            json.dump(settings, stream)
        return folder

    def derive(self, text, settings=POINTER):
        with tempfile.TemporaryDirectory() as work:
            source, output = os.path.join(work, "main.cpp"), os.path.join(work, "derived.cpp")
            folder = self.folder(work, "version", settings)
            with open(source, "w", encoding="utf-8") as stream:
                stream.write(text)
            run = subprocess.run(
                [sys.executable, self.SCRIPT, "derive", source, folder, output],
                capture_output=True, text=True, check=False, stdin=subprocess.DEVNULL,
            )
            derived = None
            if os.path.exists(output):
                with open(output, encoding="utf-8") as stream:
                    derived = stream.read()
            return run.returncode, run.stderr, derived

    def test_the_call_alone_changes(self):
        status, _, derived = self.derive(self.REAL)
        self.assertEqual(status, 0)
        self.assertEqual(derived, self.REAL.replace("exchange_values(x, y);", "exchange_values(&x, &y);"))
        # With no call of its own, the version's main is the real one.
        status, _, derived = self.derive(self.REAL, {"label": "By value", "summary": "Copies."})
        self.assertEqual((status, derived), (0, self.REAL))

    def test_a_main_it_cannot_derive_stops_the_build(self):
        for name, text in (
            ("no call", self.REAL.replace("    exchange_values(x, y);\n", "")),
            ("two calls", self.REAL.replace("    return", "    exchange_values(x, y);\n    return")),
            ("a call sharing its line", self.REAL.replace("    return", "    exchange_values(x, y); return")),
        ):
            with self.subTest(name):
                status, error, derived = self.derive(text)
                self.assertNotEqual(status, 0)
                self.assertIn("must call exchange_values exactly once", error)
                self.assertIsNone(derived)

    @staticmethod
    def in_every_language(words):
        """Words given in each of the page's languages."""
        return {language: words for language in ("en", "es", "pt-BR")}

    def check(self, name, settings):
        """What the build's check says of one folder named `name`, beside
        the program's own."""
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "main.cpp")
            ours = self.folder(os.path.join(work, "program"), "ours",
                               {"program": True, "label": self.in_every_language("Ours"),
                                "summary": self.in_every_language("The program.")}, files=())
            folder = self.folder(work, name, settings)
            with open(source, "w", encoding="utf-8") as stream:
                stream.write(self.REAL)
            run = subprocess.run([sys.executable, self.SCRIPT, "check", source, ours, folder],
                                 capture_output=True, text=True, check=False, stdin=subprocess.DEVNULL)
            return run.returncode, run.stderr.replace(folder, "FOLDER")

    def test_a_folder_at_the_edges_of_its_rules(self):
        late = "Late"
        for name, folder, settings, said in (
            # In every language, so that nothing at all is said of it.
            ("a label of exactly the limit", "at-limit", {"label": self.in_every_language("\u00e9" * 60),
                                                          "summary": self.in_every_language("S.")}, None),
            ("a label one over", "over-limit", {"label": "\u00e9" * 61, "summary": "S."},
             "FOLDER: version.json's label is 61 characters long, over 60"),
            ("a label in no language", "no-label", {"label": {}, "summary": "S."},
             "FOLDER: version.json's label is an object of no language"),
            ("a summary in no language", "no-summary", {"label": late, "summary": {}},
             "FOLDER: version.json's summary is an object of no language"),
            ("a name valid only at its start", "late_Name", {"label": late, "summary": "S."},
             "FOLDER: a version's folder is named in lowercase letters"),
            ("a name ending in a hyphen", "late-", {"label": late, "summary": "S."},
             "FOLDER: a version's folder is named in lowercase letters"),
            ("a call spread by \\n", "lf", dict(self.POINTER, call="exchange_values(&x,\n&y);"),
             "FOLDER: version.json's call \"exchange_values(&x,\\n&y);\" holds a line break"),
            ("a call spread by a lone \\r", "cr", dict(self.POINTER, call="exchange_values(&x,\r&y);"),
             "FOLDER: version.json's call \"exchange_values(&x,\\r&y);\" holds a line break"),
            ("a call spread by \\r\\n", "crlf", dict(self.POINTER, call="exchange_values(&x,\r\n&y);"),
             "FOLDER: version.json's call \"exchange_values(&x,\\r\\n&y);\" holds a line break"),
            ("a call ending in a line break", "trailing", dict(self.POINTER, call="exchange_values(&x, &y);\r"),
             "holds a line break"),
            ("a second program's own", "second", {"program": True, "label": late, "summary": "S."},
             "FOLDER: the program's own version holds version.json alone, not exchange_values.cpp"),
            ("program not a truth value", "unsure", {"program": "yes", "label": late, "summary": "S."},
             "FOLDER: version.json's program must be true or false"),
        ):
            with self.subTest(name):
                status, error = self.check(folder, settings)
                if said is None:
                    self.assertEqual((status, error), (0, ""))
                else:
                    self.assertEqual(status, 1, error)
                    self.assertIn(said, error)


class Returned(unittest.TestCase):
    """What a function of ours hands back, on the step it returns to, and a
    pair or tuple of integers as the numbers it holds: traced from a program
    built here whose exchange_values returns the pair, as a teacher's may,
    and whose main calls routines returning each kind of value."""

    HEADER = """#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#include <cstdint>
#include <utility>
std::pair<std::int32_t, std::int32_t> exchange_values(std::int32_t first, std::int32_t second) noexcept;
#endif
"""
    ROUTINE = """#include "exchange_values.hpp"

std::pair<std::int32_t, std::int32_t> exchange_values(std::int32_t first, std::int32_t second) noexcept
{
    return {second, first};
}
"""
    MAIN = """#include "exchange_values.hpp"

#include <cstdio>
#include <tuple>

namespace {

std::int32_t larger(std::int32_t a, std::int32_t b)
{
    return a > b ? a : b;
}

std::int32_t twice_the_larger(std::int32_t a, std::int32_t b)
{
    return 2 * larger(a, b);
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> counted_from(std::int32_t a)
{
    return {a, a + 1, a + 2};
}

std::int32_t& chosen(std::int32_t& a)
{
    return a;
}

std::pair<std::int32_t, const char*> named(std::int32_t a)
{
    return {a, "four"};
}

void said(std::int32_t a)
{
    std::printf("%d\\n", a);
}

} // namespace

int main()
{
    std::int32_t x = 3;
    std::int32_t y = 4;
    std::tie(x, y) = exchange_values(x, y);
    const std::pair<std::int32_t, std::int32_t> kept{x, y};
    const std::tuple<std::int32_t, std::int32_t> both{y, x};
    const std::int32_t most = twice_the_larger(x, y);
    const auto counted = counted_from(most);
    chosen(x) = 5;
    const auto word = named(kept.first);
    said(word.first);
    return 0;
}
"""
    # Each return step, in order: the function it returned from, and what it
    # says that function gave back (None for nothing); MAIN_X stands for
    # main's x's address.
    MAIN_X = "main's x"
    RETURNS = [
        ("exchange_values", {"function": "exchange_values", "type": "std::pair<int, int>", "value": [4, 3]}),
        ("larger", {"function": "larger", "type": "int32_t", "value": 4}),
        ("twice_the_larger", {"function": "twice_the_larger", "type": "int32_t", "value": 8}),
        ("counted_from", {"function": "counted_from", "type": "std::tuple<int, int, int>", "value": [8, 9, 10]}),
        ("chosen", {"function": "chosen", "type": "int32_t &", "refers_to": MAIN_X, "value": 4}),
        # A pair of other than integers, as any other class.
        ("named", {"function": "named", "type": "std::pair<int, char const*>", "value": "{...}"}),
        ("said", None),
    ]
    # main's locals once declared, and how each came by its first value.
    LOCALS = {"kept": [4, 3], "both": [3, 4], "counted": [8, 9, 10], "word": "{...}"}

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as work:
            for name, text in (("exchange_values.hpp", cls.HEADER), ("exchange_values.cpp", cls.ROUTINE),
                               ("main.cpp", cls.MAIN)):
                with open(os.path.join(work, name), "w", encoding="utf-8") as stream:
                    stream.write(text)
            program, output = os.path.join(work, "returns"), os.path.join(work, "trace.json")
            # Debug information relative to the folder, as the build's.
            subprocess.run([os.environ["CXX"], "-std=c++17", "-O0", "-g", "-ffile-prefix-map=%s/=" % work,
                            "main.cpp", "exchange_values.cpp", "-o", program],
                           check=True, cwd=work, stdin=subprocess.DEVNULL)
            subprocess.run([sys.executable, TRACER, program, output, work], check=True, stdin=subprocess.DEVNULL)
            cls.trace = load(output)

    def test_each_return_step_holds_what_its_function_returned(self):
        steps = self.trace["steps"]
        main_x = "0x%x" % address_of(self.trace, "main", "x")
        returns = [(innermost(steps[n - 1]), step.get("returned"))
                   for n, step in enumerate(steps) if step["event"] == "return"]
        expected = [(function, None if entry is None else
                     {key: main_x if value == self.MAIN_X else value for key, value in entry.items()})
                    for function, entry in self.RETURNS]
        self.assertEqual(returns, expected)

    def test_only_return_steps_hold_a_returned_value(self):
        self.assertEqual([step["event"] for step in self.trace["steps"] if "returned" in step],
                         ["return"] * sum(entry is not None for _, entry in self.RETURNS))

    def test_a_pair_or_tuple_of_integers_is_its_numbers(self):
        last = self.trace["steps"][-2]
        self.assertEqual({name: variable(last, "main", name).get("value") for name in self.LOCALS}, self.LOCALS)
        # As its declaration stores it, from no value.
        stored = [change for _, instruction in instructions(self.trace) for change in instruction["changes"]
                  if change["variable"] in ("main.kept", "main.both")]
        self.assertEqual(stored, [{"variable": "main.kept", "from": None, "to": [4, 3]},
                                  {"variable": "main.both", "from": None, "to": [3, 4]}])

    def test_a_void_routine_returns_nothing(self):
        # Every routine the built-in versions call returns nothing.
        for path in (TRACE, BY_VALUE_TRACE, BY_POINTER_TRACE):
            with self.subTest(path):
                trace = load(path)
                self.assertTrue(any(step["event"] == "return" for step in trace["steps"]))
                self.assertEqual([(step["line"], step["returned"]) for step in trace["steps"] if "returned" in step], [])


# llvm-objdump's listings, as it printed them: a routine's library with -d -r,
# and the stripped module the same build linked it into. Labels are
# numbered across the file, and the linker fills in what a relocation names.
EARLY_RETURN_LIBRARY = """
libwalkthrough-early-return-routine.a(exchange_values.cpp.o):    file format wasm

Disassembly of section CODE:

00000000 <CODE>:
        # 1 functions in section.

00000001 <exchange_values(int&, int&)>:
        .local i32, i32
       5:       block
       7:       local.get       0
       9:       i32.load        0
       c:       local.tee       2
       e:       local.get       1
      10:       i32.load        0
      13:       local.tee       3
      15:       i32.eq
      16:       br_if           0                       # 0: down to label0
      18:       local.get       0
      1a:       local.get       3
      1c:       i32.store       0
      1f:       local.get       1
      21:       local.get       2
      23:       i32.store       0
      26:       end
      27:       end
"""
EARLY_RETURN_MODULE = """
walkthrough-early-return.wasm:  file format wasm

Disassembly of section CODE:

00000000 <CODE>:
        # 2 functions in section.

0000000d <>:
        .local i32
      11:       block
      13:       call    11
      19:       local.tee       0
      1b:       i32.eqz
      1c:       br_if           0                       # 0: down to label0
      1e:       local.get       0
      20:       call    561
      26:       unreachable
      27:       end
      28:       end

00000604 <>:
        .local i32, i32
     608:       block
     60a:       local.get       0
     60c:       i32.load        0
     60f:       local.tee       2
     611:       local.get       1
     613:       i32.load        0
     616:       local.tee       3
     618:       i32.eq
     619:       br_if           0                       # 0: down to label23
     61b:       local.get       0
     61d:       local.get       3
     61f:       i32.store       0
     622:       local.get       1
     624:       local.get       2
     626:       i32.store       0
     629:       end
     62a:       end
"""
# A call, and a store to a global, both placed by the linker.
CALLS_LIBRARY = """
libcalls.a(calls.o):    file format wasm

Disassembly of section CODE:

00000000 <CODE>:
        # 1 functions in section.

00000001 <exchange_values(int&, int&)>:

       3:       block
       5:       local.get       0
       7:       i32.load        0
       a:       local.get       1
       c:       i32.load        0
       f:       i32.eq
      10:       br_if           0                       # 0: down to label0
      12:       i32.const       0
      14:       i32.const       1
      16:       i32.store       0
                        00000018:  R_WASM_MEMORY_ADDR_LEB       counter+0
      1d:       local.get       0
      1f:       local.get       1
      21:       call    0
                        00000022:  R_WASM_FUNCTION_INDEX_LEB    _Z5otherRiS_+0
      27:       end
      28:       end
"""
CALLS_MODULE = """
calls.wasm:     file format wasm

Disassembly of section CODE:

00000000 <CODE>:
        # 2 functions in section.

0000008c <>:

      8e:       block
      90:       local.get       0
      92:       i32.load        0
      95:       local.get       1
      97:       i32.load        0
      9a:       i32.eq
      9b:       br_if           0                       # 0: down to label1
      9d:       i32.const       0
      9f:       i32.const       1
      a1:       i32.store       1024
      a8:       local.get       0
      aa:       local.get       1
      ac:       call    2
      b2:       end
      b3:       end

000000b4 <>:

      b6:       local.get       0
      b8:       call    0
      be:       unreachable
      bf:       end
"""


def listed_at(listing, header):
    """The instructions under HEADER in LISTING, as (address, text): read
    here line by line, apart from the tracer's reading."""
    lines = listing.split(header + "\n", 1)[1].split("\n\n", 1)[0].splitlines()
    found = [re.match(r"^\s*([0-9a-f]+):\s+(.*)$", line) for line in lines]
    return [("0x" + m.group(1), " ".join(m.group(2).split())) for m in found if m]


def changed(listing, old, new):
    assert listing.count(old) == 1, old
    return listing.replace(old, new)


def routine(library, module):
    body = shipped.found(shipped.parsed(module), shipped.parsed(library), "exchange_values", "the.wasm")
    return [("0x%x" % offset, text) for offset, text, _ in body if offset is not None]


class Found(unittest.TestCase):
    """The routine in a stripped module is the one whose body is its library's."""

    def test_a_body_is_found_though_linking_renumbered_its_labels_and_calls(self):
        for description, library, module, header in (
            ("a branch", EARLY_RETURN_LIBRARY, EARLY_RETURN_MODULE, "00000604 <>:"),
            ("a branch, a call and a global", CALLS_LIBRARY, CALLS_MODULE, "0000008c <>:"),
        ):
            with self.subTest(description):
                # The module's own instructions, at its offsets.
                self.assertEqual(routine(library, module), listed_at(module, header))

    def test_another_body_is_not_taken(self):
        cases = (
            ("another comparison", EARLY_RETURN_LIBRARY,
             changed(EARLY_RETURN_MODULE, "618:       i32.eq", "618:       i32.ne")),
            ("a store at another offset", EARLY_RETURN_LIBRARY,
             changed(EARLY_RETURN_MODULE, "626:       i32.store       0", "626:       i32.store       4")),
            ("a branch out of another block", EARLY_RETURN_LIBRARY,
             changed(EARLY_RETURN_MODULE, "br_if           0                       # 0: down to label23",
                     "br_if           1                       # 1: down to label22")),
            ("one instruction fewer", EARLY_RETURN_LIBRARY,
             changed(EARLY_RETURN_MODULE, "     629:       end\n", "")),
            ("a constant where the call was", CALLS_LIBRARY,
             changed(CALLS_MODULE, "ac:       call    2", "ac:       i32.const       2")),
        )
        for description, library, module in cases:
            with self.subTest(description):
                with self.assertRaisesRegex(shipped.Missing, r"holds no routine that is exchange_values .*inlined"):
                    routine(library, module)

    def test_two_bodies_that_fit_are_not_told_apart(self):
        # The same but for the function each calls: either could be it.
        body = CALLS_MODULE.split("0000008c <>:\n", 1)[1].split("\n\n", 1)[0]
        module = CALLS_MODULE + "\n000001b4 <>:\n" + changed(body, "call    2", "call    5") + "\n"
        with self.assertRaisesRegex(shipped.Missing, r"^2 routines .* cannot be told apart"):
            routine(CALLS_LIBRARY, module)

    def test_a_routine_not_found_stops_the_trace_naming_its_folder(self):
        with tempfile.TemporaryDirectory() as work:
            # An llvm-objdump that lists the routine's library, and a module
            # without it.
            objdump = os.path.join(work, "llvm-objdump")
            with open(objdump, "w", encoding="utf-8") as stream:
                stream.write("#!%s\nimport sys\nprint(%r if '-r' in sys.argv else %r)\n" % (
                    sys.executable, EARLY_RETURN_LIBRARY, EARLY_RETURN_MODULE.split("00000604 <>:")[0]))
            os.chmod(objdump, 0o755)
            folder = os.path.join(work, "teacher", "early-return")
            done = subprocess.run(
                [sys.executable, TRACER, PROGRAM, os.path.join(work, "trace.json"), "--folder", folder] + SHIPPED,
                env=dict(os.environ, LLVM_OBJDUMP=objdump), capture_output=True, text=True, stdin=subprocess.DEVNULL,
                check=False)
            self.assertNotEqual(done.returncode, 0)
            self.assertRegex(done.stderr, r"^trace: %s: the WebAssembly program the page runs \(.*\) holds no routine "
                             r"that is exchange_values as the compiler made it: it may have been built into its "
                             r"caller \(inlined\)" % re.escape(folder))
            self.assertFalse(os.path.exists(os.path.join(work, "trace.json")))


class Folders(unittest.TestCase):
    def test_any_folder_and_environment_give_the_same_bytes(self):
        with open(TRACE, "rb") as stream:
            expected = stream.read()
        with tempfile.TemporaryDirectory() as work:
            places = [
                # Only what the build hands the tracer: PATH and the release's llvm-objdump.
                (os.path.join(work, "a"), {"PATH": os.environ["PATH"], "LLVM_OBJDUMP": os.environ["LLVM_OBJDUMP"]}),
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
                run_tracer(program, output, cwd=folder, env=env)
                with open(output, "rb") as stream:
                    self.assertEqual(stream.read(), expected, folder)


if __name__ == "__main__":
    unittest.main()

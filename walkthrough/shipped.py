# SPDX-License-Identifier: MIT
"""A function as a release build ships it: its instructions, read from the
built file. An ELF program is read by gdb, in the syntax the trace uses; a
WebAssembly module by llvm-objdump. A stripped module names no function, so
the function is found there by its body, as the same build's library names
it. The linker copies a body, but fills in what its relocations name (the
index of a function called, of a global, a data address) and objdump
numbers a branch's labels across the whole file: those are left out of the
match, and all the rest must be the same."""

import os
import re
import shutil
import subprocess

GDB_LINE = re.compile(r"^\s*(?:=>)?\s*(0x[0-9a-f]+) <\+\d+>:\t(.*)$")
OBJDUMP_FUNCTION = re.compile(r"^[0-9a-f]+ <(.*)>:$")
OBJDUMP_LINE = re.compile(r"^\s*([0-9a-f]+):\s*(.*)$")
# With -r, each relocation follows the instruction whose operand it fills.
OBJDUMP_RELOCATION = re.compile(r"^\s*[0-9a-f]+:\s+R_WASM_\w+")


class Missing(Exception):
    pass


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, check=False, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise Missing("%s failed: %s" % (command[0], done.stderr.strip()))
    return done.stdout


def from_elf(program, function):
    gdb = shutil.which("gdb")
    output = run(
        [gdb, "-nx", "-nh", "-batch", "-ex", "set print asm-demangle on"]
        # Only x86 has a second syntax; elsewhere the setting is refused.
        + ["-ex", "set disassembly-flavor intel", "-ex", "disassemble " + function, program]
    )
    found = [GDB_LINE.match(line) for line in output.splitlines()]
    return [{"address": "0x%x" % int(m.group(1), 16), "text": m.group(2).strip()} for m in found if m]


def parsed(output):
    """Each function in objdump's listing of a code section, in order, as
    (name, body): the body's lines are (offset, text, relocated), a
    declaration of locals with no offset."""
    functions = []
    for line in output.splitlines():
        header = OBJDUMP_FUNCTION.match(line)
        if header:
            functions.append((header.group(1), []))
            continue
        if not functions or not line.strip() or line.strip().startswith("#"):
            continue
        if OBJDUMP_RELOCATION.match(line):
            if functions[-1][1]:
                offset, text, _ = functions[-1][1][-1]
                functions[-1][1][-1] = (offset, text, True)
            continue
        instruction = OBJDUMP_LINE.match(line)
        if instruction:
            functions[-1][1].append((int(instruction.group(1), 16), " ".join(instruction.group(2).split()), False))
        else:
            functions[-1][1].append((None, " ".join(line.split()), False))
    return functions


def wasm_functions(objdump, path, relocations=False):
    return parsed(run([objdump, "-d", "-C", "--no-show-raw-insn"] + (["-r"] if relocations else []) + [path]))


def texts(body):
    return [text for _, text, _ in body]


def shape(text, relocated):
    """What of an instruction linking keeps: a comment (objdump's label
    numbers) never, a relocated operand neither."""
    text = text.split("#", 1)[0].strip()
    return text.split(" ", 1)[0] + " _" if relocated else text


def fits(body, pattern):
    """Whether BODY, a linked module's, is PATTERN, a library's, linked."""
    return len(body) == len(pattern) and all(
        shape(text, relocated) == shape(theirs, relocated) for (_, text, _), (_, theirs, relocated) in zip(body, pattern)
    )


def named(name, function):
    return name.split("(", 1)[0] == function


def found(in_module, in_library, function, module):
    """The body of FUNCTION in IN_MODULE, a linked module's functions, found
    by its name or else by its body in IN_LIBRARY; MODULE names the module."""
    matches = [body for name, body in in_module if named(name, function)]
    if not matches and in_library:
        patterns = [body for name, body in in_library if named(name, function)]
        matches = [body for _, body in in_module if any(fits(body, pattern) for pattern in patterns)]
        # A body as short as an empty function's is found many times over:
        # the same code wherever it is, so the library's, at its offsets.
        if len(matches) > 1 and len(patterns) == 1 and all(texts(b) == texts(patterns[0]) for b in matches):
            matches = patterns
    if not matches:
        raise Missing(
            "the WebAssembly program the page runs (%s) holds no routine that is %s as the compiler made it: "
            "it may have been built into its caller (inlined) or changed as it was linked, so what ships of it "
            "cannot be shown" % (module, function)
        )
    if len(matches) > 1:
        raise Missing(
            "%d routines of the WebAssembly program the page runs (%s) are %s as the compiler made it, and which "
            "one it is cannot be told apart, so what ships of it cannot be shown" % (len(matches), module, function)
        )
    return matches[0]


def from_wasm(module, library, function):
    # The build names the one of the wasm compiler's LLVM.
    objdump = os.environ.get("LLVM_OBJDUMP") or shutil.which("llvm-objdump")
    if objdump is None:
        raise Missing("llvm-objdump is needed (Debian package llvm)")
    in_module = [entry for entry in wasm_functions(objdump, module) if entry[0] != "CODE"]
    in_library = []
    if library and not any(named(name, function) for name, _ in in_module):
        in_library = wasm_functions(objdump, library, relocations=True)
    body = found(in_module, in_library, function, module)
    return [{"address": "0x%x" % offset, "text": text} for offset, text, _ in body if offset is not None]


def listing(target, path, library, function):
    """{"target", "function", "instructions"} for FUNCTION in the file at
    PATH, a release build for TARGET."""
    with open(path, "rb") as stream:
        wasm = stream.read(4) == b"\0asm"
    instructions = from_wasm(path, library, function) if wasm else from_elf(path, function)
    if not instructions:
        raise Missing("no %s in %s" % (function, path))
    return {"target": target, "function": function, "instructions": instructions}

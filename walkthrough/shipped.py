# SPDX-License-Identifier: MIT
"""A function as a release build ships it: its instructions, read from the
built file. An ELF program is read by gdb, in the syntax the trace uses; a
WebAssembly module by llvm-objdump. A stripped module names no function, so
the function is found there by its body, as the same build's library names
it: the linker copies a body unchanged when it calls nothing."""

import os
import re
import shutil
import subprocess

GDB_LINE = re.compile(r"^\s*(?:=>)?\s*(0x[0-9a-f]+) <\+\d+>:\t(.*)$")
OBJDUMP_FUNCTION = re.compile(r"^[0-9a-f]+ <(.*)>:$")
OBJDUMP_LINE = re.compile(r"^\s*([0-9a-f]+):\s*(.*)$")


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


def wasm_functions(objdump, path):
    """Each function in the file's code section, in order, as (name, body):
    the body's lines are (offset, text), a declaration of locals with no
    offset."""
    functions = []
    for line in run([objdump, "-d", "-C", "--no-show-raw-insn", path]).splitlines():
        header = OBJDUMP_FUNCTION.match(line)
        if header:
            functions.append((header.group(1), []))
            continue
        if not functions or not line.strip() or line.strip().startswith("#"):
            continue
        instruction = OBJDUMP_LINE.match(line)
        if instruction:
            functions[-1][1].append((int(instruction.group(1), 16), " ".join(instruction.group(2).split())))
        else:
            functions[-1][1].append((None, " ".join(line.split())))
    return functions


def texts(body):
    return [text for _, text in body]


def named(name, function):
    return name.split("(", 1)[0] == function


def from_wasm(module, library, function):
    # The build names the one of the wasm compiler's LLVM.
    objdump = os.environ.get("LLVM_OBJDUMP") or shutil.which("llvm-objdump")
    if objdump is None:
        raise Missing("llvm-objdump is needed (Debian package llvm)")
    in_module = [entry for entry in wasm_functions(objdump, module) if entry[0] != "CODE"]
    matches = [body for name, body in in_module if named(name, function)]
    if not matches and library:
        in_library = [body for name, body in wasm_functions(objdump, library) if named(name, function)]
        matches = [body for _, body in in_module if texts(body) in [texts(b) for b in in_library]]
        # A body as short as an empty function's is found many times over:
        # the same code wherever it is, so the library's, at its offsets.
        if len(matches) > 1 and len(in_library) == 1 and all(texts(b) == texts(in_library[0]) for b in matches):
            matches = in_library
    if len(matches) != 1:
        raise Missing("%d functions of %s look like %s" % (len(matches), module, function))
    return [{"address": "0x%x" % offset, "text": text} for offset, text in matches[0] if offset is not None]


def listing(target, path, library, function):
    """{"target", "function", "instructions"} for FUNCTION in the file at
    PATH, a release build for TARGET."""
    with open(path, "rb") as stream:
        wasm = stream.read(4) == b"\0asm"
    instructions = from_wasm(path, library, function) if wasm else from_elf(path, function)
    if not instructions:
        raise Missing("no %s in %s" % (function, path))
    return {"target": target, "function": function, "instructions": instructions}

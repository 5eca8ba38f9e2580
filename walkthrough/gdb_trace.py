# SPDX-License-Identifier: MIT
#
# Runs inside gdb (see ./trace, which starts it): steps the program from the
# entry of main to its end, line by line of our own sources, and writes each
# stop as JSON. Nothing is re-interpreted: every value is read from the
# stopped process.
#
# From the environment: EXCHANGE_DEMO_TRACE_ROOT, the project root our
# sources are relative to; EXCHANGE_DEMO_TRACE_STDOUT, the file the program
# writes its standard output to; EXCHANGE_DEMO_TRACE_STEPS, where the steps
# go.

import json
import os

import gdb

ROOT = os.environ["EXCHANGE_DEMO_TRACE_ROOT"]
STDOUT = os.environ["EXCHANGE_DEMO_TRACE_STDOUT"]
STEPS = os.environ["EXCHANGE_DEMO_TRACE_STEPS"]


def ours(sal):
    """Whether a stop is on a line of our own sources: their paths were
    mapped to be relative to the root at build time; headers and the
    libraries keep absolute ones."""
    if sal is None or sal.symtab is None or sal.line == 0:
        return False
    name = sal.symtab.filename
    return not os.path.isabs(name) and os.path.isfile(os.path.join(ROOT, name))


def our_frames():
    """Our frames, outermost first."""
    frames = []
    frame = gdb.newest_frame()
    while frame is not None:
        if ours(frame.find_sal()):
            frames.append(frame)
        frame = frame.older()
    return list(reversed(frames))


def function_name(frame):
    name = (frame.name() or "??").replace("(anonymous namespace)::", "")
    return name.split("(", 1)[0]


def hex_address(value):
    return "0x%x" % int(value.address)


def describe(value):
    """A number for an integer; a short text for anything else."""
    kind = value.type.strip_typedefs()
    if kind.code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_BOOL, gdb.TYPE_CODE_ENUM, gdb.TYPE_CODE_CHAR):
        return int(value)
    name = str(kind)
    if name.startswith("std::optional<"):
        payload = value["_M_payload"]
        if not bool(payload["_M_engaged"]):
            return "empty"
        inner = describe(payload["_M_payload"]["_M_value"])
        return "holds %s" % inner
    # A global object, such as std::cout, by its name.
    if value.address is not None:
        where = gdb.execute("info symbol 0x%x" % int(value.address), to_string=True)
        if " in section " in where:
            name = where.split(" in section ", 1)[0].split(" + ", 1)[0]
            # A versioned symbol's version is no part of its name.
            return name.split("@", 1)[0].strip()
    return "{...}"


def variables(frame):
    """The frame's arguments and locals, in order. A local whose declaration
    has not run yet has no value: its storage exists, but holds garbage.
    C++ lets no jump pass an initialised declaration into its scope, so a
    local in scope whose line comes before the frame's line has run."""
    here = frame.find_sal().line
    found = []
    block = frame.block()
    while block is not None:
        for symbol in block:
            if not (symbol.is_argument or symbol.is_variable):
                continue
            if symbol.addr_class == gdb.SYMBOL_LOC_STATIC:
                continue
            found.append(symbol)
        if block.function is not None:
            break
        block = block.superblock
    found.sort(key=lambda s: (not s.is_argument, s.line, s.name))
    result = []
    for symbol in found:
        value = symbol.value(frame)
        entry = {"name": symbol.name, "type": str(symbol.type)}
        declared = symbol.is_argument or symbol.line < here
        if value.type.strip_typedefs().code == gdb.TYPE_CODE_REF:
            if declared:
                target = value.referenced_value()
                entry["refers_to"] = hex_address(target)
                entry["value"] = describe(target)
        else:
            entry["address"] = hex_address(value)
            if declared:
                entry["value"] = describe(value)
        result.append(entry)
    return result


def program_output():
    with open(STDOUT, encoding="utf-8", errors="replace") as stream:
        return stream.read()


def running():
    return gdb.selected_inferior().pid != 0


for command in (
    "set pagination off",
    "set confirm off",
    "set width 0",
    "set startup-with-shell off",
    "set disable-randomization on",
    "unset environment",
    "set inferior-tty " + STDOUT,
    # The standard library's templates carry line information too.
    "skip -gfi /usr/*",
    "break main",
):
    gdb.execute(command, to_string=True)
gdb.execute("run", to_string=True)

steps = []
last = None  # (depth, function, line) of the last step recorded
while running():
    frames = our_frames()
    if not frames:
        # main has returned: what remains is the C library's exit.
        gdb.execute("continue", to_string=True)
        continue
    if not ours(gdb.newest_frame().find_sal()):
        # Inside code of someone else's that has line information.
        gdb.execute("finish", to_string=True)
        continue
    innermost = frames[-1]
    depth = len(frames)
    here = (depth, function_name(innermost), innermost.find_sal().line)
    if last is None or depth > last[0]:
        event = "call"
    elif depth < last[0]:
        event = "return"
    else:
        event = "step"
    # One line may have several line-table rows; it still ran once.
    if here != last:
        steps.append(
            {
                "event": event,
                "file": innermost.find_sal().symtab.filename,
                "line": here[2],
                "function": here[1],
                "frames": [
                    {
                        "function": function_name(frame),
                        "line": frame.find_sal().line,
                        "variables": variables(frame),
                    }
                    for frame in frames
                ],
                "stdout": program_output(),
            }
        )
        last = here
    gdb.execute("step", to_string=True)

exit_status = int(gdb.parse_and_eval("$_exitcode"))
steps.append(
    {
        "event": "exit",
        "file": steps[-1]["file"],
        "line": steps[-1]["line"],
        "function": steps[-1]["function"],
        "frames": [],
        "stdout": program_output(),
    }
)
main_symbol = gdb.lookup_global_symbol("main")
origin = {
    "compiler": main_symbol.symtab.producer if main_symbol else "",
    "gdb": gdb.VERSION,
}
with open(STEPS, "w", encoding="utf-8") as stream:
    json.dump({"steps": steps, "exit_status": exit_status, "origin": origin}, stream)

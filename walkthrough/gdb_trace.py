# SPDX-License-Identifier: MIT
#
# Runs inside gdb (see ./trace, which starts it): steps the program from
# main's first instruction to its end, one machine instruction of our own
# functions at a time, and writes a step at each line of our own sources as
# JSON, with the instructions that led to it. Nothing is re-interpreted:
# every value is read from the stopped process.
#
# From the environment: EXCHANGE_DEMO_TRACE_ROOT, the project root our
# sources are relative to (or several, joined by the path separator); EXCHANGE_DEMO_TRACE_STDOUT, the file the program
# writes its standard output to; EXCHANGE_DEMO_TRACE_STEPS, where the steps
# go; EXCHANGE_DEMO_TRACE_LINE_LIMIT, how many lines of our sources may run;
# EXCHANGE_DEMO_TRACE_PROGRESS, a file kept holding the line the program is
# at, for ./trace to say where it was if it has to stop gdb.
#
# A version is someone else's C++, often wrong on purpose: one that loops,
# crashes, exits early or never calls the routine is no trace, and what
# happened goes to EXCHANGE_DEMO_TRACE_STEPS as {"problem": ...} for ./trace
# to tell, in place of the steps.

import json
import os

import gdb

ROOTS = os.environ["EXCHANGE_DEMO_TRACE_ROOT"].split(os.pathsep)
STDOUT = os.environ["EXCHANGE_DEMO_TRACE_STDOUT"]
STEPS = os.environ["EXCHANGE_DEMO_TRACE_STEPS"]
LINE_LIMIT = int(os.environ["EXCHANGE_DEMO_TRACE_LINE_LIMIT"])
PROGRESS = os.environ["EXCHANGE_DEMO_TRACE_PROGRESS"]


class Broken(Exception):
    """The program did what no trace can show; its argument says what, as
    the problem ./trace reads."""


def ours(sal):
    """Whether a stop is on a line of our own sources: their paths were
    mapped to be relative to the root at build time; headers and the
    libraries keep absolute ones."""
    if sal is None or sal.symtab is None or sal.line == 0:
        return False
    name = sal.symtab.filename
    return not os.path.isabs(name) and any(os.path.isfile(os.path.join(root, name)) for root in ROOTS)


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


def where():
    """The line of our sources the program is at: its innermost frame of
    ours, inside any library call it waits on; None if it has none."""
    if not running():
        return None
    frames = our_frames()
    if not frames:
        return None
    sal = frames[-1].find_sal()
    return {"file": sal.symtab.filename, "line": sal.line, "function": function_name(frames[-1])}


PROGRESS_KEPT = [None]


def keep_progress(place):
    """Kept current whenever the line changes, and replaced whole, so ./trace
    never reads half of it."""
    if place == PROGRESS_KEPT[0]:
        return
    PROGRESS_KEPT[0] = place
    with open(PROGRESS + ".new", "w", encoding="utf-8") as stream:
        json.dump(place, stream)
    os.replace(PROGRESS + ".new", PROGRESS)


def hex_address(value):
    return "0x%x" % int(value.address)


def tuple_elements(value):
    """A std::tuple's elements in std::get's order. libstdc++ keeps element
    i in a base _Head_base<i, T> of _Tuple_impl<i, T, ...>, which derives
    from _Tuple_impl<i + 1, ...> for the rest."""
    elements = []
    level = value
    while level is not None:
        rest = None
        for field in level.type.strip_typedefs().fields():
            if not field.is_base_class:
                continue
            base = str(field.type.strip_typedefs())
            if base.startswith("std::_Head_base<"):
                elements.append(level[field]["_M_head_impl"])
            elif base.startswith("std::_Tuple_impl<"):
                rest = level[field]
        level = rest
    return elements


def integers_of(value, name):
    """A std::pair's first and second, or a std::tuple's elements, as
    numbers; None for anything else, or for one holding other than
    integers."""
    try:
        if name.startswith("std::pair<"):
            members = [value["first"], value["second"]]
        elif name.startswith("std::tuple<"):
            members = tuple_elements(value)
        else:
            return None
        described = [describe(member) for member in members]
    except gdb.error:
        return None  # another library's layout: its text, as for any other class
    return described if all(isinstance(member, int) for member in described) else None


def describe(value):
    """A number for an integer; the address it holds for a pointer; a list
    of numbers for a std::pair or std::tuple of integers; a short text for
    anything else."""
    kind = value.type.strip_typedefs()
    if kind.code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_BOOL, gdb.TYPE_CODE_ENUM, gdb.TYPE_CODE_CHAR):
        return int(value)
    if kind.code == gdb.TYPE_CODE_PTR:
        return "0x%x" % (int(value) & ((1 << (8 * kind.sizeof)) - 1))
    integers = integers_of(value, str(kind.unqualified()))
    if integers is not None:
        return integers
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


def frame_symbols(frame):
    """The frame's parameters and locals, from its innermost scope out to
    the function's own."""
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
    return found


REACHED = {}  # frame id -> (its function, the lines it has begun since its call, its locals declared)


def begin_line(frame, line, called):
    """Notes that a frame begins a line. A frame just called starts with
    none: the next call at the same depth has the same frame id. A local
    declared stays so while it is in scope, though the line table goes
    back to a line before it: a lambda reads its captures on its first
    line between its statements. Out of scope, as between a loop's rounds,
    it is declared again only by its line."""
    key = str(frame)
    name = function_name(frame)
    if called or key not in REACHED or REACHED[key][0] != name:
        REACHED[key] = (name, set(), set())
    lines, declared = REACHED[key][1], REACHED[key][2]
    lines.add(line)
    in_scope = {(symbol.name, symbol.line) for symbol in frame_symbols(frame) if not symbol.is_argument}
    declared.intersection_update(in_scope)
    declared.update(local for local in in_scope if ran_by_lines(lines, local[1], line))


def ran_by_lines(lines, line, here):
    """Whether, of the lines a frame has begun, one is from `line` on and
    before `here`."""
    return any(line <= begun < here for begun in lines)


def declaration_ran(frame, name, line, here):
    """Whether the local `name`, declared on `line`, has been declared in
    this frame, now at line `here`: the frame began a line from its
    declaration on and before here, or did so and has kept it in scope
    since. C++ lets no jump pass an initialised declaration into its
    scope, but a return before one lands on the closing brace, inside it:
    the storage there holds garbage. gdb gives a lambda's captures no line:
    they are there from its start, as parameters are."""
    if line == 0:
        return True
    _, lines, declared = REACHED.get(str(frame), (None, (), ()))
    return ran_by_lines(lines, line, here) or (name, line) in declared


def variables(frame):
    """The frame's arguments and locals, in order. A local whose declaration
    has not run yet has no value: its storage exists, but holds garbage."""
    here = frame.find_sal().line
    found = frame_symbols(frame)
    found.sort(key=lambda s: (not s.is_argument, s.line, s.name))
    result = []
    for symbol in found:
        value = symbol.value(frame)
        entry = {"name": symbol.name, "type": str(symbol.type)}
        declared = symbol.is_argument or declaration_ran(frame, symbol.name, symbol.line, here)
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


def general_registers(frame):
    """The architecture's general registers, by gdb's own grouping, so
    another architecture's gdb needs no list of ours. The program counter
    is left out: it changes with every instruction. The flags register
    stays where the group holds it: a compare's result is worth showing."""
    kept = []
    for register in frame.architecture().registers("general"):
        kind = frame.read_register(register).type.strip_typedefs()
        if kind.code == gdb.TYPE_CODE_PTR and kind.target().code == gdb.TYPE_CODE_FUNC:
            continue
        kept.append(register)
    return kept


def register_values(frame, registers):
    values = {}
    for register in registers:
        value = frame.read_register(register)
        values[register.name] = "0x%x" % (int(value) & ((1 << (8 * value.type.sizeof)) - 1))
    return values


def in_prologue(frame):
    """gdb's step skips a function's first line-table row, where its frame
    is set up and its parameters stored; so does this trace, and a
    parameter has no value until that row has run."""
    function = frame.function()
    if function is None:
        return False
    entry = int(function.value().address)
    return gdb.find_pc_line(frame.pc()).pc == entry


OBJECTS = {}  # frame id -> the objects of that frame, found once


def objects(frame):
    """The frame's variables that are objects, as (name, address, type,
    declaration line or None for a parameter). A reference is not one: the
    object it names is, in the frame that owns it."""
    key = str(frame)
    if key not in OBJECTS:
        found = []
        for symbol in frame_symbols(frame):
            if symbol.type.strip_typedefs().code == gdb.TYPE_CODE_REF:
                continue
            value = symbol.value(frame)
            found.append(
                (
                    "%s.%s" % (function_name(frame), symbol.name),
                    int(value.address),
                    value.type,
                    None if symbol.is_argument else symbol.line,
                )
            )
        OBJECTS[key] = found
    return OBJECTS[key]


def memory_state(frames, before):
    """Each object of our frames, by (name, address), as its bytes and
    whether it holds a value yet: once its declaration's line has run, or a
    parameter's prologue; or once something was stored into it."""
    inferior = gdb.selected_inferior()
    state = {}
    for frame in frames:
        here = frame.find_sal().line
        prologue = in_prologue(frame)
        for name, address, kind, line in objects(frame):
            key = (name, address)
            contents = bytes(inferior.read_memory(address, kind.sizeof))
            has_value = not prologue if line is None else declaration_ran(frame, name, line, here)
            if key in before:
                has_value = has_value or before[key][2] or before[key][0] != contents
            state[key] = (contents, kind, has_value)
    return state


def changes(before, after):
    """The objects whose values an instruction changed. One that had no
    value before changes from null: its storage held nothing put there."""
    found = []
    for key, (contents, kind, has_value) in after.items():
        if key not in before or not has_value:
            continue
        old_contents, _, had_value = before[key]
        if had_value and old_contents == contents:
            continue
        old = describe(gdb.Value(old_contents, kind)) if had_value else None
        new = describe(gdb.Value(contents, kind))
        if old != new:
            found.append({"variable": key[0], "from": old, "to": new})
    return found


# What the last function of ours to return into a caller of ours gave back,
# as (function, type, gdb.Value or None where gdb cannot read it); None
# once a step has been recorded since.
RETURNED = [None]


class Return(gdb.FinishBreakpoint):
    """At the return address of a call of ours that returns a value: gdb
    reads the value there as its finish does, by the architecture's rules
    for where a value of that type is returned."""

    def __init__(self, frame, function, kind):
        super().__init__(frame, internal=True)
        self.function = function
        self.kind = kind

    def stop(self):
        value = self.return_value
        if value is not None:
            # As it was on returning, whatever the caller then does with it:
            # a reference's object read now too, not when the step is written.
            if value.type.strip_typedefs().code == gdb.TYPE_CODE_REF:
                value = (value, value.referenced_value())
                value[1].fetch_lazy()
            else:
                value.fetch_lazy()
        RETURNED[0] = (self.function, self.kind, value)
        return True


def watch_return(callee):
    """A call into a function of ours that returns a value to its caller."""
    function = callee.function()
    if function is None:
        return
    kind = function.type.target()
    if kind.code == gdb.TYPE_CODE_VOID:
        return
    Return(callee, function_name(callee), str(kind))


def returned_value(function, kind, value):
    """What a function returned, as a step holds it: its value as a
    variable's, and for a reference the address of the object it names."""
    entry = {"function": function, "type": kind}
    if value is None:
        return entry
    if isinstance(value, tuple):
        target = value[1]
        entry["refers_to"] = hex_address(target)
        entry["value"] = describe(target)
    else:
        entry["value"] = describe(value)
    return entry


def run_instruction(registers, before):
    """Runs one instruction and says what it did. A call into code that is
    not ours runs whole, as one instruction."""
    frame = gdb.newest_frame()
    pc = frame.pc()
    text = frame.architecture().disassemble(pc)[0]["asm"]
    registers_before = register_values(frame, registers)
    gdb.execute("stepi", to_string=True)
    if running():
        callee = gdb.newest_frame()
        if callee != frame and callee.older() == frame and ours(gdb.find_pc_line(callee.pc())):
            watch_return(callee)
    foreign = False
    while running() and our_frames() and not ours(gdb.find_pc_line(gdb.newest_frame().pc())):
        gdb.execute("finish", to_string=True)
        foreign = True
    after = memory_state(our_frames(), before) if running() else {}
    changed = {}
    # What a library call leaves in the registers is its own, and some of it
    # (the address of errno in thread-local storage) moves from run to run.
    if running() and not foreign:
        changed = {
            name: value
            for name, value in register_values(gdb.newest_frame(), registers).items()
            if registers_before[name] != value
        }
    instruction = {
        "address": "0x%x" % pc,
        "text": text.strip(),
        "registers": changed,
        "changes": changes(before, after),
    }
    return instruction, after


# How the program ended: its exit status, None if a signal killed it; and
# each signal that stopped it, with where it was.
ENDED = {"status": None}
SIGNALLED = []


def on_stop(event):
    if isinstance(event, gdb.SignalEvent):
        SIGNALLED.append((event.stop_signal, where()))


def on_exit(event):
    if hasattr(event, "exit_code"):
        ENDED["status"] = event.exit_code


def ended(phase, place):
    """The program has ended where no trace may end: how, as a Broken.
    phase is before (main had not begun), during (main had not returned)
    or after (main had returned); place, the line last run."""
    if ENDED["status"] is None:
        signal, at = SIGNALLED[-1] if SIGNALLED else (None, None)
        return Broken({"kind": "signal", "signal": signal, "phase": phase, "where": at or place})
    return Broken({"kind": "exit", "status": ENDED["status"], "phase": phase, "where": place})


def start():
    """Runs the program to main's first instruction, so its prologue is in
    the first step."""
    for command in (
        "set pagination off",
        "set confirm off",
        "set width 0",
        "set startup-with-shell off",
        "set disable-randomization on",
        "set print asm-demangle on",
        "unset environment",
        "set inferior-tty " + STDOUT,
    ):
        gdb.execute(command, to_string=True)
    # The kernel gives each process 16 random bytes, from which the C library
    # makes its stack protector's canary; fixed ones make a run's registers
    # the same every time.
    gdb.execute("starti", to_string=True)
    for entry in gdb.execute("info auxv", to_string=True).splitlines():
        if "AT_RANDOM" in entry:
            random_bytes = int(entry.split()[-1], 16)
            gdb.selected_inferior().write_memory(random_bytes, bytes(range(16)))
    # A static initialiser may end the program before main: stopped at its
    # exit, it is still there to say where.
    try:
        gdb.execute("catch syscall exit_group", to_string=True)
    except gdb.error:
        pass  # a gdb that knows no system calls here says no line
    at_main = gdb.Breakpoint("*main")
    try:
        gdb.execute("set disassembly-flavor intel", to_string=True)
    except gdb.error:
        pass  # only x86 has a second syntax
    place = None
    while True:
        gdb.execute("continue", to_string=True)
        if not running():
            raise ended("before", place)
        if at_main.hit_count:
            break
        place = where() or place
    gdb.execute("delete", to_string=True)


def refuse_a_second_call(frames):
    """A function of ours called while a call of it is still running (one
    that calls itself) would give two frames the same boxes, each named by
    its function and its name: no trace of it can tell them apart."""
    names = [function_name(frame) for frame in frames]
    if names[-1] in names[:-1]:
        sal = frames[-2].find_sal()
        raise Broken({"kind": "again", "function": names[-1],
                      "where": {"file": sal.symtab.filename, "line": sal.line, "function": names[-2]}})


def trace():
    start()
    registers = general_registers(gdb.newest_frame())
    steps = []
    pending = []  # the instructions run since the last step
    last = None  # (depth, function, line) of the last step recorded
    lines_run = 0  # each time a line begins, again and again in a loop
    place = None
    main_returned = False
    state = memory_state(our_frames(), {})
    while running():
        frames = our_frames()
        if not frames:
            # main has returned: what remains is the C library's exit.
            main_returned = True
            gdb.execute("continue", to_string=True)
            continue
        innermost = frames[-1]
        depth = len(frames)
        sal = innermost.find_sal()
        here = (depth, function_name(innermost), sal.line)
        place = {"file": sal.symtab.filename, "line": sal.line, "function": here[1]}
        keep_progress(place)
        # A step stops where a line's row begins, as gdb's step does; one line
        # may have several rows, and it still ran once.
        if sal.pc == innermost.pc() and not in_prologue(innermost):
            lines_run += 1
            if lines_run > LINE_LIMIT:
                raise Broken({"kind": "lines", "limit": LINE_LIMIT, "where": place})
            begin_line(innermost, sal.line, here != last and (last is None or depth > last[0]))
            if here != last:
                if last is None or depth > last[0]:
                    event = "call"
                    refuse_a_second_call(frames)
                elif depth < last[0]:
                    event = "return"
                else:
                    event = "step"
                step = {
                    "event": event,
                    "file": sal.symtab.filename,
                    "line": here[2],
                    "function": here[1],
                }
                # The value the call just returned, read as it came back.
                if event == "return" and RETURNED[0] is not None:
                    step["returned"] = returned_value(*RETURNED[0])
                RETURNED[0] = None
                step["frames"] = [
                    {
                        "function": function_name(frame),
                        "line": frame.find_sal().line,
                        "variables": variables(frame),
                    }
                    for frame in frames
                ]
                step["stdout"] = program_output()
                step["instructions"] = pending
                steps.append(step)
                pending = []
                last = here
        instruction, state = run_instruction(registers, state)
        pending.append(instruction)

    if ENDED["status"] is None or not main_returned:
        raise ended("after" if main_returned else "during", place)
    if not steps:
        raise Broken({"kind": "no-lines"})
    # A macro may make main's call something else: a trace without the
    # routine shows nothing of it.
    if not any(step["function"].split("::")[-1] == "exchange_values" for step in steps):
        raise Broken({"kind": "uncalled"})
    steps.append(
        {
            "event": "exit",
            "file": steps[-1]["file"],
            "line": steps[-1]["line"],
            "function": steps[-1]["function"],
            "frames": [],
            "stdout": program_output(),
            "instructions": pending,
        }
    )
    main_symbol = gdb.lookup_global_symbol("main")
    endian = gdb.execute("show endian", to_string=True)
    origin = {
        "compiler": main_symbol.symtab.producer if main_symbol else "",
        "gdb": gdb.VERSION,
        # The order a value's bytes lie in memory, for showing them.
        "byte_order": "big" if "big endian" in endian else "little",
    }
    return {"steps": steps, "exit_status": ENDED["status"], "origin": origin}


gdb.events.stop.connect(on_stop)
gdb.events.exited.connect(on_exit)
try:
    result = trace()
except Broken as broken:
    result = {"problem": broken.args[0]}
except gdb.MemoryError as error:
    # A reference bound to no object, read when its frame is shown.
    result = {"problem": {"kind": "memory", "error": str(error), "where": PROGRESS_KEPT[0]}}
except Exception as error:  # noqa: BLE001: whatever it is, ./trace names the folder
    result = {"problem": {"kind": "gdb", "error": "%s: %s" % (type(error).__name__, error),
                          "where": PROGRESS_KEPT[0]}}
with open(STEPS, "w", encoding="utf-8") as stream:
    json.dump(result, stream)

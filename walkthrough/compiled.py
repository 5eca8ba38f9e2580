#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compiles a source of a teacher's version and keeps what the compiler
said of it for the page: the build's compiler launcher for those versions.

usage: compiled.py OUTPUT FOLDER ROOTS COMPILER ARGUMENT...

Runs COMPILER with its ARGUMENTs and passes on its output and status. What
it writes on stderr is printed after a line naming FOLDER, the version's,
and when the compile succeeds it is written to OUTPUT for the manifest, as
the compiler wrote it but for its paths: those under ROOTS (folders joined
by ":", the tracer's) are written relative to the first that holds them, as
the page names the version's sources, and colour codes are dropped. A
compile that fails leaves no OUTPUT, so no page is made from an old one.
"""

import os
import re
import subprocess
import sys

# Colours and hyperlinks, which a compiler writes when asked to.
ESCAPES = re.compile(r"\x1b\[[0-9;]*[A-Za-z]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)")


def for_page(text, roots):
    text = ESCAPES.sub("", text)
    for root in roots:
        text = text.replace(root.rstrip("/") + "/", "")
    return text


def main(argv):
    if len(argv) < 5:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    output, folder, roots, command = argv[1], argv[2], argv[3].split(":"), argv[4:]
    try:
        os.remove(output)
    except FileNotFoundError:
        pass
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        print("compiled: cannot run %s: %s" % (command[0], error.strerror), file=sys.stderr)
        return 1
    sys.stdout.buffer.write(run.stdout)
    sys.stdout.flush()
    said = run.stderr.decode("utf-8", errors="replace")
    if said and run.returncode == 0:
        print("exchange-demo: walkthrough version %s: the compiler warns, and the page shows it beside the "
              "version's listing:" % folder, file=sys.stderr)
    sys.stderr.buffer.write(run.stderr)
    sys.stderr.flush()
    if run.returncode != 0:
        return run.returncode
    try:
        os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
        with open(output, "w", encoding="utf-8") as stream:
            stream.write(for_page(said, [root for root in roots if root]))
    except OSError as error:
        print("compiled: cannot write %s: %s" % (output, error.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the walkthrough page: one HTML file with its styles, scripts, the
trace and the WebAssembly module inline, which works opened from disk.

usage: build_page.py TRACE MODULE OUTPUT

A Content-Security-Policy admits the page's own two scripts and its style,
by hash, and nothing else: no other script, no connection, no request.
"""

import base64
import hashlib
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = 400 * 1024


def read(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as stream:
        return stream.read()


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def as_script_data(trace):
    """JSON that cannot end its script element early: every <, > and & is
    escaped, so a source line holding </script> or <!-- stays data."""
    text = json.dumps(trace, ensure_ascii=True, separators=(",", ":"))
    return text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def main(argv):
    if len(argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    trace_path, module_path, output = argv[1:]
    try:
        with open(trace_path, encoding="utf-8") as stream:
            trace = json.load(stream)
        with open(module_path, "rb") as stream:
            module = base64.b64encode(stream.read()).decode("ascii")
    except (OSError, ValueError) as error:
        print("build_page: %s" % error, file=sys.stderr)
        return 1

    style = read("page.css")
    wasi = read("wasi.js")
    script = read("page.js")
    policy = "; ".join([
        "default-src 'none'",
        "script-src %s %s 'wasm-unsafe-eval'" % (digest(wasi), digest(script)),
        "style-src %s" % digest(style),
        "img-src 'none'",
        "connect-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    parts = {
        "CSP": policy,
        "STYLE": style,
        "TRACE": as_script_data(trace),
        "MODULE": module,
        "WASI": wasi,
        "SCRIPT": script,
    }
    template = read("page.html")
    for name in parts:
        if template.count("@%s@" % name) != 1:
            print("build_page: page.html must hold @%s@ once" % name, file=sys.stderr)
            return 1
    # One pass, so nothing inserted is taken for a placeholder.
    page = re.sub("@(%s)@" % "|".join(parts), lambda match: parts[match.group(1)], template)
    size = len(page.encode("utf-8"))
    if size > LIMIT:
        print("build_page: the page is %d bytes, over its %d" % (size, LIMIT), file=sys.stderr)
        return 1
    try:
        with open(output, "w", encoding="utf-8") as stream:
            stream.write(page)
    except OSError as error:
        print("build_page: cannot write %s: %s" % (output, error.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

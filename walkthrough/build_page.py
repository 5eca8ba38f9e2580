#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the walkthrough page: one HTML file with its styles, scripts, the
traces and the WebAssembly programs inline, which works opened from disk.

usage: build_page.py [--pseudo-locale] MANIFEST OUTPUT

MANIFEST is the build's (manifest.py): the versions in the switch's order,
the program's own first, with their words, traces and programs. The
program's trace goes in as JSON, for the first step; every other version's
gzipped, as its program goes in as its differences from the program's, so
that a version costs the page a few kilobytes. A version's words are the
teacher's, and its warnings the compiler's: they go in as text, never
markup. English's messages go in as JSON; every other language's header
messages too, so the header is in the learner's language when first
painted, and the rest of them deflated, after the page's markup.

Its words come from the catalogues in messages/ (catalogues.py), which
must be complete. The page's parts are the files in page/: page.html holds a placeholder for
each. Its code is JavaScript modules that import what they use, bundled and
minified by esbuild (found on the PATH, or as ESBUILD in the environment)
into two scripts: early.js's, read right after the header, and main.js's,
after the page's markup. A Content-Security-Policy admits those scripts and
the style, by hash, and nothing else: no other script, no connection, no
request.
"""

import base64
import gzip
import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True  # no cache left in the source tree
import catalogues  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")
LIMIT = 400 * 1024
# The words right after the header, so that it is in the learner's
# language when first painted; the rest after the page's markup.
ENTRIES = {"EARLY_SCRIPTS": "early.js", "SCRIPTS": "main.js"}
# The browsers the page is for: Debian's chromium and Firefox ESR.
TARGET = "es2020"


class Unbundled(Exception):
    pass


def bundle(entry):
    """An entry module and all it imports, as one minified script."""
    esbuild = os.environ.get("ESBUILD") or shutil.which("esbuild")
    if not esbuild:
        raise Unbundled("esbuild is needed to bundle the page's scripts (Debian package esbuild)")
    run = subprocess.run([esbuild, os.path.join(HERE, entry), "--bundle", "--minify", "--format=iife",
                          "--target=" + TARGET, "--charset=utf8", "--legal-comments=none", "--log-level=warning"],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0 or run.stderr.strip():
        raise Unbundled("esbuild could not bundle %s:\n%s" % (entry, run.stderr.strip()))
    # Inline, a script must not end its element early.
    if re.search(r"</script|<!--", run.stdout, re.I):
        raise Unbundled("the bundle of %s holds </script or <!--" % entry)
    return run.stdout


def minified_style(name):
    """The style sheet minified by esbuild, as the scripts are."""
    esbuild = os.environ.get("ESBUILD") or shutil.which("esbuild")
    if not esbuild:
        raise Unbundled("esbuild is needed to minify the page's style (Debian package esbuild)")
    run = subprocess.run([esbuild, os.path.join(HERE, name), "--minify", "--charset=utf8", "--log-level=warning"],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0 or run.stderr.strip():
        raise Unbundled("esbuild could not minify %s:\n%s" % (name, run.stderr.strip()))
    if re.search(r"</style", run.stdout, re.I):
        raise Unbundled("the minified %s holds </style" % name)
    return run.stdout.strip()


def read(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as stream:
        return stream.read()


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def as_script_data(trace):
    """JSON that cannot end its script element early: every < is escaped,
    so a source line holding </script> or <!-- stays data. The rest is
    UTF-8 (an escaped é is six bytes, UTF-8's two), but for a lone
    surrogate, which UTF-8 cannot hold."""
    text = json.dumps(trace, ensure_ascii=False, separators=(",", ":"))
    return re.sub("[<\ud800-\udfff]", lambda match: "\\u%04x" % ord(match.group()), text)


def packed(data):
    """Bytes gzipped, with a fixed time so the page is the same bytes from
    the same inputs, as base64."""
    return base64.b64encode(gzip.compress(data, compresslevel=9, mtime=0)).decode("ascii")


def deflated(data):
    """Bytes as raw DEFLATE, which the page's inflate.js unpacks at once, as
    base64."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.b64encode(packer.compress(data) + packer.flush()).decode("ascii")


def header_messages(template):
    """The messages page.html shows before its early script: the ones that
    script puts into the learner's language before the header is painted."""
    head = template.split("@EARLY_SCRIPTS@")[0]
    return set(re.findall(r"\{\{([\w.-]+)\}\}", head)) | set(re.findall(r'data-m(?:-aria-label)?="([\w.-]+)"', head))


def catalogue_parts(messages, header):
    """The catalogues as the page holds them: English's whole and each other
    language's header messages in its JSON, and an element for each other
    language with the rest packed: their texts alone, in the order of
    English's keys, which the page has."""
    plain, packed = {}, []
    order = list(messages[catalogues.SOURCE])
    for language, catalogue in messages.items():
        if language == catalogues.SOURCE:
            plain[language] = catalogue
            continue
        plain[language] = {key: catalogue[key] for key in order if key in header}
        rest = [catalogue[key] for key in order if key not in header]
        packed.append('<script type="application/octet-stream" id="messages-%s">%s</script>' % (
            language, deflated(json.dumps(rest, ensure_ascii=False, separators=(",", ":")).encode("utf-8"))))
    return plain, packed


def varint(number):
    out = bytearray()
    while True:
        byte, number = number & 0x7F, number >> 7
        out.append(byte | (0x80 if number else 0))
        if not number:
            return bytes(out)


# A version's program differs from the program's in exchange_values alone:
# it goes in as copies of the program's bytes and the bytes of its own.
KEY = 8
LEAST = 24


def starts_of(base):
    """Where each run of KEY bytes of `base` starts, its first four places:
    made once for all the versions, as it costs more than a delta."""
    starts = {}
    for at in range(len(base) - KEY + 1):
        found = starts.setdefault(base[at:at + KEY], [])
        if len(found) < 4:
            found.append(at)
    return starts


def delta(base, starts, target):
    """`target` as operations on `base`, whose starts_of() are `starts`: a
    copy is varint(length << 1 | 1) then varint(offset), bytes of its own
    varint(length << 1) then them."""
    out, own, at = bytearray(), bytearray(), 0

    def flush():
        if own:
            out.extend(varint(len(own) << 1) + own)
            own.clear()
    while at < len(target):
        best, where = 0, 0
        for start in starts.get(target[at:at + KEY], ()):
            length = 0
            while at + length < len(target) and start + length < len(base) \
                    and target[at + length] == base[start + length]:
                length += 1
            if length > best:
                best, where = length, start
        if best >= LEAST:
            flush()
            out.extend(varint(best << 1 | 1) + varint(where))
            at += best
        else:
            own.append(target[at])
            at += 1
    flush()
    return bytes(out)


def words_attribute(words):
    """A version's words in each of the page's languages, for the page to
    switch between: JSON, for an attribute."""
    return html.escape(json.dumps(words, ensure_ascii=False), quote=True)


def fill_words(template, english):
    """page.html's {{message}} places in English, the language the page is
    built in: in an attribute as text, elsewhere with its marks."""
    def message(match):
        key = match.group(2)
        if key not in english or not isinstance(english[key], str):
            raise ValueError("page.html names {{%s}}, which is no message" % key)
        if match.group(1):
            return match.group(1) + html.escape(english[key], quote=True)
        return catalogues.rich_html(english[key])
    return re.sub(r'(=")?\{\{([\w.-]+)\}\}', message, template)


def how_to_fit(over, costs):
    """What to do about a page over its budget by `over` bytes: the last
    versions given to leave out (a teacher's come last), or how much each
    version beside the program would have to shrink."""
    left_out, saved = [], 0
    for name, cost in reversed(costs):
        if saved >= over:
            break
        left_out.append(name)
        saved += cost
    shrink = -(-over // len(costs)) if costs else over
    if saved < over:
        return "even without every version beside the program it is over: the program's own trace must shrink"
    named = left_out[0] if len(left_out) == 1 else "%s and %s" % (", ".join(left_out[:-1]), left_out[-1])
    return "to fit, leave out %s, or make each version beside the program %d bytes smaller" % (named, shrink)


def main(argv):
    # Tests only: the pseudo-locale beside the real languages.
    with_pseudo = "--pseudo-locale" in argv
    argv = [argument for argument in argv if argument != "--pseudo-locale"]
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    manifest_path, output = argv[1:]
    try:
        with open(manifest_path, encoding="utf-8") as stream:
            manifest = json.load(stream)
        given = manifest["versions"]
        program = given[0]
        traces = []
        for version in given:
            with open(version["trace"], encoding="utf-8") as stream:
                traces.append(json.load(stream))
        modules = []
        for version in given:
            with open(version["module"], "rb") as stream:
                modules.append(stream.read())
        messages = catalogues.load()
    except (OSError, ValueError, KeyError, IndexError, TypeError) as error:
        print("build_page: %s" % error, file=sys.stderr)
        return 1
    faults = catalogues.problems(messages)
    if faults:
        for fault in faults:
            print("build_page: messages/%s" % fault, file=sys.stderr)
        return 1
    languages = list(manifest["languages"])
    # The pseudo-locale's catalogue is the tests' own: the page keeps its
    # budget without it.
    allowed = LIMIT
    if with_pseudo:
        messages[catalogues.PSEUDO] = catalogues.pseudo(messages[catalogues.SOURCE])
        languages.append(catalogues.PSEUDO)
        for version in given:
            for key in ("label", "summary"):
                version[key][catalogues.PSEUDO] = catalogues.pseudo_text(version[key][catalogues.SOURCE])
        # As the page holds them: its catalogue, and each version's label
        # and summary, in its data and in its markup.
        plain, packed_rest = catalogue_parts({key: messages[key] for key in (catalogues.SOURCE, catalogues.PSEUDO)},
                                             header_messages(read("page.html")))
        allowed += len(as_script_data({catalogues.PSEUDO: plain[catalogues.PSEUDO]}).encode("utf-8"))
        allowed += len(packed_rest[0]) + 1
        allowed += 2 * sum(len(as_script_data([version[key][catalogues.PSEUDO] for key in ("label", "summary")])
                               .encode("utf-8")) for version in given)

    try:
        style = minified_style("style.css")
        scripts = {place: bundle(entry) for place, entry in ENTRIES.items()}
    except (Unbundled, OSError) as error:
        print("build_page: %s" % error, file=sys.stderr)
        return 1
    policy = "; ".join([
        "default-src 'none'",
        "script-src %s 'wasm-unsafe-eval'" % " ".join(digest(script) for script in scripts.values()),
        "style-src %s" % digest(style),
        "img-src 'none'",
        "connect-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    # What the page's scripts know of the versions, and where each one's
    # trace and program are in it.
    listed = [{
        "name": version["name"], "program": version["program"], "label": version["label"],
        "summary": version["summary"], "trace": "trace-%s" % version["name"],
        "packed": not version["program"], "module": "module-%s" % version["name"],
        "warnings": version["warnings"],
    } for version in given]
    english = catalogues.SOURCE
    costs = []
    late_traces, late_modules = [], []
    starts = starts_of(modules[0])
    for version, trace, module in zip(given[1:], traces[1:], modules[1:]):
        trace_text = packed(json.dumps(trace, ensure_ascii=False, separators=(",", ":")).encode("utf-8"))
        module_text = packed(delta(modules[0], starts, module))
        late_traces.append('<script type="application/octet-stream" id="trace-%s">%s</script>' % (
            version["name"], trace_text))
        late_modules.append('<script type="application/octet-stream" id="module-%s">%s</script>' % (
            version["name"], module_text))
        costs.append([version["name"], len(late_traces[-1]) + len(late_modules[-1]) + 1])
    buttons = ['<button type="button" data-version="%s" aria-pressed="%s" data-words="%s">%s</button>' % (
        version["name"], "true" if version["program"] else "false", words_attribute(version["label"]),
        html.escape(version["label"][english], quote=False)) for version in given]
    summaries = ['<span data-summary="%s" data-words="%s"%s>%s</span>' % (
        version["name"], words_attribute(version["summary"]), "" if version["program"] else " hidden",
        html.escape(version["summary"][english], quote=False)) for version in given]
    # What else each one adds: its button, its summary and its entry in the
    # scripts' data.
    for cost, button, summary, entry in zip(costs, buttons[1:], summaries[1:], listed[1:]):
        cost[1] += sum(len(text.encode("utf-8")) for text in (button, summary, as_script_data(entry))) + 3
    plain_messages, packed_messages = catalogue_parts(messages, header_messages(read("page.html")))
    parts = {
        "CSP": policy,
        "STYLE": style,
        "TRACE": '<script type="application/json" id="trace-%s">%s</script>' % (
            program["name"], as_script_data(traces[0])),
        "MESSAGES": as_script_data(plain_messages),
        "PACKED_MESSAGES": "\n".join(packed_messages),
        "VERSIONS_DATA": as_script_data(listed),
        "VERSIONS": "\n".join(buttons),
        "SUMMARIES": "\n".join(summaries),
        "LATE_TRACES": "\n".join(late_traces),
        "MODULES": "\n".join(['<script type="application/octet-stream" id="module-%s">%s</script>' % (
            program["name"], packed(modules[0]))] + late_modules),
        "EARLY_SCRIPTS": "<script>%s</script>" % scripts["EARLY_SCRIPTS"],
        "NOSCRIPT": "\n".join('<p lang="%s">%s</p>' % (language, catalogues.rich_html(messages[language]["noscript"]))
                              for language in languages),
        "LANGUAGES": "\n".join(
            '<button type="button" data-lang="%s" lang="%s" aria-pressed="%s">%s</button>' % (
                language, language, "true" if language == catalogues.SOURCE else "false",
                html.escape(messages[language]["language.name"], quote=False)) for language in languages),
        "SCRIPTS": "<script>%s</script>" % scripts["SCRIPTS"],
    }
    try:
        template = fill_words(read("page.html"), messages[catalogues.SOURCE])
    except ValueError as error:
        print("build_page: %s" % error, file=sys.stderr)
        return 1
    for name in parts:
        if template.count("@%s@" % name) != 1:
            print("build_page: page.html must hold @%s@ once" % name, file=sys.stderr)
            return 1
    # One pass, so nothing inserted is taken for a placeholder.
    page = re.sub("@(%s)@" % "|".join(parts), lambda match: parts[match.group(1)], template)
    size = len(page.encode("utf-8"))
    if size > allowed:
        print("build_page: the page is %d bytes, over its %d; each version beside the program costs it %s; %s"
              % (size, allowed, ", ".join("%s %d" % tuple(cost) for cost in costs) or "nothing",
                 how_to_fit(size - allowed, costs)), file=sys.stderr)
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

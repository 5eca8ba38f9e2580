#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the walkthrough page: one HTML file with its styles, scripts, the
traces and the WebAssembly module inline, which works opened from disk.

usage: build_page.py [--pseudo-locale] REFERENCE_TRACE [--version FOLDER TRACE]... MODULE OUTPUT

REFERENCE_TRACE is the program's own; each --version adds the version in
FOLDER (see versions.py) with its trace, to the switch in that order. A
version's words are the teacher's: they go in as text, never markup.

Its words come from the catalogues in messages/ (catalogues.py), which
must be complete. The page's parts are the files in page/: page.html holds a placeholder for
each, and the scripts go in the order SCRIPTS and LATE_SCRIPTS give. A
Content-Security-Policy admits those scripts and the style, by hash, and
nothing else: no other script, no connection, no request.
"""

import base64
import gzip
import hashlib
import html
import json
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
import catalogues  # noqa: E402
import versions  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")
LIMIT = 400 * 1024
# The words first, right after the header, so that it is in the learner's
# language when first painted. Facts before the drawing that uses them; the controls last, since they
# draw the first step. What the first step does not need comes after it.
# painted.js first, to see the first frame.
EARLY_SCRIPTS = ["messages.js"]
SCRIPTS = ["painted.js", "facts.js", "draw.js", "machine.js", "handout.js", "questions.js", "controls.js"]
LATE_SCRIPTS = ["wasi.js", "scorm.js"]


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


def split_arguments(argv):
    """The reference trace, [(FOLDER, TRACE)], the module and the output;
    None if malformed."""
    rest, given = argv[1:], []
    if len(rest) < 3:
        return None
    reference, module, output = rest[0], rest[-2], rest[-1]
    middle = rest[1:-2]
    while middle:
        if middle[0] != "--version" or len(middle) < 3:
            return None
        given.append((middle[1], middle[2]))
        middle = middle[3:]
    return reference, given, module, output


def text(words):
    """A teacher's words in the page's language, as text."""
    return html.escape(versions.words(words), quote=True)


def every_language(words, languages):
    """A teacher's words in each of the page's languages, for the page to
    switch between: JSON, for an attribute."""
    chosen = {}
    for language in languages:
        if language == catalogues.PSEUDO:
            chosen[language] = catalogues.pseudo_text(versions.words(words))
        elif isinstance(words, dict) and language in words:
            chosen[language] = words[language]
        else:
            chosen[language] = versions.words(words)
    return html.escape(json.dumps(chosen, ensure_ascii=False), quote=True)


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


def main(argv):
    # Tests only: the pseudo-locale beside the real languages.
    with_pseudo = "--pseudo-locale" in argv
    argv = [argument for argument in argv if argument != "--pseudo-locale"]
    arguments = split_arguments(argv)
    if arguments is None:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    reference_path, given, module_path, output = arguments
    try:
        with open(reference_path, encoding="utf-8") as stream:
            reference = json.load(stream)
        late = []
        for folder, path in given:
            version = versions.read(folder)
            with open(path, encoding="utf-8") as stream:
                late.append((version, json.load(stream)))
        with open(module_path, "rb") as stream:
            # Fixed mtime, so the page is the same bytes from the same module.
            packed = gzip.compress(stream.read(), compresslevel=9, mtime=0)
        module = base64.b64encode(packed).decode("ascii")
        messages = catalogues.load()
    except versions.Bad as error:
        print("build_page: version %s" % error, file=sys.stderr)
        return 1
    except (OSError, ValueError) as error:
        print("build_page: %s" % error, file=sys.stderr)
        return 1
    names = [version["name"] for version, _ in late]
    if len(set(names)) != len(names):
        print("build_page: a version given twice: %s" % ", ".join(names), file=sys.stderr)
        return 1
    faults = catalogues.problems(messages)
    if faults:
        for fault in faults:
            print("build_page: messages/%s" % fault, file=sys.stderr)
        return 1
    if with_pseudo:
        messages[catalogues.PSEUDO] = catalogues.pseudo(messages[catalogues.SOURCE])
    languages = [catalogues.SOURCE] + [language for language in messages if language != catalogues.SOURCE]

    style = read("style.css")
    early_scripts = [read(name) for name in EARLY_SCRIPTS]
    scripts = [read(name) for name in SCRIPTS]
    late_scripts = [read(name) for name in LATE_SCRIPTS]
    policy = "; ".join([
        "default-src 'none'",
        "script-src %s 'wasm-unsafe-eval'" % " ".join(digest(script) for script in early_scripts + scripts + late_scripts),
        "style-src %s" % digest(style),
        "img-src 'none'",
        "connect-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    parts = {
        "CSP": policy,
        "STYLE": style,
        "TRACE": as_script_data(reference),
        "MESSAGES": as_script_data(messages),
        "VERSIONS": "\n".join(
            '<button type="button" data-version="%s" data-trace="%s-trace-data" aria-pressed="false" data-words="%s">'
            '%s</button>' % (version["name"], version["name"], every_language(version["label"], languages),
                             text(version["label"])) for version, _ in late
        ),
        "SUMMARIES": "\n".join(
            '<span data-summary="%s" data-words="%s">%s</span>' % (
                version["name"], every_language(version["summary"], languages), text(version["summary"]))
            for version, _ in late
        ),
        "LATE_TRACES": "\n".join(
            '<script type="application/json" id="%s-trace-data">%s</script>' % (version["name"], as_script_data(trace))
            for version, trace in late
        ),
        "MODULE": module,
        "EARLY_SCRIPTS": "\n".join("<script>%s</script>" % script for script in early_scripts),
        "NOSCRIPT": "\n".join('<p lang="%s">%s</p>' % (language, catalogues.rich_html(messages[language]["noscript"]))
                              for language in languages),
        "LANGUAGES": "\n".join(
            '<button type="button" data-lang="%s" lang="%s" aria-pressed="%s">%s</button>' % (
                language, language, "true" if language == catalogues.SOURCE else "false",
                html.escape(messages[language]["language.name"], quote=False)) for language in languages),
        "SCRIPTS": "\n".join("<script>%s</script>" % script for script in scripts),
        "LATE_SCRIPTS": "\n".join("<script>%s</script>" % script for script in late_scripts),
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

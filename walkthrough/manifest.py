#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the walkthrough's manifest: all that the page, the course-site
package and the tests know of the versions, in one file, the only place
they read it from.

usage: manifest.py OUTPUT [--version FOLDER TRACE MODULE [--warnings FILE]...]...

Each --version is a folder (see versions.py), its trace and its
WebAssembly program, in the page's order: the program's own first. Each
--warnings after it is a file of what the compiler said of one of its
sources (compiled.py), for a teacher's version, which builds on through its
warnings. The manifest holds, for every language the catalogues have, the
page's title and description and each version's label and summary
(English's where a teacher gave none in that language), where each trace
and program is, and each version's warnings as the compiler wrote them.
"""

import json
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
import catalogues  # noqa: E402
import versions  # noqa: E402


def every_language(words, languages):
    return {language: versions.words(words, language) for language in languages}


# A diagnostic's own line, where the compiler names its place.
DIAGNOSTIC = re.compile(r"^\S.*?:\d+:(?:\d+:)? (?:warning|error|note):.*$", re.M)


def warnings_of(files):
    """What the compiler said of a version's sources, one after the other.
    A text whose every diagnostic another already has is left out: the
    header's warnings, said again of each source that includes it."""
    kept = []
    for path in files:
        with open(path, encoding="utf-8") as stream:
            text = stream.read()
        places = set(DIAGNOSTIC.findall(text))
        if not text or (places and places <= set(DIAGNOSTIC.findall("".join(kept)))):
            continue
        kept.append(text)
    return "".join(kept)


def make(given):
    """The manifest for [(folder, trace, module, [warnings file])];
    versions.Bad or OSError/ValueError when a part cannot be read."""
    messages = catalogues.load()
    faults = catalogues.problems(messages)
    if faults:
        raise ValueError("messages/%s" % faults[0])
    languages = [catalogues.SOURCE] + [language for language in messages if language != catalogues.SOURCE]
    found = [dict(versions.read(folder), trace=os.path.abspath(trace), module=os.path.abspath(module),
                  warnings=warnings_of(said)) for folder, trace, module, said in given]
    names = [version["name"] for version in found]
    if len(set(names)) != len(names):
        raise ValueError("a version given twice: %s" % ", ".join(names))
    if [version["program"] for version in found][:1] != [True] or sum(v["program"] for v in found) != 1:
        raise ValueError("the program's own version must come first, and once")
    program = found[0]
    return {
        "languages": languages,
        "title": {language: messages[language]["page.title"] for language in languages},
        "description": {language: "%s %s" % (catalogues.plain_text(messages[language]["header.intro"]),
                                              versions.words(program["summary"], language))
                        for language in languages},
        "versions": [{
            "name": version["name"],
            "program": version["program"],
            "label": every_language(version["label"], languages),
            "summary": every_language(version["summary"], languages),
            "folder": version["folder"],
            "trace": version["trace"],
            "module": version["module"],
            "warnings": version["warnings"],
        } for version in found],
    }


def parsed(rest):
    """[(folder, trace, module, [warnings file])] from the arguments; None
    if malformed."""
    given = []
    while rest:
        if rest[0] == "--version" and len(rest) >= 4:
            given.append((*rest[1:4], []))
            rest = rest[4:]
        elif rest[0] == "--warnings" and len(rest) >= 2 and given:
            given[-1][3].append(rest[1])
            rest = rest[2:]
        else:
            return None
    return given


def main(argv):
    given = parsed(argv[2:])
    if len(argv) < 2 or given is None:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        made = make(given)
    except versions.Bad as error:
        print("manifest: version %s" % error, file=sys.stderr)
        return 1
    except (OSError, ValueError) as error:
        print("manifest: %s" % error, file=sys.stderr)
        return 1
    try:
        with open(argv[1], "w", encoding="utf-8") as stream:
            json.dump(made, stream, ensure_ascii=False, indent=1)
            stream.write("\n")
    except OSError as error:
        print("manifest: cannot write %s: %s" % (argv[1], error.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

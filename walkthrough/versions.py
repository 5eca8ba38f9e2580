#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The walkthrough's versions: each a folder holding exchange_values.hpp,
exchange_values.cpp and version.json, named by the folder.

usage: versions.py check MAIN FOLDER...
       versions.py derive MAIN FOLDER OUTPUT

check reads every folder as the build will, and says what is wrong with the
first bad one; the build runs it when it is configured, so a bad folder
stops it before anything is built. It prints the folders in the page's
order, one a line: the program's first, then the others as given; and on
stderr, one a line, a warning for each label or summary that lacks one of
the page's languages (a catalogue's in messages/), which the build shows
and goes on. derive
writes the version's main: MAIN with its one call of exchange_values made
the version's own, on the same line, so every other line keeps its number.

version.json holds "label" (the switch's words), "summary" (one sentence
for the header) and optionally "call" (the line main's call becomes: one
statement calling exchange_values on main's same variables, such as
`exchange_values(&x, &y);` or `std::tie(x, y) = exchange_values(x, y);`). A
label or summary is a string, or an object of strings keyed by language.
One folder is the program's own: its version.json says "program": true and
it holds nothing else, since its routine and main are the program's.
"""

import json
import os
import re
import sys

FILES = ("exchange_values.hpp", "exchange_values.cpp", "version.json")
KEYS = {"label", "summary", "call", "program"}
NAME = re.compile(r"^[a-z0-9]+(?:-[a-z0-9]+)*$")
LABEL_LIMIT = 60
CALL = re.compile(r"^exchange_values\s*\((.*)\)\s*;$", re.S)
ROUTINE = re.compile(r"\bexchange_values\s*\(")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
BREAK = re.compile(r"[\r\n]")
LANGUAGE = "en"
HERE = os.path.dirname(os.path.abspath(__file__))
# The page's languages as the build's messages name them; one added since
# is named by its tag.
LANGUAGE_NAMES = {"en": "English", "es": "Spanish", "pt-BR": "Brazilian Portuguese"}


class Bad(Exception):
    pass


def words(value, language=LANGUAGE):
    """A label's or summary's text in a language: English's where it has
    none in that one, or else the first given."""
    if isinstance(value, str):
        return value
    return value.get(language, value.get(LANGUAGE, next(iter(value.values()))))


def _texts(folder, key, value):
    where = "%s: version.json's %s" % (folder, key)
    if isinstance(value, str):
        texts = [value]
    elif isinstance(value, dict) and all(isinstance(v, str) for v in value.values()):
        texts = list(value.values())
    else:
        raise Bad("%s must be a string, or an object of strings keyed by language" % where)
    if not texts:
        raise Bad("%s is an object of no language; give its words in one at least, such as {\"en\": \"...\"}"
                  % where)
    for text in texts:
        if not text.strip():
            raise Bad("%s is empty" % where)
        if key == "label" and len(text) > LABEL_LIMIT:
            raise Bad("%s is %d characters long, over %d: \"%s\"" % (where, len(text), LABEL_LIMIT, text))


def page_languages():
    """The page's languages: one for each catalogue in messages/, English first."""
    tags = sorted(name[: -len(".json")] for name in os.listdir(os.path.join(HERE, "messages"))
                  if name.endswith(".json"))
    return sorted(tags, key=lambda tag: tag != LANGUAGE)


def _named(tags):
    names = [LANGUAGE_NAMES.get(tag, tag) for tag in tags]
    return names[0] if len(names) == 1 else "%s and %s" % (", ".join(names[:-1]), names[-1])


def gaps(version, languages):
    """A warning for each of a version's label and summary that some page
    shows in another language than its own, naming the folder, the key and
    the languages; the page still shows the words it falls back on."""
    project = os.path.dirname(HERE)
    folder = version["folder"]
    if folder.startswith(project + os.sep):
        folder = os.path.relpath(folder, project)
    said = []
    for key in ("label", "summary"):
        value = version[key]
        where = "%s: version.json's %s" % (folder, key)
        if isinstance(value, str):
            said.append("%s is a plain string, in no language in particular: the %s pages all show it as it is. "
                        "To give it in each, make it an object keyed by language, such as "
                        "{\"en\": \"...\", \"es\": \"...\"}" % (where, _named(languages)))
            continue
        missing = [language for language in languages if language not in value]
        if missing:
            shown = LANGUAGE if LANGUAGE in value else next(iter(value))
            said.append("%s has no %s: the %s page%s %s it in %s" % (
                where, " or ".join(missing), _named(missing), "s" if len(missing) > 1 else "",
                "show" if len(missing) > 1 else "shows", LANGUAGE_NAMES.get(shown, shown)))
    return said


def read(folder):
    """The version in a folder, as {"name", "folder", "label", "summary",
    "call"}; Bad, naming the folder, if it is not one."""
    folder = os.path.abspath(folder)
    name = os.path.basename(folder)
    if not os.path.isdir(folder):
        raise Bad("%s: no such folder" % folder)
    if not NAME.match(name):
        raise Bad("%s: a version's folder is named in lowercase letters, digits and single hyphens "
                  "between them, not \"%s\"" % (folder, name))
    if not os.path.isfile(os.path.join(folder, "version.json")):
        raise Bad("%s: no version.json; a version holds %s" % (folder, ", ".join(FILES)))
    try:
        with open(os.path.join(folder, "version.json"), encoding="utf-8") as stream:
            settings = json.load(stream)
    except (OSError, UnicodeDecodeError, ValueError) as error:
        raise Bad("%s: version.json is not valid JSON: %s" % (folder, error)) from None
    if not isinstance(settings, dict):
        raise Bad("%s: version.json must hold an object" % folder)
    unknown = sorted(set(settings) - KEYS)
    if unknown:
        raise Bad("%s: version.json has an unknown key \"%s\"; it may hold label, summary and call"
                  % (folder, unknown[0]))
    for key in ("label", "summary"):
        if key not in settings:
            raise Bad("%s: version.json has no %s" % (folder, key))
        _texts(folder, key, settings[key])
    program = settings.get("program", False)
    if program is not True and program is not False:
        raise Bad("%s: version.json's program must be true or false" % folder)
    # The program's routine is the program's own; any other version brings its own.
    kept = ("version.json",) if program else FILES
    for file in kept:
        if not os.path.isfile(os.path.join(folder, file)):
            raise Bad("%s: no %s; a version holds %s" % (folder, file, ", ".join(kept)))
    for file in sorted(set(FILES) - set(kept)):
        if os.path.exists(os.path.join(folder, file)):
            raise Bad("%s: the program's own version holds version.json alone, not %s" % (folder, file))
    call = settings.get("call")
    if call is not None and not isinstance(call, str):
        raise Bad("%s: version.json's call must be a string" % folder)
    if call is not None and program:
        raise Bad("%s: version.json gives a call, but this is the program's own version: its call is the one in "
                  "the program's main, and cannot be changed here" % folder)
    # The compiler and the tracer end a line at a lone \r too: a call over
    # two lines would move every later line of main.
    if call is not None and BREAK.search(call):
        raise Bad("%s: version.json's call %s holds a line break; it takes the place of one line of main"
                  % (folder, json.dumps(call)))
    return {"name": name, "folder": folder, "label": settings["label"], "summary": settings["summary"],
            "call": call, "program": program}


def arguments(statement):
    """The identifiers of the arguments of the one call of exchange_values
    in a statement: one line, one `;` at its end, no braces, its brackets
    balanced, such as `exchange_values(&x, &y);` or `std::tie(x, y) =
    exchange_values(x, y);`. None for anything else."""
    calls = list(ROUTINE.finditer(statement))
    if len(calls) != 1 or statement.count(";") != 1 or not statement.endswith(";") or re.search(r"[{}]", statement):
        return None
    depth, inside = 0, None
    for at, character in enumerate(statement):
        if character in "([":
            depth += 1
        elif character in ")]":
            depth -= 1
            if depth < 0:
                return None
            if inside is not None and depth == inside and character == ")":
                return IDENTIFIER.findall(statement[calls[0].end():at])
        if at == calls[0].end() - 1:
            inside = depth - 1
    return None


def derived(main_path, version):
    """MAIN's text with its call made the version's."""
    with open(main_path, encoding="utf-8") as stream:
        text = stream.read()
    lines = text.split("\n")
    calls = [n for n, line in enumerate(lines) if "exchange_values(" in line]
    if len(calls) != 1 or not CALL.match(lines[calls[0]].strip()):
        raise Bad("%s must call exchange_values exactly once, on a line of its own; found %d calls: "
                  "no version's main can be derived from it" % (main_path, len(calls)))
    line = lines[calls[0]]
    ours = line.strip()
    call = version["call"]
    if call is None or call.strip() == ours:
        return text
    wanted = IDENTIFIER.findall(CALL.match(ours).group(1))
    # Any one statement that calls it on the same variables: its result
    # may be taken, as a routine that returns the pair has it.
    if arguments(call.strip()) != wanted:
        raise Bad("%s: version.json's call \"%s\" matches no call in %s, which calls \"%s\": "
                  "the call must be of exchange_values on %s" % (version["folder"], call, main_path, ours,
                                                               " and ".join(wanted)))
    result = lines[:calls[0]] + [line.replace(ours, call.strip())] + lines[calls[0] + 1:]
    # Only the call's line may differ, or the version's line numbers drift
    # from the program's; lines as the compiler counts them.
    before, after = (re.split(r"\r\n|\r|\n", whole) for whole in (text, "\n".join(result)))
    if len(after) != len(before) or any(a != b for n, (a, b) in enumerate(zip(before, after)) if n != calls[0]):
        raise Bad("%s: version.json's call would change %s beyond its line %d" % (version["folder"], main_path,
                                                                                 calls[0] + 1))
    return "\n".join(result)


def check(main_path, folders):
    """Every folder read and its main derived; the versions in the page's
    order, the program's first."""
    seen = {}
    found = []
    for folder in folders:
        version = read(folder)
        if version["name"] in seen:
            raise Bad("%s: the version %s is there already, from %s" % (version["folder"], version["name"],
                                                                      seen[version["name"]]))
        seen[version["name"]] = version["folder"]
        if version["program"] and any(other["program"] for other in found):
            raise Bad("%s: the program's own version is there already, %s" % (
                version["folder"], next(other["folder"] for other in found if other["program"])))
        if not version["program"]:
            derived(main_path, version)
        found.append(version)
    if not any(version["program"] for version in found):
        raise Bad("none of %s is the program's own (\"program\": true)" % ", ".join(folders))
    return sorted(found, key=lambda version: not version["program"])


def main(argv):
    try:
        if len(argv) >= 3 and argv[1] == "check":
            found = check(argv[2], argv[3:])
            for version in found:
                print(version["folder"])
            languages = page_languages()
            for version in found:
                for gap in gaps(version, languages):
                    print("exchange-demo: walkthrough version %s" % gap, file=sys.stderr)
        elif len(argv) == 5 and argv[1] == "derive":
            text = derived(argv[2], read(argv[3]))
            with open(argv[4], "w", encoding="utf-8") as stream:
                stream.write(text)
        else:
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
    except Bad as error:
        print("exchange-demo: walkthrough version %s" % error, file=sys.stderr)
        return 1
    except OSError as error:
        print("exchange-demo: walkthrough version: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

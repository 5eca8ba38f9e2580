# SPDX-License-Identifier: MIT
"""The page's message catalogues: one JSON file a language in messages/,
English (en.json) the source that every other follows.

A message is a string with named placeholders, {name}, or an object with a
string for each plural category of its {count} ("one", "other", ...) or
exact count ("=2"), of which "other" is always one. A translation has exactly English's messages,
each with English's placeholders, and no message is empty.

usage: catalogues.py [FOLDER]   checks the catalogues in FOLDER (messages/),
                                naming each fault; exit 1 when there is one
"""

import html
import json
import os
import re
import sys

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "messages")
SOURCE = "en"
# A language tag as BCP 47 writes the ones we use: es, pt-BR.
TAG = re.compile(r"^[a-z]{2,3}(-[A-Z]{2}|-[A-Z][a-z]{3})?$")
PLACEHOLDER = re.compile(r"\{(\w+)\}")
FORM = re.compile(r"^(zero|one|two|few|many|other|=\d+)$")


def load(folder=FOLDER):
    """Every catalogue in a folder, by language; OSError or ValueError for
    one that cannot be read or is not JSON."""
    catalogues = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as stream:
            try:
                catalogues[name[: -len(".json")]] = json.load(stream)
            except ValueError as error:
                raise ValueError("%s: %s" % (path, error)) from error
    return catalogues


def forms(message):
    """A message's texts, one a plural category; None where it has no form."""
    if isinstance(message, str):
        return {"": message}
    if isinstance(message, dict) and message and all(isinstance(text, str) for text in message.values()):
        return message
    return None


def placeholders(message):
    return set().union(*(PLACEHOLDER.findall(text) for text in forms(message).values()))


def problems(catalogues):
    """What keeps the catalogues from serving the page, one line a fault,
    each naming its language and message."""
    found = []
    if SOURCE not in catalogues:
        return ["no %s catalogue, the one every other follows" % SOURCE]
    source = catalogues[SOURCE]
    for language in sorted(catalogues):
        catalogue = catalogues[language]
        if not TAG.match(language):
            found.append("%s: not a language tag" % language)
        if not isinstance(catalogue, dict):
            found.append("%s: not an object of messages" % language)
            continue
        for key in sorted(catalogue):
            message = catalogue[key]
            if forms(message) is None:
                found.append("%s: %s is neither a text nor an object of texts" % (language, key))
                continue
            if not isinstance(message, str) and "other" not in message:
                found.append("%s: %s has no \"other\" form" % (language, key))
            if not isinstance(message, str) and not all(FORM.match(form) for form in message):
                found.append("%s: %s has a form that is no plural category: %s" % (
                    language, key, ", ".join(sorted(form for form in message if not FORM.match(form)))))
            if any(not text.strip() for text in forms(message).values()):
                found.append("%s: %s is empty" % (language, key))
            if key not in source:
                found.append("%s: %s is not an English message" % (language, key))
            elif forms(source[key]) is not None and placeholders(message) != placeholders(source[key]):
                found.append("%s: %s has the placeholders {%s}, English {%s}" % (
                    language, key, "}, {".join(sorted(placeholders(message))),
                    "}, {".join(sorted(placeholders(source[key])))))
        for key in sorted(set(source) - set(catalogue)):
            found.append("%s: %s is missing" % (language, key))
    return found


# A pseudo-locale for tests, the way browsers test theirs: every letter
# accented, every vowel doubled (about 40% longer, as translations run), each
# message bracketed; placeholders and `code` kept as they are.
PSEUDO = "en-XA"
ACCENTED = dict(zip("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
                    "áƀçďéƒĝĥíĵķļṁñóƥʠŕšţúṽŵẋýžÁƁÇĎÉƑĜĤÍĴĶĻṀÑÓƤɊŔŠŢÚṼŴẊÝŽ"))
KEPT = re.compile(r"(\{\w+\}|`[^`]*`)")


def pseudo_text(text):
    def accent(part):
        return "".join(ACCENTED.get(letter, letter) * (2 if letter in "aeiouAEIOU" else 1) for letter in part)
    return "[%s]" % "".join(part if KEPT.fullmatch(part) else accent(part) for part in KEPT.split(text))


def pseudo(source):
    """The pseudo-locale's catalogue, made from English's."""
    made = {}
    for key, message in source.items():
        if isinstance(message, str):
            made[key] = pseudo_text(message)
        else:
            made[key] = {form: pseudo_text(text) for form, text in message.items()}
    return made


# The little markup a static message may carry: *strong* and `code`.
RICH = re.compile(r"\*([^*]+)\*|`([^`]+)`")


def rich_html(text):
    """A message as HTML: its text escaped, its marks as elements."""
    out, at = [], 0
    for match in RICH.finditer(text):
        out.append(html.escape(text[at:match.start()], quote=False))
        if match.group(1) is not None:
            out.append("<strong>%s</strong>" % html.escape(match.group(1), quote=False))
        else:
            out.append("<code>%s</code>" % html.escape(match.group(2), quote=False))
        at = match.end()
    out.append(html.escape(text[at:], quote=False))
    return "".join(out)


def plain_text(text):
    """A static message as plain text: its marks dropped."""
    return RICH.sub(lambda match: match.group(1) if match.group(1) is not None else match.group(2), text)


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("usage: catalogues.py [FOLDER]", file=sys.stderr)
        return 2
    folder = argv[1] if len(argv) == 2 else FOLDER
    try:
        found = problems(load(folder))
    except (OSError, ValueError) as error:
        print("catalogues: %s" % error, file=sys.stderr)
        return 1
    for fault in found:
        print("catalogues: %s" % fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

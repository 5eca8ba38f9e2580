#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packages the walkthrough page for course sites: a SCORM 1.2 zip of the
page and its imsmanifest.xml, one unit whose title and description are the
page's own.

usage: scorm_package.py PAGE OUTPUT

The same page gives the same bytes: every entry has a fixed time and mode,
in a fixed order.
"""

import html.parser
import os
import re
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape, quoteattr

# Before any file, so a course site finds it first.
MANIFEST = "imsmanifest.xml"
# DOS time starts in 1980.
WHEN = (1980, 1, 1, 0, 0, 0)


class Words(html.parser.HTMLParser):
    """The page's language, its title and the header's first paragraph, as
    text."""

    def __init__(self):
        super().__init__()
        self.language = ""
        self.title = ""
        self.description = ""
        self.within = []
        self.paragraphs = 0

    def handle_starttag(self, tag, attrs):
        if tag == "html":
            self.language = dict(attrs).get("lang") or ""
        if tag == "p" and "header" in self.within:
            self.paragraphs += 1
        self.within.append(tag)

    def handle_endtag(self, tag):
        if tag in self.within:
            del self.within[len(self.within) - 1 - self.within[::-1].index(tag):]

    def handle_data(self, data):
        if self.within[-1:] == ["title"]:
            self.title += data
        elif "header" in self.within and "p" in self.within and self.paragraphs == 1:
            self.description += data


def tidy(text):
    return re.sub(r"\s+", " ", text).strip()


def manifest(page_name, words):
    title = escape(tidy(words.title))
    description = escape(tidy(words.description))
    language = quoteattr(words.language or "x-none")
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<manifest identifier="exchange-demo-walkthrough" version="1"
    xmlns="http://www.imsproject.org/xsd/imscp_rootv1p1p2"
    xmlns:adlcp="http://www.adlnet.org/xsd/adlcp_rootv1p2"
    xmlns:imsmd="http://www.imsglobal.org/xsd/imsmd_rootv1p2p1">
  <metadata>
    <schema>ADL SCORM</schema>
    <schemaversion>1.2</schemaversion>
    <imsmd:lom>
      <imsmd:general>
        <imsmd:title><imsmd:langstring xml:lang={language}>{title}</imsmd:langstring></imsmd:title>
        <imsmd:description><imsmd:langstring xml:lang={language}>{description}</imsmd:langstring></imsmd:description>
      </imsmd:general>
    </imsmd:lom>
  </metadata>
  <organizations default="walkthrough">
    <organization identifier="walkthrough">
      <title>{title}</title>
      <item identifier="lesson" identifierref="page" isvisible="true">
        <title>{title}</title>
      </item>
    </organization>
  </organizations>
  <resources>
    <resource identifier="page" type="webcontent" adlcp:scormtype="sco" href={quoteattr(page_name)}>
      <file href={quoteattr(page_name)}/>
    </resource>
  </resources>
</manifest>
"""


def entry(name):
    info = zipfile.ZipInfo(name, date_time=WHEN)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = 0o644 << 16
    return info


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    page_path, output = argv[1:]
    try:
        with open(page_path, "rb") as stream:
            page = stream.read()
        words = Words()
        words.feed(page.decode("utf-8"))
        words.close()
    except (OSError, UnicodeDecodeError) as error:
        print("scorm_package: %s" % error, file=sys.stderr)
        return 1
    if not tidy(words.title) or not tidy(words.description):
        print("scorm_package: %s has no title or no paragraph in its header to describe it" % page_path,
              file=sys.stderr)
        return 1
    page_name = os.path.basename(page_path)
    folder = os.path.dirname(os.path.abspath(output))
    # Written aside and moved into place, so a failed write leaves no half zip.
    try:
        handle, scratch = tempfile.mkstemp(dir=folder, suffix=".zip")
        os.close(handle)
        try:
            with zipfile.ZipFile(scratch, "w") as package:
                package.writestr(entry(MANIFEST), manifest(page_name, words).encode("utf-8"),
                                 compresslevel=9)
                package.writestr(entry(page_name), page, compresslevel=9)
            os.chmod(scratch, 0o644)
            os.replace(scratch, output)
        finally:
            if os.path.exists(scratch):
                os.remove(scratch)
    except OSError as error:
        print("scorm_package: cannot write %s: %s" % (output, error.strerror or error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packages the walkthrough page for course sites: a SCORM 1.2 zip of the
page and its imsmanifest.xml, one unit whose title and description are the
page's own.

usage: scorm_package.py MANIFEST PAGE OUTPUT

MANIFEST is the one the build wrote for the page (manifest.py): the title
and description come from it.

The same page gives the same bytes: every entry has a fixed time and mode,
in a fixed order.
"""

import json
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


def words_of(manifest_path):
    """The page's language, title and description, from the manifest the
    build wrote for it: the language the page is built in."""
    with open(manifest_path, encoding="utf-8") as stream:
        made = json.load(stream)
    language = made["languages"][0]
    return language, made["title"][language], made["description"][language]


def tidy(text):
    return re.sub(r"\s+", " ", text).strip()


def manifest(page_name, words):
    language, title, description = words
    title = escape(tidy(title))
    description = escape(tidy(description))
    language = quoteattr(language)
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
    if len(argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    manifest_path, page_path, output = argv[1:]
    try:
        with open(page_path, "rb") as stream:
            page = stream.read()
        words = words_of(manifest_path)
    except (OSError, UnicodeDecodeError, ValueError, KeyError, IndexError, TypeError) as error:
        print("scorm_package: %s" % error, file=sys.stderr)
        return 1
    if not all(isinstance(text, str) and tidy(text) for text in words):
        print("scorm_package: %s gives the page no language, title or description" % manifest_path,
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

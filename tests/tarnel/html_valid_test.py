#!/usr/bin/env python3
"""tarnel --html's pages checked by HTML Tidy.

    html_valid_test.py TARNEL TIDY SOURCE...

Writes the pages of the SOURCE modules into a scratch folder with TARNEL and
has TIDY read each page with its warnings on: a page passes when Tidy finds
nothing to say about it, neither an error nor a warning.

The index groups each module's term and description in a <div> inside the
<dl>, which HTML allows since 2017; Tidy 5.6 (Debian 12) predates that and
warns of it. Those <div> groups, and only they, are taken out of the index
before Tidy reads it.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TARNEL, TIDY = sys.argv[1:3]
SOURCES = sys.argv[3:]


def without_dl_groups(page):
    """The page with the <div> groups directly inside a <dl> taken out."""

    def ungroup(m):
        return re.sub(r"<div(?: [^>]*)?>(<dt>.*?</dd>)</div>", r"\1", m.group(0), flags=re.S)

    return re.sub(r"<dl\b.*?</dl>", ungroup, page, flags=re.S)


class PagesAreValid(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tarnel-tidy-")
        cls.pages = os.path.join(cls.scratch, "pages")
        run = subprocess.run([TARNEL, "--html", cls.pages, *SOURCES],
                             capture_output=True, text=True)
        # A module of the test set is broken on purpose: status 1.
        if run.returncode not in (0, 1):
            raise RuntimeError(f"tarnel --html ended with {run.returncode}: {run.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tidy(self, text):
        run = subprocess.run([TIDY, "-q", "-e", "--show-warnings", "yes",
                              "-utf8"], input=text, capture_output=True, text=True)
        return run.returncode, run.stderr.strip()

    def test_every_page_is_valid_html(self):
        names = sorted(n for n in os.listdir(self.pages) if n.endswith(".html"))
        self.assertIn("index.html", names)
        self.assertGreater(len(names), 1)
        for name in names:
            with open(os.path.join(self.pages, name), encoding="utf-8") as f:
                page = f.read()
            if name == "index.html":
                page = without_dl_groups(page)
            with self.subTest(page=name):
                status, said = self.tidy(page)
                self.assertEqual((status, said), (0, ""))

    def test_the_check_sees_a_fault(self):
        # A page with an element left open is not passed.
        status, said = self.tidy("<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title>"
                                 "</head><body><p><b>open</p></body></html>\n")
        self.assertNotEqual(status, 0)
        self.assertIn("</b>", said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

#!/usr/bin/env python3
"""tarnel --html's pages opened in headless Chromium.

    html_browser_test.py TARNEL CHROMIUM ARTIFACTS SOURCE...

Writes the pages of the SOURCE modules into a scratch folder with TARNEL,
opens every page in one headless Chromium and checks in each page's DOM that
every link leads to a page of the folder and to an anchor on it, that no
anchor stands twice, that nothing is wider than a page of 360 pixels (and of
1280), that the filter box narrows the index (and that without scripts the
index shows everything and no box), and that the dark colour scheme and
print change the page. Screenshots of a module page and of the index (light
at 1280 pixels, and the module page dark at 360) go to ARTIFACTS, which the
build keeps; everything else goes with the scratch folder.

Chromium is driven through the DevTools protocol on a pipe
(--remote-debugging-pipe: JSON messages ended by a NUL, on file descriptors
3 and 4), in a session of its own with a profile of its own. Every wait for
it is bounded; at the end the browser is closed, its process group killed
and the test checks that no process with its profile is left.
"""

import base64
import glob
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

TARNEL, CHROMIUM, ARTIFACTS = sys.argv[1:4]
SOURCES = sys.argv[4:]
WAIT = 20  # seconds for any one answer of the browser


class Browser:
    """One headless Chromium, a page target and the protocol on a pipe."""

    def __init__(self, profile):
        self.profile = profile
        to_chrome, self.out = os.pipe()
        self.inp, from_chrome = os.pipe()
        self.pid = os.posix_spawn(
            shutil.which(CHROMIUM),
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
             "--remote-debugging-pipe", "--user-data-dir=" + profile,
             "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-extensions",
             "--allow-file-access-from-files", "--hide-scrollbars",
             "--force-device-scale-factor=1", "--disable-dev-shm-usage",
             "about:blank"],
            os.environ,
            file_actions=[
                (os.POSIX_SPAWN_DUP2, to_chrome, 3),
                (os.POSIX_SPAWN_DUP2, from_chrome, 4),
                (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
                (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
                (os.POSIX_SPAWN_OPEN, 2, os.path.join(profile, "stderr"),
                 os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
            ],
            setsid=True)
        os.close(to_chrome)
        os.close(from_chrome)
        self.buffer = b""
        self.events = []
        self.last = 0
        target = self.call("Target.createTarget", {"url": "about:blank"})
        self.session = self.call(
            "Target.attachToTarget",
            {"targetId": target["targetId"], "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime"):
            self.call(domain + ".enable", session=True)

    def _receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.inp], [], [], max(left, 0))
            if not ready:
                raise TimeoutError("the browser did not answer in time" + self.told())
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise EOFError("the browser closed its pipe" + self.told())
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def told(self):
        """The end of what the browser wrote on its standard error."""
        try:
            with open(os.path.join(self.profile, "stderr"), errors="replace") as f:
                return "; it said:\n" + f.read()[-2000:]
        except OSError:
            return ""

    def call(self, method, params=None, session=False):
        self.last += 1
        message = {"id": self.last, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + WAIT
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self.last:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]
            self.events.append(answer)

    def wait_for(self, method):
        deadline = time.monotonic() + WAIT
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(self._receive(deadline))

    def open(self, url, width=1280, height=900, scripts=True):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1,
                   "mobile": False}, session=True)
        self.call("Emulation.setScriptExecutionDisabled", {"value": not scripts},
                  session=True)
        self.events = [e for e in self.events
                       if e.get("method") != "Page.loadEventFired"]
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_for("Page.loadEventFired")

    def media(self, media="", scheme="light"):
        self.call("Emulation.setEmulatedMedia",
                  {"media": media,
                   "features": [{"name": "prefers-color-scheme", "value": scheme}]},
                  session=True)

    def run(self, script):
        """The value of a JavaScript expression (scripts on or off)."""
        answer = self.call("Runtime.evaluate",
                           {"expression": script, "returnByValue": True},
                           session=True)
        if "exceptionDetails" in answer:
            raise RuntimeError(f"script failed: {answer['exceptionDetails']}")
        return answer["result"].get("value")

    def screenshot(self, path):
        shot = self.call("Page.captureScreenshot", {"format": "png"}, session=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def exceptions(self):
        return [e for e in self.events if e.get("method") == "Runtime.exceptionThrown"]

    def close(self):
        """Closes the browser; kills its process group if it lingers."""
        try:
            self.call("Browser.close")
        except (OSError, TimeoutError, EOFError, RuntimeError):
            pass
        pidfd = os.pidfd_open(self.pid)
        if not select.select([pidfd], [], [], 5)[0]:
            os.killpg(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(pidfd)
        try:
            os.killpg(self.pid, signal.SIGKILL)  # helpers that outlived it
        except ProcessLookupError:
            pass
        os.close(self.inp)
        os.close(self.out)


def processes_of(profile):
    """The processes whose command line names the profile."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if profile.encode() in f.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


# What one page tells about itself: its anchors, links, width and whether
# an anchor stands twice.
SURVEY = """(() => {
  const ids = [...document.querySelectorAll("[id]")].map(e => e.id);
  const wide = [...document.querySelectorAll("body *")]
      .filter(e => e.getBoundingClientRect().right > innerWidth + 0.5)
      .map(e => e.tagName + ": " + e.textContent.slice(0, 40));
  return {ids: ids, twice: ids.filter((id, i) => ids.indexOf(id) !== i),
          links: [...document.querySelectorAll("a[href]")].map(a => a.href),
          scrollWidth: document.documentElement.scrollWidth,
          width: innerWidth, wide: wide.slice(0, 5)};
})()"""

VISIBLE_ROWS = """[...document.querySelectorAll("#names tbody tr, #modules>div")]
    .filter(r => r.offsetParent !== null)
    .map(r => r.firstElementChild.textContent)"""


def type_into_filter(text):
    return f"""(() => {{
  const box = document.getElementById("filter");
  box.value = {json.dumps(text)};
  box.dispatchEvent(new Event("input"));
  return {VISIBLE_ROWS};
}})()"""


class PagesInChromium(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which(CHROMIUM) is None:
            raise AssertionError(f"{CHROMIUM} is not installed (apt-get install chromium)")
        cls.scratch = tempfile.mkdtemp(prefix="tarnel-html-")
        cls.pages = os.path.join(cls.scratch, "pages")
        run = subprocess.run([TARNEL, "--html", cls.pages] + SOURCES,
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            raise AssertionError(f"tarnel failed ({run.returncode}): {run.stderr}")
        cls.files = sorted(os.path.basename(p)
                           for p in glob.glob(os.path.join(cls.pages, "*.html")))
        cls.profile = os.path.join(cls.scratch, "profile")
        os.mkdir(cls.profile)
        cls.browser = Browser(cls.profile)
        os.makedirs(ARTIFACTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        # Helpers killed with the group may not have ended yet: each one
        # that is still there is killed and waited for (its pidfd becomes
        # readable when it ends), at most a few seconds in all.
        waits = []
        for pid in processes_of(cls.profile):
            try:
                waits.append(os.pidfd_open(pid))
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        pending = list(waits)
        while pending and time.monotonic() < deadline:
            ended, _, _ = select.select(pending, [], [], deadline - time.monotonic())
            pending = [fd for fd in pending if fd not in ended]
        for fd in waits:
            os.close(fd)
        left = processes_of(cls.profile)
        shutil.rmtree(cls.scratch, ignore_errors=True)
        if left:
            raise AssertionError(f"browser processes left behind: {left}")

    def url(self, name):
        return "file://" + urllib.parse.quote(os.path.join(self.pages, name))

    def survey(self, width):
        self.browser.media()
        found = {}
        for name in self.files:
            self.browser.open(self.url(name), width=width)
            found[name] = self.browser.run(SURVEY)
        return found

    def test_every_link_leads_to_a_page_and_an_anchor_of_the_run(self):
        found = self.survey(1280)
        self.assertIn("index.html", found)
        links = 0
        for name, page in found.items():
            self.assertEqual(page["twice"], [], f"{name}: anchors twice")
            for link in page["links"]:
                url = urllib.parse.urlsplit(link)
                path = urllib.parse.unquote(url.path)
                self.assertEqual(os.path.dirname(path), self.pages, f"{name}: {link}")
                target = os.path.basename(path)
                self.assertIn(target, found, f"{name}: link to a missing page {link}")
                if url.fragment:
                    anchor = urllib.parse.unquote(url.fragment)
                    self.assertIn(anchor, found[target]["ids"],
                                  f"{name}: link to a missing anchor {link}")
                links += 1
        # The pages link across modules: not only to the index and themselves.
        self.assertIn(self.url("Geometry.html") + "#Point", found["Shapes.html"]["links"])

    def test_nothing_is_wider_than_the_page(self):
        for width in (360, 1280):
            for name, page in self.survey(width).items():
                with self.subTest(page=name, width=width):
                    self.assertLessEqual(page["scrollWidth"], page["width"])
                    self.assertEqual(page["wide"], [])

    def test_the_filter_box_narrows_the_index(self):
        b = self.browser
        b.media()
        b.open(self.url("index.html"), width=360)
        everything = b.run(VISIBLE_ROWS)
        narrowed = b.run(type_into_filter("Point"))
        self.assertTrue(narrowed, "nothing left")
        self.assertLess(len(narrowed), len(everything))
        for row in narrowed:
            self.assertIn("point", row.lower())
        self.assertEqual(b.run(type_into_filter("Lists:")), ["Lists:Nodes"])
        self.assertEqual(b.run(type_into_filter("")), everything)
        self.assertEqual(b.exceptions(), [])

    def test_without_scripts_the_index_shows_everything_and_no_box(self):
        b = self.browser
        b.media()
        b.open(self.url("index.html"), scripts=False)
        rows = b.run(VISIBLE_ROWS)
        self.assertIn("Lists:Nodes", rows)
        self.assertIn("Geometry", rows)
        self.assertIn("Point", rows)
        self.assertIsNone(b.run("document.getElementById('filter').offsetParent"))

    def test_dark_scheme_and_print_change_the_page(self):
        b = self.browser
        background = "getComputedStyle(document.documentElement).backgroundColor"
        shown = "getComputedStyle(document.querySelector('nav')).display"
        b.media(scheme="light")
        b.open(self.url("Shapes.html"))
        light = b.run(background)
        b.screenshot(os.path.join(ARTIFACTS, "module-page.png"))
        b.media(scheme="dark")
        self.assertNotEqual(b.run(background), light)
        b.open(self.url("Shapes.html"), width=360, height=800)
        b.screenshot(os.path.join(ARTIFACTS, "module-page-360-dark.png"))
        b.media(media="print")
        self.assertEqual(b.run(shown), "none")
        b.media()
        self.assertNotEqual(b.run(shown), "none")
        b.open(self.url("index.html"))
        b.screenshot(os.path.join(ARTIFACTS, "index.png"))

    def test_a_module_with_a_report_shows_what_was_read_and_the_report(self):
        b = self.browser
        b.media()
        b.open(self.url("Broken.html"))
        self.assertEqual(
            b.run("[...document.querySelectorAll('dfn')].map(d => d.id)"),
            ["Limit", "Pair", "Pair.first"])
        self.assertIn("Invalid syntax",
                      b.run("document.querySelector('.report pre').textContent"))
        self.assertIn("Café", b.run("document.querySelector('.doc').textContent"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

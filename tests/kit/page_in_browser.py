#!/usr/bin/env python3
"""The report page in a real browser: headless Chromium opens it and the
check fails on a blank screenshot, a console error, a figure of no size,
or any request leaving the page. Talks the DevTools protocol over a pipe
(file descriptors 3 and 4, NUL-terminated JSON), so it needs nothing
beyond Python and the browser.

Usage: page_in_browser.py KIT DECK REPORT WORKDIR [PICTURE]
       page_in_browser.py KIT SUITE_FOLDER - WORKDIR   (the page of a suite)
       page_in_browser.py KIT RUN_FOLDER - WORKDIR     (a folder written by `run`)
       page_in_browser.py KIT --make-suite - WORKDIR   (a suite of 3 sets of H1, H2, V made
                                                        here for EN 1998-1, checked by ec8 and
                                                        independence)
A suite's page is also laid out for print (A4, its printable width): every
figure and table must stay inside it, and it must print to PDF.
PICTURE, when given, receives a small PNG of the spectra and histories
(the picture of the README).
Exit status 0 pass, 1 fail, 77 skipped (no browser, and CI is not set).
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class DevTools:
    def __init__(self, browser, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and writes replies on fd 4.
        def wire():
            # Copies above the target numbers first, so neither end is
            # overwritten by the other's move.
            reader, writer = os.dup(to_browser_r), os.dup(from_browser_w)
            while reader < 5:
                reader = os.dup(reader)
            while writer < 5:
                writer = os.dup(writer)
            os.dup2(reader, 3)
            os.dup2(writer, 4)
        self.process = subprocess.Popen(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            preexec_fn=wire, pass_fds=(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.wait_for(lambda m: m.get("id") == self.next_id)

    def read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("no reply from the browser")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def wait_for(self, predicate, seconds=60):
        deadline = time.time() + seconds
        for i, event in enumerate(self.events):
            if predicate(event):
                return self.events.pop(i)
        while True:
            message = self.read_message(deadline)
            if predicate(message):
                return message
            self.events.append(message)

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def png_pixels_vary(png):
    """True when the decoded image has more than one pixel value."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    pos, data, width, height, colour = 8, b"", 0, 0, 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, _, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            data += body
        pos += 12 + length
    raw = zlib.decompress(data)
    channels = {2: 3, 6: 4, 0: 1}.get(colour, 4)
    stride = width * channels + 1
    # Filter bytes aside, any row that differs from the first row's first
    # pixel is enough: compare the distinct byte patterns of unfiltered data.
    first = None
    for row in range(height):
        line = raw[row * stride + 1:(row + 1) * stride]
        if raw[row * stride] == 0:  # unfiltered row: pixels as they are
            for x in range(0, len(line), channels * 7):
                pixel = line[x:x + channels]
                if first is None:
                    first = pixel
                elif pixel != first:
                    return True
        elif any(line):  # a filtered row with any non-zero delta changes
            return True
    return False


def make_suite(kit, workdir):
    """A suite of three sets of H1, H2 and V for EN 1998-1, checked by the
    ec8 rule (scaled as made when it must) and by independence."""
    os.makedirs(workdir, exist_ok=True)
    folder = os.path.join(workdir, "suite")
    shutil.rmtree(folder, ignore_errors=True)
    h, v = os.path.join(workdir, "h.deck"), os.path.join(workdir, "v.deck")
    for path, extra in ((h, []), (v, ["--vertical"])):
        subprocess.run([kit, "target", "ec8", "--type", "1", "--ground", "C", "--ag", "0.25g", "-o", path,
                        "--force"] + extra, check=True, capture_output=True)
    for arguments in (["suite", "run", h, "--members", "3", "--components", "3", "--vertical-deck", v,
                       "--out", folder, "--rule", "ec8", "--T1", "0.8"],
                      ["suite", "check", folder, "--rule", "independence", "--max-correlation", "0.16"]):
        done = subprocess.run([kit] + arguments, capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit("FAIL: %s: %s%s" % (" ".join(arguments[:2]), done.stdout[-2000:], done.stderr))
    return folder


# The printable width of an A4 page with the suite page's 12 mm margins,
# in CSS pixels (96 per inch).
A4_PRINT_WIDTH = round((210 - 24) / 25.4 * 96)


def main():
    kit, deck, report, workdir = sys.argv[1:5]
    made = deck == "--make-suite"
    if made:
        deck = make_suite(kit, workdir)
    suite = os.path.isdir(deck) and os.path.exists(os.path.join(deck, "suite.json"))
    inputs = [deck] if os.path.isdir(deck) else [deck, report]
    os.makedirs(workdir, exist_ok=True)
    page = os.path.join(workdir, "page.html")
    again = os.path.join(workdir, "page-again.html")
    failures = []
    for target in (page, again):
        result = subprocess.run([kit, "page"] + inputs + ["-o", target], capture_output=True, text=True)
        if result.returncode != 0:
            print("page failed:", result.stderr)
            return 1
    with open(page, "rb") as a, open(again, "rb") as b:
        text = a.read()
        if text != b.read():
            failures.append("the page differs when made twice")
    if b"<script" in text.lower():
        failures.append("the page holds a script")

    browser = find_browser()
    if browser is None:
        if os.environ.get("CI") == "true":
            print("FAIL: no Chromium under CI")
            return 1
        print("SKIP: Chromium is not installed")
        return SKIP

    with tempfile.TemporaryDirectory() as profile:
        tools = DevTools(browser, profile)
        try:
            target = tools.send("Target.createTarget", {"url": "about:blank"})["result"]["targetId"]
            session = tools.send("Target.attachToTarget", {"targetId": target, "flatten": True})["result"]["sessionId"]
            for domain in ("Runtime", "Log", "Network", "Page"):
                tools.send(domain + ".enable", session=session)
            tools.send("Emulation.setDeviceMetricsOverride",
                       {"width": 1000, "height": 800, "deviceScaleFactor": 1, "mobile": False}, session=session)
            url = "file://" + os.path.abspath(page)
            tools.send("Page.navigate", {"url": url}, session=session)
            tools.wait_for(lambda m: m.get("method") == "Page.loadEventFired")
            sizes = tools.send("Runtime.evaluate", {
                "expression": "JSON.stringify([...document.querySelectorAll('svg')].map(s => {"
                              "const r = s.getBoundingClientRect(); return [s.id, r.width, r.height]; }))",
                "returnByValue": True}, session=session)["result"]["result"]["value"]
            height = tools.send("Runtime.evaluate", {"expression": "document.documentElement.scrollHeight",
                                                     "returnByValue": True}, session=session)["result"]["result"]["value"]
            shot = tools.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                         "clip": {"x": 0, "y": 0, "width": 1000, "height": height,
                                                                  "scale": 1}}, session=session)
            png = __import__("base64").b64decode(shot["result"]["data"])
            with open(os.path.join(workdir, "page.png"), "wb") as out:
                out.write(png)
            if len(sys.argv) > 5:
                box = tools.send("Runtime.evaluate", {
                    "expression": "JSON.stringify([document.getElementById('spectra').getBoundingClientRect().top,"
                                  "document.getElementById('histories').getBoundingClientRect().bottom])",
                    "returnByValue": True}, session=session)["result"]["result"]["value"]
                top, bottom = json.loads(box)
                small = tools.send("Page.captureScreenshot", {
                    "format": "png", "captureBeyondViewport": True,
                    "clip": {"x": 30, "y": top - 10, "width": 900, "height": bottom - top + 20, "scale": 0.6}},
                    session=session)
                with open(sys.argv[5], "wb") as out:
                    out.write(__import__("base64").b64decode(small["result"]["data"]))
            if suite:
                shown = tools.send("Runtime.evaluate", {"expression": "document.body.innerText",
                                                       "returnByValue": True}, session=session)["result"]["result"]["value"]
                # The page as printed: laid out at the printable width, then
                # printed to PDF.
                tools.send("Emulation.setEmulatedMedia", {"media": "print"}, session=session)
                tools.send("Emulation.setDeviceMetricsOverride",
                           {"width": A4_PRINT_WIDTH, "height": 1000, "deviceScaleFactor": 1, "mobile": False},
                           session=session)
                overflow = tools.send("Runtime.evaluate", {
                    "expression": "JSON.stringify([document.documentElement.scrollWidth, "
                                  "[...document.querySelectorAll('svg, table, figure, p, li, h1, h2, h3')]"
                                  ".filter(e => e.getBoundingClientRect().right > %d + 1)"
                                  ".map(e => e.tagName + ' ' + (e.id || e.className) + ' ' + "
                                  "Math.round(e.getBoundingClientRect().right))])" % A4_PRINT_WIDTH,
                    "returnByValue": True}, session=session)["result"]["result"]["value"]
                pdf = tools.send("Page.printToPDF", {"printBackground": True, "preferCSSPageSize": True},
                                 session=session)
                pdf_bytes = __import__("base64").b64decode(pdf["result"]["data"])
                with open(os.path.join(workdir, "page.pdf"), "wb") as out:
                    out.write(pdf_bytes)
            # Let late events arrive, then look at everything collected.
            tools.send("Runtime.evaluate", {"expression": "1"}, session=session)
        finally:
            events = list(tools.events)
            tools.close()

    figures = json.loads(sizes)
    if suite:
        # A spectra and a ratio figure for each panel of the suite.
        names = [f[0] for f in figures]
        panels = sorted(n[len("suite-spectra-"):] for n in names if n.startswith("suite-spectra-"))
        if not panels or sorted(names) != sorted(["suite-spectra-" + p for p in panels] +
                                                 ["suite-ratio-" + p for p in panels]):
            failures.append("figures found: %s" % names)
    elif {f[0] for f in figures} != {"spectra", "ratio", "histories", "husid"}:
        failures.append("figures found: %s" % [f[0] for f in figures])
    for name, width, height in figures:
        if not (width > 0 and height > 0):
            failures.append("figure %s has no size (%s x %s)" % (name, width, height))
    for event in events:
        method = event.get("method")
        params = event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            failures.append("console error: %s" % params.get("args"))
        if method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            failures.append("log error: %s" % params["entry"].get("text"))
        if method == "Runtime.exceptionThrown":
            failures.append("exception: %s" % params)
        if method == "Network.requestWillBeSent":
            request_url = params.get("request", {}).get("url", "")
            if request_url != url:
                failures.append("request leaves the page: %s" % request_url)
    if not png_pixels_vary(png):
        failures.append("the screenshot is blank")
    if suite:
        width, outside = json.loads(overflow)
        if width > A4_PRINT_WIDTH + 1:
            failures.append("printed, the page is %d px wide, more than A4's %d" % (width, A4_PRINT_WIDTH))
        for element in outside:
            failures.append("printed, %s runs out of the page" % element)
        if not pdf_bytes.startswith(b"%PDF") or pdf_bytes.count(b"/Type /Page") < 2:
            failures.append("the page does not print to PDF")
        if made:
            for words in ("ec8: PASS", "independence: PASS", "H1 components", "H2 components",
                          "V components", "T1 = 0.8 s", "Delivered files", "0.9 \u00d7 target"):
                if words not in shown:
                    failures.append("the page does not say %r" % words)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("page renders: %d figures, %d bytes, screenshot %s" % (len(figures), len(text),
                                                                    os.path.join(workdir, "page.png")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

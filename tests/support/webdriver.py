"""Headless Chromium driven through ChromeDriver's WebDriver protocol (plain
HTTP and JSON): what the gallery's browser test and its timings in
bench/run share."""

import json
import os
import shutil
import socket
import subprocess
import time
import urllib.error
import urllib.request


def find_browser():
    chromium = os.environ.get("CORVANE_CHROMIUM") or next(
        filter(None, map(shutil.which, ("chromium", "chromium-browser", "google-chrome"))), None)
    driver = os.environ.get("CORVANE_CHROMEDRIVER") or shutil.which("chromedriver")
    return chromium, driver


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Browser:
    """A WebDriver session with headless Chromium."""

    def __init__(self, chromium, driver, profile):
        self.port = free_port()
        self.driver = subprocess.Popen([driver, "--port=%d" % self.port],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        arguments = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1280,900", "--user-data-dir=" + profile]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.append("--no-sandbox")  # Chromium refuses to start as root without it
        capabilities = {"browserName": "chrome",
                        "goog:chromeOptions": {"binary": chromium, "args": arguments}}
        try:
            self.session = self.start(capabilities)
        except BaseException:
            self.driver.terminate()
            self.driver.wait()
            raise

    def start(self, capabilities):
        for _ in range(100):
            try:
                return self.call("POST", "/session",
                                 {"capabilities": {"alwaysMatch": capabilities}},
                                 in_session=False)["sessionId"]
            except urllib.error.HTTPError as refusal:
                raise AssertionError("ChromeDriver could not start Chromium: " +
                                     refusal.read().decode(errors="replace")) from None
            except OSError:  # not listening yet
                time.sleep(0.1)
        raise AssertionError("ChromeDriver did not answer")

    def call(self, method, path, body=None, in_session=True):
        url = "http://127.0.0.1:%d%s%s" % (self.port, "/session/" + self.session if in_session
                                           else "", path)
        request = urllib.request.Request(url, method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as error:
            # ChromeDriver's reason, not only its status.
            raise AssertionError("%s %s: %s" % (method, path, error.read().decode())) from None

    def run(self, script, *arguments):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(arguments)})

    def run_async(self, script, *arguments):
        """A script that answers by calling its last argument."""
        return self.call("POST", "/execute/async", {"script": script, "args": list(arguments)})

    def element(self, selector):
        found = self.call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(found.values()))

    def wait_for(self, script, *arguments, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            value = self.run(script, *arguments)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    def close(self):
        try:
            self.call("DELETE", "")
        finally:
            self.driver.terminate()
            self.driver.wait()

#!/usr/bin/env python3
"""How fast a gallery page answers in headless Chromium.

    gallery_timing.py PAGE ROUNDS

Opens PAGE (an index.html) ROUNDS times and prints one JSON object of
medians, in milliseconds:
  - "loaded": from the navigation's start to the end of its load event, when
    the page's script has run and the first screen of tiles is made: the
    page answers from then on;
  - "content": to the end of DOMContentLoaded;
  - "clear": from clearing a filter that matched nothing to the next frame
    painted with every section back.
Exits 77 where Chromium or ChromeDriver is missing.
"""

import json
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from webdriver import Browser, find_browser  # noqa: E402

# The filter cleared in the page, timed up to the frame after it.
CLEAR = """
const done = arguments[arguments.length - 1];
const filter = document.getElementById("filter");
filter.value = "no texture is named like this";
filter.dispatchEvent(new Event("input"));
requestAnimationFrame(() => requestAnimationFrame(() => {
  const start = performance.now();
  filter.value = "";
  filter.dispatchEvent(new Event("input"));
  requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
}));
"""


def main():
    page, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    chromium, driver = find_browser()
    if not chromium or not driver:
        print("Chromium or ChromeDriver is not installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, driver, profile)
        try:
            figures = {"loaded": [], "content": [], "clear": []}
            for _ in range(rounds):
                browser.call("POST", "/url", {"url": "file://" + page})
                timing = browser.run("const [n] = performance.getEntriesByType('navigation');"
                                     "return [n.loadEventEnd, n.domContentLoadedEventEnd];")
                figures["loaded"].append(timing[0])
                figures["content"].append(timing[1])
                figures["clear"].append(
                    browser.call("POST", "/execute/async", {"script": CLEAR, "args": []}))
        finally:
            browser.close()
    print(json.dumps({name: statistics.median(values) for name, values in figures.items()}))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""matkit gallery's page, rendered by a real browser: headless Chromium
driven through ChromeDriver's WebDriver protocol (plain HTTP and JSON).

    gallery_browser_test.py MATKIT MATGEN ARTEFACTS_DIR

Every check reads the rendered page: the images the browser loaded and their
natural sizes, the tiles it shows after typing into the filter, the large
view a click opens. A screenshot of the page is kept as
ARTEFACTS_DIR/gallery.png. Exits 77 (skipped) only where Chromium or
ChromeDriver is not installed (Debian: chromium, chromium-driver, which
scripts/setup installs).
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

MATKIT, MATGEN, ARTEFACTS = map(os.path.abspath, sys.argv[1:4])
SKIPPED = 77

# name -> (width, height, colours, palette file); None: a broken file.
TEXTURES = {
    "tex/wall.mat": (64, 64, 256, None),
    "tex/floor.mat": (5, 3, 16, None),
    "tex/tall.mat": (3, 40, 2, None),
    "tex/planks.mat": (16, 16, 0, "wood"),
    "sub/wall.mat": (8, 8, 7, None),
    "tex/lost.mat": None,  # names a palette file that is not there
    "tex/<b>&.mat": None,  # not a MAT file
}
REASONS = {
    "tex/lost.mat": 'palette "lost" not found (looked in tex, tex/pal, pal, each pal folder further up, to the root, .): --palette-dir DIR looks in DIR first',
    "tex/<b>&.mat": "not a MAT file (no BITM entry)",
}


def find_browser():
    chromium = os.environ.get("CORVANE_CHROMIUM") or next(
        filter(None, map(shutil.which, ("chromium", "chromium-browser", "google-chrome"))), None)
    driver = os.environ.get("CORVANE_CHROMEDRIVER") or shutil.which("chromedriver")
    return chromium, driver


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def palette_of(path):
    """The triplets of a palette file's CMAP chunk."""
    with open(path, "rb") as palette:
        data = palette.read()
    at = 12
    while at + 8 <= len(data):
        chunk, length = data[at : at + 4], struct.unpack(">I", data[at + 4 : at + 8])[0]
        if chunk == b"CMAP":
            return data[at + 8 : at + 8 + length]
        at += 8 + length + (length & 1)
    raise AssertionError("no CMAP in " + path)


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
        with urllib.request.urlopen(request, timeout=60) as answer:
            return json.load(answer)["value"]

    def run(self, script, *arguments):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(arguments)})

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


class GalleryInBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        os.makedirs(os.path.join(cls.folder, "tex", "pal"))
        os.makedirs(os.path.join(cls.folder, "sub"))
        cls.wood = os.path.join(cls.folder, "tex", "pal", "wood.pal")
        subprocess.run([MATGEN, "pal", cls.wood, "12"], check=True)
        for name, shape in TEXTURES.items():
            path = os.path.join(cls.folder, name)
            if name == "tex/lost.mat":
                subprocess.run([MATGEN, "mat", path, "4", "4", "4", "lost"], check=True)
            elif shape is None:
                with open(path, "wb") as junk:
                    junk.write(b"junk")
            else:
                width, height, colours, palette = shape
                subprocess.run([MATGEN, "mat", path, str(width), str(height),
                                str(colours or 12)] + ([palette] if palette else []), check=True)
        run = subprocess.run([MATKIT, "gallery", "-q", "-o", "out", "tex", "sub"],
                             cwd=cls.folder, capture_output=True, text=True, check=False)
        assert run.returncode == 1, run  # two files are broken
        cls.page = "file://" + os.path.join(cls.folder, "out", "index.html")
        cls.browser = Browser(*find_browser(), os.path.join(cls.folder, "profile"))
        cls.addClassCleanup(cls.browser.close)

    def setUp(self):
        self.browser.call("POST", "/url", {"url": self.page})
        self.assertTrue(self.browser.wait_for("return document.readyState === 'complete'"))

    def tiles(self):
        """What the page shows of each tile, by the name it shows."""
        return {tile["name"]: tile for tile in self.browser.run("""
            return Array.from(document.querySelectorAll('.tile'), (tile) => {
              const image = tile.querySelector('img');
              const box = image && image.getBoundingClientRect();
              return {name: tile.querySelector('.name').innerText,
                      text: tile.innerText,
                      broken: tile.classList.contains('broken'),
                      shown: tile.offsetParent !== null,
                      loaded: image ? image.complete && image.naturalWidth > 0 : null,
                      natural: image ? [image.naturalWidth, image.naturalHeight] : null,
                      box: image ? [box.width, box.height] : null,
                      rendering: image ? getComputedStyle(image).imageRendering : null};
            });""")}

    def test_every_good_tile_shows_its_texture_and_broken_ones_the_reason(self):
        # Images load lazily: bring each into view and wait for all of them.
        self.browser.run("document.querySelectorAll('.tile img').forEach("
                         "(image) => image.scrollIntoView())")
        self.browser.wait_for("return Array.from(document.querySelectorAll('.tile img'))"
                              ".every((image) => image.complete && image.naturalWidth > 0)")
        self.browser.run("window.scrollTo(0, 0)")
        tiles = self.tiles()
        self.assertEqual(set(tiles), set(TEXTURES))
        boxes = set()
        for name, shape in TEXTURES.items():
            with self.subTest(name=name):
                tile = tiles[name]
                self.assertEqual(tile["broken"], shape is None)
                if shape is None:
                    self.assertIsNone(tile["natural"])
                    self.assertIn(REASONS[name], tile["text"])
                    continue
                self.assertTrue(tile["loaded"])
                self.assertEqual(tile["natural"], [shape[0], shape[1]])
                self.assertEqual(tile["rendering"], "pixelated")
                self.assertIn("%d x %d" % (shape[0], shape[1]), tile["text"])
                boxes.add(tuple(tile["box"]))
        self.assertEqual(len(boxes), 1, "one tile size for all")
        self.assertIn("7 textures, 2 broken", self.browser.run("return document.body.innerText"))
        os.makedirs(ARTEFACTS, exist_ok=True)
        with open(os.path.join(ARTEFACTS, "gallery.png"), "wb") as screenshot:
            screenshot.write(base64.b64decode(self.browser.call("GET", "/screenshot")))

    def test_the_filter_hides_what_does_not_match_as_one_types(self):
        box = self.browser.element("#filter")
        for typed, query in (("WA", "wa"), ("ll", "wall"), ("\ue003\ue003\ue003\ue003", "")):
            with self.subTest(query=query):
                self.browser.call("POST", "/element/%s/value" % box, {"text": typed})
                shown = {name for name, tile in self.tiles().items() if tile["shown"]}
                self.assertEqual(shown, {name for name in TEXTURES if query in name.lower()})

    def test_the_filter_reads_sizes_palettes_and_reasons_and_can_keep_broken_tiles(self):
        box = self.browser.element("#filter")
        for typed, expected in (("wood", {"tex/planks.mat"}),
                                ("\ue003" * 4 + "3 x 40", {"tex/tall.mat"}),
                                ("\ue003" * 6 + "not found", {"tex/lost.mat"})):
            with self.subTest(typed=typed):
                self.browser.call("POST", "/element/%s/value" % box, {"text": typed})
                shown = {name for name, tile in self.tiles().items() if tile["shown"]}
                self.assertEqual(shown, expected)
        self.browser.call("POST", "/element/%s/clear" % box, {})
        self.browser.run("document.getElementById('filter').dispatchEvent(new Event('input'))")
        self.browser.call("POST", "/element/%s/click" % self.browser.element("#broken"), {})
        shown = {name for name, tile in self.tiles().items() if tile["shown"]}
        self.assertEqual(shown, {name for name, shape in TEXTURES.items() if shape is None})

    def test_the_arrow_keys_step_through_the_textures_in_the_large_view(self):
        order = [tile["name"] for tile in self.tiles().values()]
        self.assertEqual(order, sorted(TEXTURES), "natural order")
        tile = self.browser.run("return Array.from(document.querySelectorAll('.tile'))"
                                ".find((tile) => tile.dataset.name === 'tex/planks.mat')")
        self.browser.call("POST", "/element/%s/click" % next(iter(tile.values())), {})
        captions = []
        for key in ("\ue014", "\ue012", "\ue012"):  # right, left, left
            self.browser.call("POST", "/actions", {"actions": [{
                "type": "key", "id": "keyboard",
                "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})
            captions.append(self.browser.run(
                "return document.getElementById('caption').textContent.split(' \u00b7 ')[0]"))
        # Broken tiles have no large view: from planks on to tall, back, and
        # past the lost palette to the floor.
        self.assertEqual(captions, ["tex/tall.mat", "tex/planks.mat", "tex/floor.mat"])

    def test_a_section_each_folder_with_a_jump_list_and_empty_ones_filtered_away(self):
        sections = self.browser.run("""
            return Array.from(document.querySelectorAll('.folder'), (folder) => ({
              id: folder.id, title: folder.querySelector('h2').textContent,
              tiles: folder.querySelectorAll('.tile').length}));""")
        self.assertEqual(sections, [{"id": "folder-1", "title": "sub", "tiles": 1},
                                    {"id": "folder-2", "title": "tex", "tiles": 6}])
        links = self.browser.run("return Array.from(document.querySelectorAll('#folders a'),"
                                 " (link) => [link.getAttribute('href'), link.textContent])")
        self.assertEqual(links, [["#folder-1", "sub"], ["#folder-2", "tex"]])
        self.browser.call("POST", "/element/%s/value" % self.browser.element("#filter"),
                          {"text": "sub/"})
        self.assertEqual(self.browser.run(
            "return Array.from(document.querySelectorAll('.folder'), (folder) => folder.hidden)"),
            [False, True])

    def test_a_link_with_a_path_opens_its_large_view(self):
        self.browser.call("POST", "/url", {"url": self.page + "#tex/tall.mat"})
        self.assertTrue(self.browser.wait_for("return document.getElementById('viewer').open"))
        self.assertEqual(self.browser.run(
            "return document.getElementById('caption').textContent.split(' \\u00b7 ')[0]"),
            "tex/tall.mat")

    def test_a_click_shows_the_texture_large_with_its_palette(self):
        tile = self.browser.run("return Array.from(document.querySelectorAll('.tile'))"
                                ".find((tile) => tile.dataset.name === 'tex/planks.mat')")
        self.browser.call("POST", "/element/%s/click" % next(iter(tile.values())), {})
        self.browser.wait_for("const large = document.getElementById('large');"
                              "return large.complete && large.naturalWidth > 0")
        view = self.browser.run("""
            const large = document.getElementById('large');
            return {open: document.getElementById('viewer').open,
                    natural: [large.naturalWidth, large.naturalHeight],
                    width: large.getBoundingClientRect().width,
                    swatches: Array.from(document.querySelectorAll('#swatches span'),
                                         (swatch) => getComputedStyle(swatch).backgroundColor)};""")
        self.assertTrue(view["open"])
        self.assertEqual(view["natural"], [16, 16])
        self.assertGreater(view["width"], 16 * 4)
        triplets = palette_of(self.wood)
        self.assertEqual(view["swatches"],
                         ["rgb(%d, %d, %d)" % tuple(triplets[i : i + 3])
                          for i in range(0, len(triplets), 3)])


if __name__ == "__main__":
    chromium, driver = find_browser()
    if not chromium or not driver:
        print("SKIPPED: Chromium or ChromeDriver is not installed "
              "(Debian: chromium chromium-driver; scripts/setup installs them)")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]])

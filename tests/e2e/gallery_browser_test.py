#!/usr/bin/env python3
"""matkit gallery's page, rendered by a real browser: headless Chromium
driven through ChromeDriver's WebDriver protocol (tests/support/webdriver.py).

    gallery_browser_test.py MATKIT MATGEN ARTEFACTS_DIR

Every check reads the rendered page: the images the browser loaded and their
natural sizes, the tiles it shows after typing into the filter, the large
view a click opens. A screenshot of the page is kept as
ARTEFACTS_DIR/gallery.png. Exits 77 (skipped) only where Chromium or
ChromeDriver is not installed (Debian: chromium, chromium-driver, which
scripts/setup installs).
"""

import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from webdriver import Browser, find_browser  # noqa: E402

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
# The large pack's folders and their numbers of textures.
MANY = {"a": 600, "b": 200}
REASONS = {
    "tex/lost.mat": 'palette "lost" not found (looked in tex, tex/pal, pal, .): --palette-dir DIR looks in DIR first',
    "tex/<b>&.mat": "not a MAT file (no BITM entry)",
}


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


def chunk_of(path, ident):
    """The data of a MAT file's first chunk of that id: its pixel indices
    (PXLS), its own palette's triplets (CMAP)."""
    with open(path, "rb") as texture:
        data = texture.read()
    at = data.index(ident)
    length = struct.unpack(">I", data[at + 4 : at + 8])[0]
    return data[at + 8 : at + 8 + length]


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
        # A pack of many textures in two folders: copies of one texture.
        model = os.path.join(cls.folder, "model.mat")
        subprocess.run([MATGEN, "mat", model, "8", "8", "16"], check=True)
        with open(model, "rb") as texture:
            texture_bytes = texture.read()
        for folder, count in MANY.items():
            os.makedirs(os.path.join(cls.folder, "many", folder))
            for i in range(count):
                with open(os.path.join(cls.folder, "many", folder, "t%04d.mat" % i), "wb") as out:
                    out.write(texture_bytes)
        subprocess.run([MATKIT, "gallery", "-q", "-r", "-o", "many-out", "many"],
                       cwd=cls.folder, check=True)
        cls.many = "file://" + os.path.join(cls.folder, "many-out", "index.html")
        # Two packs whose textures differ, and matkit diff's page of them.
        for side in ("OLD/TEX", "NEW/tex", "NEW/TEX"):
            os.makedirs(os.path.join(cls.folder, side))
        old_wall = os.path.join(cls.folder, "OLD", "TEX", "WALL.MAT")
        subprocess.run([MATGEN, "mat", old_wall, "6", "4", "8"], check=True)
        with open(old_wall, "rb") as texture:
            wall = bytearray(texture.read())
        wall[wall.index(b"PXLS") + 8] ^= 1
        wall[wall.index(b"CMAP") + 8 + 3 * 2] ^= 0x40  # entry 2's red
        with open(os.path.join(cls.folder, "NEW", "tex", "wall.mat"), "wb") as out:
            out.write(wall)
        subprocess.run([MATGEN, "mat", os.path.join(cls.folder, "OLD", "TEX", "BIG.MAT"),
                        "4", "4", "8"], check=True)
        subprocess.run([MATGEN, "mat", os.path.join(cls.folder, "NEW", "TEX", "BIG.MAT"),
                        "8", "2", "8"], check=True)
        run = subprocess.run([MATKIT, "diff", "-r", "--html", "diff-out", "OLD", "NEW"],
                             cwd=cls.folder, capture_output=True, text=True, check=False)
        assert run.returncode == 1, run
        cls.differences = "file://" + os.path.join(cls.folder, "diff-out", "index.html")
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

    def test_the_tiles_can_stand_in_a_section_each_palette(self):
        self.browser.run("const grouping = document.getElementById('grouping');"
                         "grouping.value = 'palette'; grouping.dispatchEvent(new Event('change'))")
        sections = self.browser.run("""
            return Array.from(document.querySelectorAll('.folder'))
              .filter((folder) => !folder.hidden)
              .map((folder) => [folder.querySelector('h2').textContent,
                                Array.from(folder.querySelectorAll('.tile'),
                                           (tile) => tile.dataset.name)]);""")
        wood = os.path.join("tex", "pal", "wood.pal")
        self.assertEqual(sections, [
            ["internal, 7 colours", ["sub/wall.mat"]],
            ["broken", ["tex/<b>&.mat", "tex/lost.mat"]],
            ["internal, 16 colours", ["tex/floor.mat"]],
            ['"wood" in %s, 12 colours' % wood, ["tex/planks.mat"]],
            ["internal, 2 colours", ["tex/tall.mat"]],
            ["internal, 256 colours", ["tex/wall.mat"]]])
        # The filter holds there too, and back by folder the folders return.
        self.browser.call("POST", "/element/%s/value" % self.browser.element("#filter"),
                          {"text": "wall"})
        self.assertEqual(self.browser.run(
            "return Array.from(document.querySelectorAll('.folder'))"
            ".filter((folder) => !folder.hidden).map((folder) => folder.textContent)"),
            ["internal, 7 colours" + "sub/wall.mat" + "8 x 8" + "internal, 7 colours",
             "internal, 256 colours" + "tex/wall.mat" + "64 x 64" + "internal, 256 colours"])
        self.browser.run("const grouping = document.getElementById('grouping');"
                         "grouping.value = 'folder'; grouping.dispatchEvent(new Event('change'))")
        self.assertEqual(self.browser.run(
            "return Array.from(document.querySelectorAll('.folder'))"
            ".filter((folder) => !folder.hidden).map((folder) => folder.id)"),
            ["folder-1", "folder-2"])

    def press(self, key):
        self.browser.call("POST", "/actions", {"actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})

    def test_the_large_view_zooms_tiles_and_marks_the_entries_never_used(self):
        tile = self.browser.run("return Array.from(document.querySelectorAll('.tile'))"
                                ".find((tile) => tile.dataset.name === 'tex/planks.mat')")
        self.browser.call("POST", "/element/%s/click" % next(iter(tile.values())), {})
        width = "return document.getElementById('large').getBoundingClientRect().width"
        for key, expected in (("1", 16), ("4", 64), ("8", 128)):
            self.press(key)
            self.assertEqual(self.browser.run(width), expected, key)
        self.press("0")
        self.assertGreater(self.browser.run(width), 128)
        button = self.browser.run(
            "return document.querySelector('#tools button[data-zoom=\"2\"]')")
        self.browser.call("POST", "/element/%s/click" % next(iter(button.values())), {})
        self.assertTrue(self.browser.run("return document.getElementById('viewer').open"))
        self.assertEqual(self.browser.run(width), 32)
        # Tiled: a stage of three by three textures, crisp, the single one hidden.
        self.press("t")
        view = self.browser.run("""
            const tiles = document.getElementById('tiles3');
            const box = tiles.getBoundingClientRect();
            return {shown: !tiles.hidden && box.width > 0, width: box.width, height: box.height,
                    image: getComputedStyle(tiles).backgroundImage,
                    rendering: getComputedStyle(tiles).imageRendering,
                    single: document.getElementById('large').hidden};""")
        self.assertEqual(view["width"], 96)
        self.assertEqual(view["height"], 96)
        self.assertTrue(view["shown"] and view["single"])
        self.assertIn("planks", view["image"])
        self.assertEqual(view["rendering"], "pixelated")
        self.press("t")
        self.assertFalse(self.browser.run("return document.getElementById('large').hidden"))
        # The entries no pixel uses are marked in the strip: the floor's 15
        # pixels leave some of its 16 entries unused.
        self.browser.call("POST", "/url", {"url": self.page + "#tex/floor.mat"})
        self.assertTrue(self.browser.wait_for("return document.getElementById('viewer').open"))
        used = set(chunk_of(os.path.join(self.folder, "tex", "floor.mat"), b"PXLS"))
        marked = self.browser.run("return Array.from(document.querySelectorAll('#swatches span'),"
                                  " (swatch) => swatch.classList.contains('unused'))")
        self.assertEqual(marked, [entry not in used for entry in range(16)])
        self.assertTrue(any(marked) and not all(marked))

    def point_at(self, selector, x, y):
        """The mouse moved to (x, y) pixels from the element's top left corner."""
        box = self.browser.run("const box = document.querySelector(arguments[0])"
                               ".getBoundingClientRect(); return [box.left, box.top]", selector)
        self.browser.call("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "duration": 0, "origin": "viewport",
                         "x": int(box[0] + x), "y": int(box[1] + y)}]}]})

    def test_the_large_view_reads_out_the_texel_under_the_cursor_and_marks_an_entrys_pixels(self):
        # The floor is 5 x 3 pixels, stored bottom row first; each pixel's
        # index and colour come from the MAT file.
        path = os.path.join(self.folder, "tex", "floor.mat")
        pixels, colours = chunk_of(path, b"PXLS"), chunk_of(path, b"CMAP")

        def index_at(x, y):
            return pixels[(2 - y) * 5 + x]

        def said(x, y):
            index = index_at(x, y)
            return "x %d, y %d \u00b7 index %d #%s" % (x, y, index,
                                                      colours[3 * index : 3 * index + 3].hex())

        self.browser.call("POST", "/url", {"url": self.page + "#tex/floor.mat"})
        self.assertTrue(self.browser.wait_for("return indicesOfCurrent() !== null"))
        readout = "return document.getElementById('readout').textContent"
        self.press("8")
        for x, y in ((0, 0), (4, 0), (2, 1), (0, 2), (4, 2)):
            self.point_at("#large", 8 * x + 4, 8 * y + 4)
            self.assertEqual(self.browser.run(readout), said(x, y))
            self.assertEqual(self.browser.run(
                "return Array.from(document.querySelectorAll('#swatches span.here'),"
                " (swatch) => Number(swatch.dataset.entry))"), [index_at(x, y)])
        # Tiled, a texel of the last copy reads as the texture's own.
        self.press("t")
        self.point_at("#tiles3", 8 * (10 + 3) + 4, 8 * (6 + 1) + 4)
        self.assertEqual(self.browser.run(readout), said(3, 1))
        self.press("t")

        # Hovering an entry of the strip dims every pixel of another entry.
        entry = index_at(2, 1)
        self.point_at("#swatches span:nth-child(%d)" % (entry + 1), 8, 8)
        self.assertEqual(self.browser.run(readout), "entry %d #%s: %d pixel%s" % (
            entry, colours[3 * entry : 3 * entry + 3].hex(), pixels.count(entry),
            "" if pixels.count(entry) == 1 else "s"))
        dimmed = self.browser.run_async("""
            const done = arguments[arguments.length - 1];
            const marks = document.getElementById('marks');
            const large = document.getElementById('large').getBoundingClientRect();
            const box = marks.getBoundingClientRect();
            const image = new Image();
            image.onload = () => {
              const canvas = document.createElement('canvas');
              canvas.width = image.width;
              canvas.height = image.height;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              const alpha = Array.from(context.getImageData(0, 0, image.width, image.height).data)
                .filter((_, i) => i % 4 === 3);
              done({alpha, shown: !marks.hidden,
                    box: [box.left - large.left, box.top - large.top, box.width, box.height]});
            };
            image.src = getComputedStyle(marks).backgroundImage.slice(5, -2);""")
        self.assertTrue(dimmed["shown"])
        self.assertEqual(dimmed["box"], [0, 0, 40, 24])
        self.assertEqual([alpha > 0 for alpha in dimmed["alpha"]],
                         [index_at(i % 5, i // 5) != entry for i in range(15)])

        # The keys: Shift and an arrow move the read-out's texel, ] and [
        # the entry marked.
        self.point_at("#caption", 1, 1)
        self.assertEqual(self.browser.run(readout), "")
        for key, expected in (("\ue014", said(0, 0)), ("\ue014", said(1, 0)),
                              ("\ue015", said(1, 1)), ("\ue012", said(0, 1))):
            self.browser.call("POST", "/actions", {"actions": [{
                "type": "key", "id": "keyboard",
                "actions": [{"type": "keyDown", "value": "\ue008"},
                            {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key},
                            {"type": "keyUp", "value": "\ue008"}]}]})
            self.assertEqual(self.browser.run(readout), expected)
        self.press("]")
        self.press("]")
        self.assertIn("entry 1 #%s: " % colours[3:6].hex(), self.browser.run(readout))
        self.press("[")
        self.press("[")
        self.assertIn("entry 15 #%s: " % colours[45:48].hex(), self.browser.run(readout))

    def test_the_page_of_differences_shows_before_after_and_changes_with_both_palettes(self):
        self.browser.call("POST", "/url", {"url": self.differences})
        self.assertTrue(self.browser.wait_for("return document.readyState === 'complete'"))
        changes = {name: tile["text"].split("\n")[1] for name, tile in self.tiles().items()}
        self.assertEqual(changes, {
            "TEX/BIG.MAT": "size 4 x 4 -> 8 x 2",
            "TEX/WALL.MAT": "palette changed: entry 2; 1 pixel changed (x 0-0, y 3-3)"})
        box = self.browser.element("#filter")
        self.browser.call("POST", "/element/%s/value" % box, {"text": "size"})
        self.assertEqual([name for name, tile in self.tiles().items() if tile["shown"]],
                         ["TEX/BIG.MAT"])

        self.browser.call("POST", "/url", {"url": self.differences + "#TEX/WALL.MAT"})
        self.assertTrue(self.browser.wait_for("return document.getElementById('viewer').open"))
        source = "return document.getElementById('large').getAttribute('src')"
        self.assertFalse(self.browser.run("return document.getElementById('versions').hidden"))
        self.assertTrue(self.browser.run(source).endswith("-after.png"))
        for key, ending in (("b", "-before.png"), ("c", "-changes.png"), ("a", "-after.png")):
            self.press(key)
            self.assertTrue(self.browser.run(source).endswith(ending), key)
        # Both palettes, the entry changed outlined in each.
        strips = self.browser.run("""
            const strip = (id) => Array.from(document.querySelectorAll(id + ' span'),
              (swatch) => [getComputedStyle(swatch).backgroundColor,
                           swatch.classList.contains('changed')]);
            return {before: strip('#swatches-before'), after: strip('#swatches'),
                    shown: !document.getElementById('strip-before').hidden};""")
        self.assertTrue(strips["shown"])
        for side, path in (("before", ("OLD", "TEX", "WALL.MAT")), ("after", ("NEW", "tex", "wall.mat"))):
            colours = chunk_of(os.path.join(self.folder, *path), b"CMAP")
            self.assertEqual(strips[side], [["rgb(%d, %d, %d)" % tuple(colours[i : i + 3]), i == 6]
                                            for i in range(0, len(colours), 3)], side)
        # Under the cursor, the texel before and after; an entry's pixels
        # marked from either strip, in the version shown.
        def texel(path, x, y):
            width, height = struct.unpack("<ii", chunk_of(path, b"INFO")[:8])
            pixels, colours = chunk_of(path, b"PXLS"), chunk_of(path, b"CMAP")
            row = abs(height) - 1 - y if height > 0 else y
            index = pixels[row * width + x]
            return "index %d #%s" % (index, colours[3 * index : 3 * index + 3].hex())
        old = os.path.join(self.folder, "OLD", "TEX", "WALL.MAT")
        new = os.path.join(self.folder, "NEW", "tex", "wall.mat")
        self.press("8")
        self.assertTrue(self.browser.wait_for("return indicesOfCurrent() !== null"))
        readout = "return document.getElementById('readout').textContent"
        self.point_at("#large", 4, 8 * 3 + 4)
        self.assertEqual(self.browser.run(readout),
                         "x 0, y 3 \u00b7 %s \u2192 %s" % (texel(old, 0, 3), texel(new, 0, 3)))
        for strip in ("#swatches-before", "#swatches"):
            self.point_at(strip + " span:nth-child(1)", 8, 8)
            self.assertRegex(self.browser.run(readout), r"^entry 0 #[0-9a-f]{6}: \d+ pixels?$", strip)
        # A size changed: each version at its own size.
        self.browser.call("POST", "/url", {"url": self.differences + "#TEX/BIG.MAT"})
        self.assertTrue(self.browser.wait_for(
            "return document.getElementById('caption').textContent.startsWith('TEX/BIG.MAT')"))
        self.press("1")
        size = ("const box = document.getElementById('large').getBoundingClientRect();"
                "return [box.width, box.height]")
        self.assertEqual(self.browser.run(size), [8, 2])
        self.press("b")
        self.assertEqual(self.browser.run(size), [4, 4])
        self.assertTrue(self.browser.run(
            "return document.querySelector('#versions button[data-version=\"changes\"]').hidden"))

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


    def test_a_sheet_shows_its_textures_outlined_and_opens_each(self):
        # The textures of tex/ of their own colours, each on a sheet of its own.
        subprocess.run([MATKIT, "sheet", "-q", "-o", "sheets/own.png", "tex"], cwd=self.folder,
                       capture_output=True, check=False)  # (two of tex/ are broken)
        run = subprocess.run([MATKIT, "gallery", "-q", "-o", "sheet-out", "tex",
                              "sheets/own-wall.png"], cwd=self.folder, capture_output=True,
                             text=True, check=False)
        self.assertEqual(run.returncode, 1, run)  # the broken textures' tiles
        self.browser.call("POST", "/url", {"url": "file://" + os.path.join(
            self.folder, "sheet-out", "index.html")})
        self.assertTrue(self.browser.wait_for("return document.readyState === 'complete'"))
        self.assertTrue(self.browser.wait_for(
            "const image = document.querySelector('.sheet img');"
            "return image && image.complete && image.naturalWidth > 0"))
        sheet = self.browser.run("""
            const picture = document.querySelector('.sheet-picture').getBoundingClientRect();
            return {caption: document.querySelector('.sheet figcaption').textContent,
                    places: Array.from(document.querySelectorAll('.sheet .place'), (place) => {
                      const box = place.getBoundingClientRect();
                      return {title: place.title, left: box.left - picture.left,
                              width: box.width, of: picture.width};
                    })};""")
        self.assertEqual(sheet["caption"], "sheets/own-wall.png \u00b7 1 texture")
        self.assertEqual([place["title"] for place in sheet["places"]], ["tex/wall.mat"])
        self.assertAlmostEqual(sheet["places"][0]["width"], sheet["places"][0]["of"], delta=1)
        place = self.browser.element(".sheet .place")
        self.browser.call("POST", "/element/%s/click" % place, {})
        self.assertTrue(self.browser.wait_for("return document.getElementById('viewer').open"))
        self.assertEqual(self.browser.run(
            "return document.getElementById('caption').textContent.split(' \\u00b7 ')[0]"),
            "tex/wall.mat")

    def test_a_watched_page_shows_each_save_within_about_a_second(self):
        watched = os.path.join(self.folder, "watched")
        for folder in ("tex", "edit"):
            os.makedirs(os.path.join(watched, folder))
        for name, colours in (("wall", "16"), ("other", "5")):
            subprocess.run([MATGEN, "mat", os.path.join(watched, "tex", name + ".mat"), "8", "8",
                            colours], check=True)
        subprocess.run([MATKIT, "export", "-q", "--format", "png", "-o", "edit", "tex"],
                       cwd=watched, check=True)
        watch = subprocess.Popen([MATKIT, "watch", "-o", "tex", "--gallery", "shown", "edit"],
                                 cwd=watched, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(watch.communicate)
        self.addCleanup(watch.terminate)
        script = os.path.join(watched, "shown", "images", "watch.js")
        started = time.monotonic()
        while not os.path.exists(script) and time.monotonic() - started < 30:
            time.sleep(0.02)
        self.browser.call("POST", "/url", {"url": "file://" + os.path.join(watched, "shown",
                                                                           "index.html")})
        self.assertTrue(self.browser.wait_for("return document.readyState === 'complete'"))
        self.browser.run("window.before = true")
        wall = os.path.join(watched, "tex", "wall.mat")
        with open(wall, "rb") as texture:
            was = texture.read()
        # Another picture saved as the wall's edit; once the wall holds it,
        # the page shows it within about a second.
        shutil.copy(os.path.join(watched, "edit", "other.png"),
                    os.path.join(watched, "edit", "wall.png"))
        while open(wall, "rb").read() == was and time.monotonic() - started < 30:
            time.sleep(0.01)
        changed = time.monotonic()
        self.assertTrue(self.browser.wait_for(
            "return window.before === undefined && document.readyState === 'complete'"))
        self.assertLess(time.monotonic() - changed, 3)

    def test_a_large_pack_makes_its_tiles_as_they_come_into_view(self):
        self.browser.call("POST", "/url", {"url": self.many})
        self.assertTrue(self.browser.wait_for("return document.readyState === 'complete'"))
        total = sum(MANY.values())
        made = "return document.querySelectorAll('.tile').length"
        first = self.browser.run(made)
        self.assertGreater(first, 0)
        self.assertLess(first, total, "not every tile made at once")
        # The page is as long as all its tiles would make it: the last
        # section stands far below the first screen.
        self.assertGreater(self.browser.run(
            "return document.getElementById('folder-2').getBoundingClientRect().top"),
            (MANY["a"] // 10) * 100)
        # Scrolled to its end, step by step, every tile is made.
        self.assertTrue(self.browser.wait_for(
            "window.scrollBy(0, innerHeight);"
            "return document.querySelectorAll('.tile').length === arguments[0]", total))
        names = self.browser.run("return Array.from(document.querySelectorAll('.tile'),"
                                 " (tile) => tile.dataset.name)")
        self.assertEqual(names, ["many/%s/t%04d.mat" % (folder, i)
                                 for folder, count in MANY.items() for i in range(count)])

        # The filter finds a tile that was never made, and clearing it makes
        # the first screen again, not every tile.
        self.browser.call("POST", "/url", {"url": self.many})
        box = self.browser.element("#filter")
        self.browser.call("POST", "/element/%s/value" % box, {"text": "a/t0555"})
        self.assertEqual(self.browser.run("return Array.from(document.querySelectorAll('.tile'),"
                                          " (tile) => tile.dataset.name)"), ["many/a/t0555.mat"])
        self.assertIn("1 of %d shown" % total, self.browser.run("return document.body.innerText"))
        self.browser.call("POST", "/element/%s/value" % box, {"text": "\ue003" * 7})
        self.assertEqual(self.browser.run(made), first)
        # The tiles not made hold their places again, every section's
        # measured at once.
        self.assertGreater(self.browser.run(
            "return document.getElementById('folder-2').getBoundingClientRect().top"),
            (MANY["a"] // 10) * 100)

        # A folder's link brings its first tiles, and the arrow keys step
        # past the last tile made into those not made yet.
        self.browser.call("POST", "/url", {"url": self.many + "#folder-2"})
        self.assertTrue(self.browser.wait_for(
            "return document.querySelector('#folder-2 .tile') !== null"))
        self.browser.call("POST", "/url", {"url": self.many + "#many/a/t0000.mat"})
        self.assertTrue(self.browser.wait_for("return document.getElementById('viewer').open"))
        for _ in range(3):
            self.browser.call("POST", "/actions", {"actions": [{
                "type": "key", "id": "keyboard",
                "actions": [{"type": "keyDown", "value": "\ue012"},
                            {"type": "keyUp", "value": "\ue012"}]}]})  # left, round to the end
        self.assertEqual(self.browser.run(
            "return document.getElementById('caption').textContent.split(' \\u00b7 ')[0]"),
            "many/b/t%04d.mat" % (MANY["b"] - 3))


if __name__ == "__main__":
    chromium, driver = find_browser()
    if not chromium or not driver:
        print("SKIPPED: Chromium or ChromeDriver is not installed "
              "(Debian: chromium chromium-driver; scripts/setup installs them)")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]])

#!/usr/bin/env python3
"""The GIMP plug-ins in headless GIMP: textures open as INDEXED images with
matkit's colours and indices, come back byte for byte when exported
unchanged or in RGB, a painted pixel changes that byte alone, and a broken
texture or a missing palette is GIMP's error message with nothing written.
One table of cases, run against GIMP 2.10 and its C plug-in (Script-Fu)
or GIMP 3 and its Python plug-in (Python), in a few GIMP processes side by
side. Usage: plugin_test.py 2.10|3.0 PLUGIN MATKIT SAMPLES [reworded]

With "reworded", GIMP 3's plug-in runs a matkit whose lines on standard
error are worded otherwise: the plug-in decides by matkit's codes, so the
table passes all the same.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image


def chunk(ident, data):
    return ident + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def form(kind, data):
    return b"FORM" + struct.pack(">I", 4 + len(data)) + kind + data


def mat(width, height, palette=None, name=None, pixels=None):
    """A MAT file in the canonical layout; pixels scattered over the palette."""
    colours = len(palette) // 3 if palette else 0
    rows = abs(height)
    if pixels is None:
        pixels = bytes((x * 7 + y * 3) % max(colours, 1) for y in range(rows) for x in range(width))
    named = name if isinstance(name, bytes) else (name or "").encode()
    entry = chunk(b"CMAP", palette) if palette else chunk(b"NAME", named + b"\0")
    return form(b"BITM", chunk(b"INFO", struct.pack("<ii", width, height)) +
                form(b"PAL ", entry) + chunk(b"PXLS", pixels))


def sample_palette(count):
    return bytes(v for i in range(count) for v in
                 (i * 255 // max(count - 1, 1), (i * 37 + 11) % 256, 255 - i * 255 // max(count - 1, 1)))


def palette_file(triplets):
    return form(b"PAL ", chunk(b"CMAP", triplets))


class ScriptFu:
    """GIMP 2.10 (gimp-console-2.10), driven by Script-Fu commands."""

    version = "2.10"

    def __init__(self, plugin):
        self.plugin = plugin

    def install(self, folder):
        shutil.copy(self.plugin, os.path.join(folder, "file-mat"))

    def command_line(self, commands):
        arguments = ["gimp-console-2.10", "-i", "-d", "-f"]
        for command in commands:
            arguments += ["-b", command]
        return arguments + ["-b", "(gimp-quit 0)"]

    @staticmethod
    def with_image(path, body):
        """Opens `path` as `image` (its layer `drawable`) and runs `body`."""
        return (f'(let* ((image (car (file-mat-load RUN-NONINTERACTIVE "{path}" "{path}"))) '
                f"(drawable (car (gimp-image-get-active-drawable image)))) {body})")

    @staticmethod
    def save_mat(path):
        return (f'(file-mat-save RUN-NONINTERACTIVE image '
                f'(car (gimp-image-get-active-drawable image)) "{path}" "{path}" 0)')

    @staticmethod
    def save_png(path):
        return (f'(file-png-save2 RUN-NONINTERACTIVE image drawable "{path}" "{path}" '
                "0 9 0 0 0 0 0 0 0)")

    to_rgb = "(gimp-image-convert-rgb image)"
    to_grey = "(gimp-image-convert-grayscale image)"
    add_alpha = "(gimp-layer-add-alpha drawable)"

    @staticmethod
    def paint_index(x, y, index):
        return f"(gimp-drawable-set-pixel drawable {x} {y} 1 (list->vector '({index})))"

    @staticmethod
    def paint_rgba(x, y, rgba):
        return f"(gimp-drawable-set-pixel drawable {x} {y} 4 (list->vector '{tuple(rgba)}))".replace(",", "")

    @staticmethod
    def layer_with_pixel(x, y, index):
        """A second layer, transparent but for one pixel of entry `index`."""
        return ("(let ((layer (car (gimp-layer-new image (car (gimp-image-width image)) "
                "(car (gimp-image-height image)) INDEXEDA-IMAGE \"edit\" 100 "
                "LAYER-MODE-NORMAL)))) (gimp-image-insert-layer image layer 0 0) "
                "(gimp-drawable-fill layer FILL-TRANSPARENT) "
                f"(gimp-drawable-set-pixel layer {x} {y} 2 (list->vector '({index} 255))))")


# matkit with its words on standard error changed, its exit status and
# standard output as they are.
REWORDING_MATKIT = """#!/usr/bin/env python3
import os, subprocess, sys
real = os.path.join(os.path.dirname(os.path.abspath(__file__)), "matkit.real")
done = subprocess.run([real] + sys.argv[1:], capture_output=True)
sys.stdout.buffer.write(done.stdout)
reworded = done.stderr
for old, new in [(b"not found", b"is nowhere to be seen"), (b" converted", b" written"),
                 (b"palette", b"colour table"), (b"failed", b"went wrong")]:
    reworded = reworded.replace(old, new)
sys.stderr.buffer.write(reworded)
sys.exit(done.returncode)
"""


class PythonFu:
    """GIMP 3 (gimp-console-3.0), driven by Python through GObject
    introspection; the plug-in is the Python one, with matkit beside it."""

    version = "3.0"

    def __init__(self, plugin, matkit, reworded):
        self.plugin = plugin
        self.matkit = matkit
        self.reworded = reworded

    def install(self, folder):
        shutil.copy(self.plugin, os.path.join(folder, "file-mat.py"))
        os.chmod(os.path.join(folder, "file-mat.py"), 0o755)
        if not self.reworded:
            shutil.copy(self.matkit, os.path.join(folder, "matkit"))
            return
        shutil.copy(self.matkit, os.path.join(folder, "matkit.real"))
        with open(os.path.join(folder, "matkit"), "w") as wrapper:
            wrapper.write(REWORDING_MATKIT)
        os.chmod(os.path.join(folder, "matkit"), 0o755)

    def command_line(self, commands):
        program = "\n".join([
            "import gi",
            "gi.require_version('Gimp', '3.0')",
            "gi.require_version('Gegl', '0.4')",
            "from gi.repository import Gimp, Gio, GLib, Gegl",
            "def opened(path):",
            "    image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(path))",
            "    if image is None:",
            "        raise GLib.Error('GIMP opened no image of ' + path)",
            "    return image",
            "def saved(image, path):",
            "    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(path), None)",
        ] + commands)
        return ["gimp-console-3.0", "-i", "-d", "-f", "--quit",
                "--batch-interpreter=python-fu-eval", "-b", program]

    @staticmethod
    def with_image(path, body):
        steps = "\n".join("    " + step for step in body.split("\n") if step)
        return (f"try:\n    image = opened({path!r})\n    drawable = image.get_layers()[0]\n"
                f"{steps}\nexcept GLib.Error as error:\n    print('GIMP:', error.message)")

    @staticmethod
    def save_mat(path):
        return f"saved(image, {path!r})"

    save_png = save_mat
    to_rgb = "image.convert_rgb()"
    to_grey = "image.convert_grayscale()"
    add_alpha = "drawable.add_alpha()"

    @staticmethod
    def paint_index(x, y, index):
        return f"drawable.set_pixel({x}, {y}, image.get_palette().get_entry_color({index}))"

    @staticmethod
    def paint_rgba(x, y, rgba):
        red, green, blue, alpha = (value / 255 for value in rgba)
        return (f"drawable.set_pixel({x}, {y}, "
                f"Gegl.Color.new('rgba({red}, {green}, {blue}, {alpha})'))")

    @staticmethod
    def layer_with_pixel(x, y, index):
        """A second layer, transparent but for one pixel of entry `index`."""
        return "\n".join([
            "layer = Gimp.Layer.new(image, 'edit', image.get_width(), image.get_height(), "
            "Gimp.ImageType.INDEXEDA_IMAGE, 100, Gimp.LayerMode.NORMAL)",
            "image.insert_layer(layer, None, 0)",
            "layer.fill(Gimp.FillType.TRANSPARENT)",
            f"layer.set_pixel({x}, {y}, image.get_palette().get_entry_color({index}))"])


def run_gimp(driver, work, commands, processes):
    """The commands run in a few GIMP processes side by side, each in a home
    of its own; what they said."""
    runs = []
    for number in range(processes):
        home = os.path.join(work, f"home-{number}")
        folder = os.path.join(home, ".config", "GIMP", driver.version, "plug-ins", "file-mat")
        os.makedirs(folder)
        driver.install(folder)
        environment = dict(os.environ, HOME=home, ASAN_OPTIONS="detect_leaks=0")
        runs.append(subprocess.Popen(driver.command_line(commands[number::processes]), cwd=work,
                                     env=environment, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, errors="replace"))
    output = ""
    for run in runs:
        said, _ = run.communicate(timeout=600)
        assert run.returncode == 0, f"GIMP exits with {run.returncode}: {said}"
        output += said
    if os.environ.get("PLUGIN_TEST_SHOW"):
        print(output)
    return output


def decoded(path):
    with Image.open(path) as image:
        image.load()
        return image.mode, image.size, image.tobytes(), image.getpalette()


def main():
    version = sys.argv[1]
    plugin, matkit, samples = (os.path.abspath(arg) for arg in sys.argv[2:5])
    reworded = sys.argv[5:6] == ["reworded"]
    gimp = ScriptFu(plugin) if version == "2.10" else PythonFu(plugin, matkit, reworded)
    with_image, save_mat, save_png = gimp.with_image, gimp.save_mat, gimp.save_png
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "pal"))
        os.makedirs(os.path.join(work, "deep", "walls", "brick"))
        cases = {}
        for name in ("checker.mat", "stone.mat"):
            shutil.copy(os.path.join(samples, name), os.path.join(work, name))
        shutil.copy(os.path.join(samples, "pal", "stone.pal"), os.path.join(work, "pal"))
        cases["checker.mat"] = cases["stone.mat"] = None
        for width in (1, 3, 5, 16, 70):
            for colours in (1, 2, 17, 256):
                for height in ((3, -4) if width % 2 else (-4,)):
                    name = f"w{width}c{colours}h{height}.mat"
                    palette = sample_palette(colours)
                    if (width + colours) % 2:
                        data = mat(width, height, palette)
                    else:
                        pal = f"p{colours}"
                        with open(os.path.join(work, "pal", pal + ".pal"), "wb") as out:
                            out.write(palette_file(palette))
                        data = mat(width, height, name=pal,
                                   pixels=bytes((x * 7 + y * 3) % colours
                                                for y in range(abs(height)) for x in range(width)))
                    with open(os.path.join(work, name), "wb") as out:
                        out.write(data)
                    cases[name] = None
        # A palette in the pal folder of a folder above the texture's.
        os.mkdir(os.path.join(work, "deep", "pal"))
        with open(os.path.join(work, "deep", "pal", "granite.pal"), "wb") as out:
            out.write(palette_file(sample_palette(9)))
        deep = os.path.join("deep", "walls", "brick", "x.mat")
        with open(os.path.join(work, deep), "wb") as out:
            out.write(mat(6, 2, name="granite", pixels=bytes(range(6)) * 2))
        cases[deep] = None

        # A NAME that is not UTF-8 (Latin-1 "café"): the palette file of its
        # bytes found, and a new texture naming the same bytes.
        with open(os.path.join(work, "pal", os.fsdecode(b"caf\xe9.pal")), "wb") as out:
            out.write(palette_file(sample_palette(5)))
        with open(os.path.join(work, "latin.mat"), "wb") as out:
            out.write(mat(3, 2, name=b"caf\xe9", pixels=bytes([0, 1, 2, 3, 4, 0])))
        cases["latin.mat"] = None
        # Repeated palette colours: each pixel keeps its index, of either copy.
        with open(os.path.join(work, "repeat.mat"), "wb") as out:
            out.write(mat(3, 2, bytes([0, 0, 0, 255, 0, 0, 0, 0, 0]), pixels=bytes([0, 1, 2, 2, 1, 0])))
        cases["repeat.mat"] = None
        originals = {name: open(os.path.join(work, name), "rb").read() for name in cases}
        commands = []
        for name in cases:
            stem = name[:-4]
            commands.append(with_image(name, save_png(stem + "-gimp.png") + "\n" +
                                       save_mat(stem + "-again.mat")))
        # Over the texture itself: unchanged, in RGB, and one pixel painted
        # in another palette colour (index 1 at x 2 of the top row).
        changes = {"unchanged": "", "rgb": gimp.to_rgb, "painted": gimp.paint_index(2, 0, 1),
                   "layered": gimp.layer_with_pixel(2, 0, 1)}
        overwritten = []
        for name in ("w5c17h3.mat", "w16c17h-4.mat", "stone.mat", "repeat.mat"):
            for label, change in changes.items():
                copy = f"{name[:-4]}-{label}.mat"
                shutil.copy(os.path.join(work, name), os.path.join(work, copy))
                commands.append(with_image(copy, change + "\n" + save_mat(copy)))
                overwritten.append((name, label, copy))
        # Saved over another texture: that texture's palette, each pixel at
        # the index of its colour there (the same colours in reverse order).
        four = sample_palette(4)
        reversed_four = b"".join(four[3 * i:3 * i + 3] for i in (3, 2, 1, 0))
        with open(os.path.join(work, "source.mat"), "wb") as out:
            out.write(mat(4, 2, four, pixels=bytes([0, 1, 2, 3, 3, 2, 1, 0])))
        with open(os.path.join(work, "other.mat"), "wb") as out:
            out.write(mat(4, 2, reversed_four, pixels=bytes(8)))
        commands.append(with_image("source.mat", save_mat("other.mat")))
        # An INDEXED image with an alpha channel saves as it would without.
        commands.append(with_image("source.mat", gimp.add_alpha + "\n" +
                                   save_mat("source-alpha.mat")))
        # The palette file's sidecar reserves the glowing red, and makes white
        # the key colour: an edit near the glow in RGB goes to the plain red,
        # an erased pixel to white.
        with open(os.path.join(work, "pal", "lava.pal"), "wb") as out:
            out.write(palette_file(bytes([0, 0, 0, 250, 60, 60, 200, 0, 0, 255, 255, 255])))
        with open(os.path.join(work, "pal", "lava.pal.json"), "w") as out:
            out.write('{"reserve": "1", "transparent": 3}')
        with open(os.path.join(work, "glow.mat"), "wb") as out:
            out.write(mat(2, 1, name="lava", pixels=bytes(2)))
        commands.append(with_image("glow.mat", "\n".join([
            gimp.to_rgb, gimp.add_alpha, gimp.paint_rgba(0, 0, (245, 65, 65, 255)),
            gimp.paint_rgba(1, 0, (0, 0, 0, 0)), save_mat("glow.mat")])))
        # A greyscale edit goes onto the palette as matkit import takes the same
        # image onto it.
        for name in ("stone-grey.mat", "stone-grey-import.mat"):
            shutil.copy(os.path.join(work, "stone.mat"), os.path.join(work, name))
        commands.append(with_image("stone-grey.mat", "\n".join([
            gimp.to_grey, save_png("stone-grey.png"), save_mat("stone-grey.mat")])))
        # Exported where no palette file of its NAME is found: the texture still
        # names it, on the colours it came with, and GIMP says so.
        os.mkdir(os.path.join(work, "elsewhere"))
        commands.append(with_image(deep, save_mat(os.path.join("elsewhere", "x.mat"))))
        # A parasite of the row order that is not UTF-8 (an XCF file of any
        # source): the texture's own rows, not an error.
        if gimp.version == "3.0":
            commands.append(with_image("stone.mat", "\n".join([
                "image.attach_parasite(Gimp.Parasite.new('mat-rows', 1, [-1, -2]))",
                save_mat("stone-rows.mat")])))
        # Faults: GIMP says why, exits normally, and nothing is written.
        with open(os.path.join(work, "broken.mat"), "wb") as out:
            out.write(form(b"BITM", chunk(b"INFO", struct.pack("<ii", 4, 4))))
        with open(os.path.join(work, "lost.mat"), "wb") as out:
            out.write(mat(2, 2, name="nowhere", pixels=bytes(4)))
        commands.append(with_image("broken.mat", save_mat("broken-again.mat")))
        commands.append(with_image("lost.mat", save_mat("lost-again.mat")))
        # matkit's import refuses the export (over a file that is no texture):
        # GIMP says matkit's reason, and the file stays as it was.
        with open(os.path.join(work, "notes.mat"), "wb") as out:
            out.write(b"the pack's notes\n")
        commands.append(with_image("checker.mat", save_mat("notes.mat")))
        # A sheet of the textures on p17.pal, top-down ones among them, saved by
        # GIMP as it opened it (indexed) and in RGB, beside copies of its sidecar.
        sheet_textures = [f"w{w}c17h{h}.mat" for w in (1, 3, 5) for h in (3, -4)]
        if gimp.version == "2.10":
            subprocess.run([matkit, "sheet", "-q", "-o", "sheet.png"] + sheet_textures, cwd=work,
                           check=True)
            for label, change in (("indexed", ""), ("rgb", gimp.to_rgb)):
                shutil.copy(os.path.join(work, "sheet.sheet.json"),
                            os.path.join(work, f"sheet-{label}.sheet.json"))
                commands.append(
                    '(let* ((image (car (file-png-load RUN-NONINTERACTIVE "sheet.png" '
                    '"sheet.png"))) (drawable (car (gimp-image-get-active-drawable image)))) '
                    f"{change} {save_png(f'sheet-{label}.png')})")
        output = run_gimp(gimp, work, commands, 4)

        for name in cases:
            stem = name[:-4]
            subprocess.run([matkit, "export", "-q", "-f", "--palette-dir", "deep/pal", name],
                           cwd=work, check=True)
            mode, size, indices, palette = decoded(os.path.join(work, stem + "-gimp.png"))
            wanted = decoded(os.path.join(work, stem + ".bmp"))
            assert mode == "P", f"{name}: GIMP's image is not INDEXED ({mode})"
            assert size == wanted[1] and indices == wanted[2], f"{name}: other indices in GIMP"
            entries = len(wanted[3]) // 3 if wanted[0] == "P" else 2
            assert palette[:3 * entries] == wanted[3][:3 * entries], f"{name}: another colormap"
            again = open(os.path.join(work, stem + "-again.mat"), "rb").read()
            assert again == originals[name], f"{name}: saved unchanged, another MAT file"
            print(f"ok: {name}")
        if gimp.version == "2.10":
            for label in ("indexed", "rgb"):
                run = subprocess.run([matkit, "import", "-f", "--exact", f"sheet-{label}.png"],
                                     cwd=work, capture_output=True, text=True)
                assert run.returncode == 0, f"GIMP's {label} save of a sheet: {run.stderr}"
                assert run.stdout.count("(unchanged)") == len(sheet_textures), run.stdout
                for name in sheet_textures:
                    assert open(os.path.join(work, name), "rb").read() == originals[name], (
                        f"GIMP's {label} save of a sheet: {name} changed")
                print(f"ok: GIMP's {label} save of a sheet")
        for name, label, copy in overwritten:
            written = open(os.path.join(work, copy), "rb").read()
            if label not in ("painted", "layered"):
                assert written == originals[name], f"{copy}: another MAT file"
            else:
                different = [i for i in range(len(written)) if written[i] != originals[name][i]]
                assert len(written) == len(originals[name]) and len(different) == 1, (
                    f"{copy}: {len(different)} bytes changed")
            print(f"ok: {copy}")
        other = open(os.path.join(work, "other.mat"), "rb").read()
        assert other == mat(4, 2, reversed_four, pixels=bytes([3, 2, 1, 0, 0, 1, 2, 3])), (
            "saved over another texture, not on its palette")
        alpha = open(os.path.join(work, "source-alpha.mat"), "rb").read()
        assert alpha == open(os.path.join(work, "source.mat"), "rb").read(), (
            "an INDEXED image with alpha saved otherwise")
        print("ok: saved over another texture, and with an alpha channel")
        if gimp.version == "3.0":
            rows = os.path.join(work, "stone-rows.mat")
            assert os.path.exists(rows), "a row order parasite not UTF-8: no file written"
            assert open(rows, "rb").read() == originals["stone.mat"], (
                "a row order parasite not UTF-8: another file")
            print("ok: a parasite that is not UTF-8")
        glow = open(os.path.join(work, "glow.mat"), "rb").read()
        assert glow == mat(2, 1, name="lava", pixels=bytes([2, 3])), (
            "a colour near a reserved entry saved onto it, or an erased pixel not the key")
        print("ok: the sidecar's reserved entry and key colour")
        subprocess.run([matkit, "import", "-q", "-f", "--to", "stone-grey-import.mat",
                        "stone-grey.png"], cwd=work, check=True)
        grey = open(os.path.join(work, "stone-grey.mat"), "rb").read()
        assert grey != originals["stone.mat"], "a greyscale edit left the texture as it was"
        assert grey == open(os.path.join(work, "stone-grey-import.mat"), "rb").read(), (
            "a greyscale edit mapped otherwise than matkit import maps it")
        print("ok: a greyscale edit, as matkit import maps it")
        elsewhere = open(os.path.join(work, "elsewhere", "x.mat"), "rb").read()
        assert elsewhere == originals[deep], "exported elsewhere, not naming its palette"
        assert 'no palette file "granite" is found from there' in output, output
        print("ok: exported where its palette file is not found")
        assert "PXLS" in output and 'palette "nowhere" not found' in output, output
        for name in ("broken-again.mat", "lost-again.mat"):
            assert not os.path.exists(os.path.join(work, name)), f"{name} was written"
        print("ok: a broken texture and a missing palette")
        assert "notes.mat: not a MAT file" in output, output
        assert open(os.path.join(work, "notes.mat"), "rb").read() == b"the pack's notes\n", (
            "an export that import refused wrote notes.mat")
        print("ok: an export that matkit's import refuses")


if __name__ == "__main__":
    main()

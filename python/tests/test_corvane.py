"""corvane in Pillow: every texture of a pack opened and saved back byte for
byte, saves that equal matkit import's bytes, matkit's problems raised,
the mapping equal to matkit's, every palette format read, the README's
script run."""
import json
import os
import re
import shutil
import subprocess
import sys

import numpy
import pytest
from PIL import Image, UnidentifiedImageError

import corvane
from conftest import MATKIT, matkit, textures

corvane.register()

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def test_every_texture_opens_and_saves_back_byte_for_byte(pack):
    for path in textures(pack):
        original = path.read_bytes()
        with Image.open(path) as im:
            assert im.format == "MAT" and im.mode == "P"
            named = "base" if path.parent != pack else None
            assert im.info["palette_name"] == named, path
            assert im.info["rows"] == ("top-down" if path.name in ("DOWN.MAT", "FLOOR.MAT")
                                       else "bottom-up"), path
            assert im.info["matkit"]["width"] == im.width, path
            # Beside the texture, where its palette file is found from.
            copy = path.with_name("copy-" + path.name)
            im.save(copy)
            assert copy.read_bytes() == original, path
            copy.unlink()
            corvane.save(im, copy)
            assert copy.read_bytes() == original, path
            copy.unlink()


def test_a_picture_is_what_export_shows(pack, tmp_path):
    matkit("export", "-q", "-r", "--format", "png", "-o", str(tmp_path / "png"), str(pack),
           cwd=tmp_path)
    for path in textures(pack):
        exported = tmp_path / "png" / path.relative_to(pack).with_suffix(".png")
        with Image.open(path) as im, Image.open(exported) as png:
            assert im.size == png.size, path
            assert im.tobytes() == png.tobytes(), path
            entries = len(png.getpalette()) // 3
            assert im.getpalette()[:3 * entries] == png.getpalette(), path


def off_palette_edit(pack):
    """An RGB edit of BRICK01.MAT with colours its palette lacks, and two
    see-through pixels."""
    with Image.open(pack / "WALLS" / "BRICK" / "BRICK01.MAT") as im:
        edit = im.convert("RGBA")
    # A smooth stroke across it: what a dither spreads differs from the
    # nearest colour alone.
    for y in range(2, 8):
        for x in range(edit.width):
            edit.putpixel((x, y), (x * 7, 40 + y * 25, 128, 255))
    edit.putpixel((0, 0), (0, 0, 0, 0))
    edit.putpixel((5, 5), (255, 255, 255, 10))
    return edit


SAVES = [
    ("onto a palette file by name", {"palette_name": "base"}, ["--palette-name", "base"]),
    ("onto a palette file", {"palette": "PAL/BASE.PAL"}, ["--palette", "PAL/BASE.PAL"]),
    ("dithered", {"palette_name": "base", "dither": True}, ["--palette-name", "base", "--dither"]),
    ("with reserved entries", {"palette_name": "base", "reserve": "0-9,20-40"},
     ["--palette-name", "base", "--reserve", "0-9,20-40"]),
    ("with a key colour", {"palette_name": "base", "transparent_index": 5},
     ["--palette-name", "base", "--transparent-index", "5"]),
    ("top-down", {"palette_name": "base", "rows": "top-down"},
     ["--palette-name", "base", "--rows", "top-down"]),
    ("over a texture replaced", {"replace": "WALLS/BRICK/BRICK01.MAT"}, ["-f"]),
    ("onto colours given", {"palette": "colours"}, ["--palette", "colours.pal"]),
]


@pytest.mark.parametrize("label,options,arguments", SAVES, ids=[case[0] for case in SAVES])
def test_a_save_writes_the_bytes_matkit_import_writes(pack, label, options, arguments):
    edit = off_palette_edit(pack)
    edit.save(pack / "edit.png")
    options = dict(options)
    if options.get("palette") == "colours":
        colours = corvane.read_palette(pack / "PAL" / "BASE.PAL")[:20]
        options["palette"] = colours
        (pack / "colours.pal").write_text("JASC-PAL\n0100\n20\n" + "".join(
            "%d %d %d\n" % colour for colour in colours))
    if "replace" in options:
        shutil.copy(pack / options["replace"], pack / "by-matkit.mat")
        options["replace"] = pack / options["replace"]
    ours = pack / "by-corvane.mat"
    os.chdir(pack)  # palette= and the like as matkit reads them, from here
    edit.save(ours, **options)
    run = matkit("import", *arguments, "--to", "by-matkit.mat", "edit.png", cwd=pack, check=False)
    assert run.returncode == 0, run.stderr
    assert ours.read_bytes() == (pack / "by-matkit.mat").read_bytes(), label
    # corvane.save writes the same, whole.
    corvane.save(edit, pack / "saved.mat", **options)
    assert (pack / "saved.mat").read_bytes() == ours.read_bytes(), label


def test_an_indexed_picture_keeps_its_own_colours_as_matkit_does(pack):
    with Image.open(pack / "SKY.MAT") as sky:
        sky.save(pack / "sky.png")
        sky.info.pop("palette_name")
        edited = sky.copy()
    edited.putpixel((1, 1), 7)
    edited.save(pack / "by-corvane.mat")
    edited.save(pack / "edited.png")
    run = matkit("import", "--own-palette", "--to", "by-matkit.mat", "edited.png", cwd=pack)
    assert (pack / "by-corvane.mat").read_bytes() == (pack / "by-matkit.mat").read_bytes(), run


def test_a_texture_replaced_in_place_keeps_its_indices(pack):
    wall = pack / "WALLS" / "WIDE.MAT"
    original = wall.read_bytes()
    with Image.open(wall) as im:
        rgb = im.convert("RGB")
        rgb.save(wall, replace=wall)  # Pillow empties the file first
    assert wall.read_bytes() == original
    # An image of another source cannot stand in for the emptied file: said.
    edited = Image.open(pack / "SKY.MAT").convert("RGB")
    with pytest.raises(corvane.MatError) as error:
        edited.save(wall, replace=wall)
    assert error.value.code == "target-foreign"
    # corvane.save replaces it whole, from any source.
    wall.write_bytes(original)
    note = corvane.save(rgb, wall, replace=wall)
    assert wall.read_bytes() == original and "unchanged" in note


def broken_cases(folder):
    """Broken MAT files: (name, bytes)."""
    subprocess.run([os.environ["MATGEN"], "mat", str(folder / "good.mat"), "4", "4", "8"],
                   check=True)
    good = (folder / "good.mat").read_bytes()
    subprocess.run([os.environ["MATGEN"], "mat", str(folder / "lost.mat"), "4", "4", "8", "lost"],
                   check=True)
    pixels = good.index(b"PXLS")
    return [("cut.mat", good[:pixels + 10]), ("noinfo.mat", b"FORM\0\0\0\x04BITM"),
            ("lost.mat", (folder / "lost.mat").read_bytes())]


def test_a_broken_file_raises_what_matkit_says(tmp_path):
    os.chdir(tmp_path)
    for name, data in broken_cases(tmp_path):
        (tmp_path / name).write_bytes(data)
        said = json.loads(matkit("info", "--json", name, cwd=tmp_path, check=False).stdout)[0]
        with pytest.raises(corvane.MatError) as error:
            Image.open(name)
        assert error.value.code == said["problem_codes"][0], name
        assert str(error.value) == said["problems"][0], name
    for name, data in [("notes.mat", b"the pack's notes\n"), ("empty.mat", b"")]:
        (tmp_path / name).write_bytes(data)
        with pytest.raises(UnidentifiedImageError):
            Image.open(name)


def test_nearest_maps_as_matkit_import_does(tmp_path):
    edits = tmp_path / "edits"
    edits.mkdir()
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "pillow_edits.py"), "plasma",
                    "12", str(edits), ".png"], check=True)
    subprocess.run([os.environ["MATGEN"], "pal", str(tmp_path / "shared.pal"), "256"], check=True)
    matkit("import", "-q", "--palette", "shared.pal", "-o", "mats", "edits", cwd=tmp_path)
    palette = corvane.read_palette(tmp_path / "shared.pal")
    for edit in sorted(edits.iterdir()):
        rgb = numpy.asarray(Image.open(edit).convert("RGB"))
        indices = corvane.nearest(palette, rgb)
        assert indices.shape == rgb.shape[:2] and indices.dtype == numpy.uint8
        with Image.open(tmp_path / "mats" / (edit.stem + ".mat")) as mat:
            assert (indices == numpy.asarray(mat)).all(), edit
        # Any layout of the array maps alike.
        assert (corvane.nearest(palette, rgb[::-1, ::-1].copy())[::-1, ::-1] == indices).all()
    with pytest.raises(ValueError):
        corvane.nearest(palette, numpy.zeros((4, 4), numpy.uint8))


def test_every_palette_format_reads_as_matkit_reads_it(pack, tmp_path):
    wanted = corvane.read_palette(pack / "PAL" / "BASE.PAL")
    assert len(wanted) == 48
    for form in ("gpl", "jasc", "act", "pal", "png"):
        matkit("palette", "-q", "--format", form, "-o", str(tmp_path / form),
               str(pack / "PAL" / "BASE.PAL"), cwd=tmp_path)
        (written,) = (tmp_path / form).iterdir()
        assert corvane.read_palette(written)[:48] == wanted, form
    with Image.open(pack / "WALLS" / "POLE.MAT") as im:
        assert [tuple(im.getpalette()[i:i + 3]) for i in range(0, 144, 3)] == wanted
    with pytest.raises(corvane.MatError):
        corvane.read_palette(pack / "nowhere.pal")


def test_the_readme_script_runs(tmp_path):
    readme = open(os.path.join(ROOT, "python", "README.md"), encoding="utf-8").read()
    script = re.search(r"```python\n(.*?)```", readme, re.S).group(1)
    (tmp_path / "textures").mkdir()
    (tmp_path / "pal").mkdir()
    subprocess.run([os.environ["MATGEN"], "pal", str(tmp_path / "pal" / "base.pal"), "32"],
                   check=True)
    subprocess.run([os.environ["MATGEN"], "mat", str(tmp_path / "textures" / "wall.mat"), "16",
                    "16", "24", "base"], check=True)
    matkit("export", "-q", "--format", "png", "textures/wall.mat", cwd=tmp_path)
    Image.open(tmp_path / "textures" / "wall.png").convert("RGB").save(tmp_path /
                                                                      "wall-edited.png")
    os.chdir(tmp_path)
    exec(compile("numpy_rgb_array = __import__('numpy').zeros((8, 8, 3), 'uint8')\n" + script,
                 "README.md", "exec"), {})
    assert (tmp_path / "textures" / "floor.mat").exists()
    assert (tmp_path / "wall-hd.png").exists()


def test_palette_dir_is_looked_in_first(tmp_path):
    (tmp_path / "palettes").mkdir()
    subprocess.run([os.environ["MATGEN"], "pal", str(tmp_path / "palettes" / "far.pal"), "12"],
                   check=True)
    subprocess.run([os.environ["MATGEN"], "mat", str(tmp_path / "wall.mat"), "4", "4", "12",
                    "far"], check=True)
    os.chdir(tmp_path)
    with pytest.raises(corvane.MatError) as error:
        Image.open("wall.mat")
    assert error.value.code == "palette-not-found"
    wanted = corvane.read_palette(tmp_path / "palettes" / "far.pal")
    with corvane.open("wall.mat", palette_dir="palettes") as im:
        assert im.info["palette_file"] == os.path.join("palettes", "far.pal")
        assert [tuple(im.getpalette()[i:i + 3]) for i in range(0, 36, 3)] == wanted
        im.save("copy.mat", palette_dir="palettes")
    assert (tmp_path / "copy.mat").read_bytes() == (tmp_path / "wall.mat").read_bytes()
    corvane.register(palette_dir=tmp_path / "palettes")
    try:
        with Image.open("wall.mat") as im:
            assert im.info["palette_name"] == "far"
    finally:
        corvane.register()

#!/usr/bin/env python3
"""Independent readers open what corvane and matkit write, and matkit reads
what they write.

Makes MAT files with corvane-matgen, converts them with corvane, and has
Pillow and ImageMagick decode the BMP files: size, palette and every pixel
must be what the MAT file holds; the same for matkit's BMP and PNG files.
Palette BMP files that Pillow and ImageMagick write go through matkit import
and export and must decode as they did, and what they save of an exported
texture (RGB, RGBA, 16-bit, re-sorted palettes, BMP and PNG) comes back onto
the texture's palette byte for byte. Usage: readers_test.py CORVANE MATGEN MATKIT
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image

# ImageMagick 6 checks the file-size field, which corvane's classic BMP files
# leave 0. Depending on the build Debian ships, it says so and still decodes
# the image, or says so and refuses the file whole ("no images defined").
# Either is accepted for those files, and nothing else: a file it reads must
# decode exactly, and a refusal must be for that field alone.
SIZE_FIELD_MESSAGE = "length and filesize do not match"
REFUSAL_MESSAGE = "no images defined"

# Debian's ImageMagick, not whatever else answers to the name first on PATH.
# ImageMagick 7 answers as "magick" (its "convert" prints a deprecation
# notice); ImageMagick 6 as "convert" and "identify".
if os.path.exists("/usr/bin/magick"):
    CONVERT = ["/usr/bin/magick"]
    IDENTIFY = ["/usr/bin/magick", "identify"]
else:
    CONVERT = ["/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"]
    IDENTIFY = ["/usr/bin/identify" if os.path.exists("/usr/bin/identify") else "identify"]

# (width, height, colours, palette file or None)
# Widths are multiples of four: rows are written unpadded, which is what
# readers expect only then. Colours used is written 0, which tells a reader
# that 256 palette entries follow the headers; ImageMagick then reads 1,024
# bytes of palette and refuses a file shorter than 54 + 1,024 bytes, so the
# cases with fewer entries are at least that long.
CASES = [
    (64, 64, 256, None),
    (64, 64, 16, "stone"),
    (4, 1, 256, None),
    (32, 32, 2, None),
    (40, 30, 5, "tiny"),
    (100, 60, 200, None),
    (320, 200, 256, "wide"),
    (256, 256, 256, None),
    (12, 300, 17, None),
]


def read_mat(path):
    """Width, height, palette triplets and pixels of a MAT file as matgen lays it out."""
    data = open(path, "rb").read()
    pos = 12
    entries = {}
    while pos + 8 <= len(data):
        ident = data[pos:pos + 4]
        length = int.from_bytes(data[pos + 4:pos + 8], "big")
        if ident == b"FORM":
            entries.setdefault(data[pos + 8:pos + 12], b"")
            pos += 12
            continue
        entries[ident] = data[pos + 8:pos + 8 + length]
        pos += 8 + length + (length & 1)
    width = int.from_bytes(entries[b"INFO"][0:4], "little")
    height = int.from_bytes(entries[b"INFO"][4:8], "little")
    return width, height, entries.get(b"CMAP"), entries.get(b"NAME"), entries[b"PXLS"]


def read_palette_file(path):
    data = open(path, "rb").read()
    at = data.index(b"CMAP")
    length = int.from_bytes(data[at + 4:at + 8], "big")
    return data[at + 8:at + 8 + length]


def expected_rows(width, height, pixels):
    """Rows top to bottom as a viewer shows them: BMP rows run bottom-up."""
    rows = [pixels[y * width:(y + 1) * width] for y in range(height)]
    return list(reversed(rows))


def check_pillow(bmp, width, height, triplets, pixels, label):
    with Image.open(bmp) as image:
        assert image.size == (width, height), f"{label}: Pillow size {image.size}"
        assert image.mode == "P", f"{label}: Pillow mode {image.mode}"
        palette = bytes(image.getpalette()[:len(triplets)])
        assert palette == triplets, f"{label}: Pillow palette differs"
        decoded = image.tobytes()
    wanted = b"".join(expected_rows(width, height, pixels))
    assert decoded == wanted, f"{label}: Pillow pixel indices differ"


def check_imagemagick(bmp, width, height, triplets, pixels, label, strict=False):
    """Strict: not a word on standard error and exit 0 from both commands."""
    run = subprocess.run(CONVERT + [bmp, "-depth", "8", "rgb:-"], capture_output=True)
    errors = run.stderr.decode(errors="replace").strip()
    if strict:
        assert run.returncode == 0 and not errors, f"{label}: ImageMagick said: {errors}"
    elif run.returncode != 0 or errors:
        lines = [line for line in errors.splitlines() if line]
        assert lines and SIZE_FIELD_MESSAGE in lines[0], f"{label}: ImageMagick failed: {errors}"
        refused = [line for line in lines[1:] if SIZE_FIELD_MESSAGE not in line]
        if refused:
            assert (all(REFUSAL_MESSAGE in line for line in refused) and run.returncode != 0
                    and not run.stdout), f"{label}: ImageMagick failed: {errors}"
            return "refused for the size field"
    wanted = bytearray()
    for row in expected_rows(width, height, pixels):
        for index in row:
            wanted += triplets[3 * index:3 * index + 3]
    assert run.stdout == bytes(wanted), f"{label}: ImageMagick colours differ"
    geometry = subprocess.run(IDENTIFY + ["-format", "%w %h", bmp], capture_output=True, text=True)
    assert geometry.stdout.strip() == f"{width} {height}", f"{label}: ImageMagick size {geometry.stdout}"
    if strict:
        assert geometry.returncode == 0 and not geometry.stderr, (
            f"{label}: identify said: {geometry.stderr}")
    return "read exactly"


# matkit writes standard files: every width and palette size decodes exactly,
# and ImageMagick reads them without a word. A palette of more than 256
# entries keeps its first 256.
MATKIT_WIDTHS = [1, 3, 4, 5, 50, 64, 320]
MATKIT_COLOURS = [1, 16, 256, 300]


MATKIT_COLOURS = [1, 2, 3, 16, 256, 300]


def check_matkit(matkit, matgen, work):
    for width in MATKIT_WIDTHS:
        for colours in MATKIT_COLOURS:
            mat = os.path.join(work, "m.mat")
            subprocess.run([matgen, "mat", mat, str(width), "3", str(colours)], check=True)
            w, h, cmap, _, pixels = read_mat(mat)
            cmap = cmap[:3 * 256]
            for form in ["bmp", "png"]:
                label = f"matkit {form} {width}x3 {colours} colours"
                subprocess.run([matkit, "export", "-q", "-f", "--format", form, "m.mat"], cwd=work,
                               check=True, stderr=subprocess.DEVNULL)
                image = os.path.join(work, "m." + form)
                check_pillow(image, w, h, cmap, pixels, label)
                check_imagemagick(image, w, h, cmap, pixels, label, strict=True)
                if form == "png":
                    with Image.open(image) as png:
                        entries = len(png.getpalette()) // 3
                    assert entries == len(cmap) // 3, f"{label}: PNG palette of {entries} entries"
                print(f"ok: {label}")


def decoded(bmp):
    """What Pillow makes of a BMP file: mode, size, pixels, palette and colours."""
    with Image.open(bmp) as image:
        image.load()
        palette = image.getpalette() if image.mode == "P" else None
        return (image.mode, image.size, image.tobytes(), palette,
                image.convert("RGB").tobytes())


def hand_made_bmp(path, width, height, bits, compression, palette, data, header=40):
    """A BMP file built field by field, for the kinds no writer at hand makes."""
    entry = 3 if header == 12 else 4
    table = b"".join(bytes([b, g, r]) + b"\0" * (entry - 3) for r, g, b in palette)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression,
                           len(data), 2835, 2835, len(palette), 0)
    offset = 14 + len(info) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    with open(path, "wb") as out:
        out.write(head + info + table + data)


def random_palette_image(width, height, colours, seed):
    generator = random.Random(seed)
    image = Image.new("P", (width, height))
    image.putpalette([generator.randrange(256) for _ in range(3 * colours)])
    image.putdata([generator.randrange(colours) for _ in range(width * height)])
    return image


def import_cases(work):
    """(label, BMP file) for each kind of palette BMP the readers at hand write."""
    cases = []

    def add(label, name):
        cases.append((label, os.path.join(work, name)))

    for width, height, colours in [(7, 5, 256), (13, 3, 16), (1, 1, 2), (33, 9, 200)]:
        stem = f"pil-{width}x{height}-{colours}"
        random_palette_image(width, height, colours, width).save(os.path.join(work, stem + ".bmp"))
        add(f"Pillow 8 bits {width}x{height}", stem + ".bmp")
    bilevel = Image.new("1", (13, 3))
    bilevel.putdata([255 * (i % 3 == 0) for i in range(39)])
    bilevel.save(os.path.join(work, "pil-1bit.bmp"))
    add("Pillow 1 bit 13x3", "pil-1bit.bmp")

    for width, height, colours in [(7, 5, 256), (13, 3, 16), (9, 4, 2), (31, 7, 60)]:
        png = os.path.join(work, f"src-{width}x{height}.png")
        random_palette_image(width, height, colours, height).save(png)
        for form in ["BMP3", "BMP"]:
            for compress in ["None", "RLE"]:
                name = f"im-{width}x{height}-{form}-{compress}.bmp"
                subprocess.run(CONVERT + [png, "-type", "Palette", "-compress", compress,
                                          f"{form}:" + os.path.join(work, name)], check=True)
                add(f"ImageMagick {width}x{height} {colours} colours", name)

    colours16 = [(i * 16, 255 - i * 16, i * 7) for i in range(16)]
    # RLE4 runs and ends of rows. (Pillow 9 misreads RLE4 runs of indices as
    # they stand; the end-to-end tests check those.)
    hand_made_bmp(os.path.join(work, "hand-rle4.bmp"), 7, 3, 4, 2, colours16,
                  bytes([7, 0x12, 0, 0, 3, 0x34, 4, 0x56, 0, 0, 2, 0xAB, 5, 0xCD, 0, 1]))
    add("RLE4, made by hand", "hand-rle4.bmp")
    # RLE8 with an odd run of indices as they stand (padded). (Pillow 9
    # loses what follows a move; the end-to-end tests check moves.)
    hand_made_bmp(os.path.join(work, "hand-rle8.bmp"), 6, 3, 8, 1, colours16,
                  bytes([3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 2, 5, 4, 6, 0, 0, 6, 4, 0, 1]))
    add("RLE8, made by hand", "hand-rle8.bmp")
    rows = [bytes([(x + y) % 16 for x in range(5)]) + b"\0\0\0" for y in range(4)]
    hand_made_bmp(os.path.join(work, "hand-top-down.bmp"), 5, -4, 8, 0, colours16, b"".join(rows))
    add("top-down 8 bits, made by hand", "hand-top-down.bmp")
    hand_made_bmp(os.path.join(work, "hand-os2.bmp"), 5, 4, 8, 0, colours16 * 16, b"".join(rows),
                  header=12)
    add("OS/2 header, made by hand", "hand-os2.bmp")
    return cases


def mat_rows_match(mat, image):
    """The MAT file holds the rows in the BMP file's order, as Pillow showed them."""
    width, height, _, _, pixels = read_mat(mat)
    height = height - (1 << 32) if height >= 1 << 31 else height
    mode, size, raw, _, _ = image
    if mode != "P":
        return True  # Pillow shows values, not indices, for grey and two-colour files
    rows = [pixels[y * width:(y + 1) * width] for y in range(abs(height))]
    if height > 0:
        rows.reverse()  # bottom-up in the file, top-down as Pillow shows them
    return size == (width, abs(height)) and b"".join(rows) == raw


def check_import(matkit, work):
    """A BMP file, imported and exported again, decodes as it did."""
    out = os.path.join(work, "again")
    kinds = set()
    for label, bmp in import_cases(work):
        with open(bmp, "rb") as file:
            head = file.read(34)
        header, bits = struct.unpack_from("<I", head, 14)[0], head[28 if head[14] > 12 else 24]
        compression = struct.unpack_from("<I", head, 30)[0] if header > 12 else 0
        kind = (header, bits, ["none", "RLE8", "RLE4"][compression])
        kinds.add(kind)
        label += " ({}-byte header, {} bits, {})".format(*kind)
        before = decoded(bmp)
        subprocess.run([matkit, "import", "-q", "-f", bmp], check=True)
        mat = bmp[:-4] + ".mat"
        assert mat_rows_match(mat, before), f"import of {label}: indices differ"
        subprocess.run([matkit, "export", "-q", "-f", "-o", out, mat], check=True)
        exported = os.path.join(out, os.path.basename(bmp))
        after = decoded(exported)
        # A two-colour file of black and white is "1" to Pillow, and grey
        # ones "L": their values are the colours. An 8-bit file of those
        # colours may be another of these modes; the colours are the same.
        mode, size, raw, palette, colours = before
        assert after[1] == size and after[4] == colours, (
            f"import of {label}: Pillow decodes the exported file to other colours")
        if mode == "P" or after[0] == "P":
            assert after[0] == mode and after[2] == raw and after[3] == palette, (
                f"import of {label}: Pillow decodes other indices or another palette")
        print(f"ok: import of {label}")
    for wanted in [(40, 8, "none"), (40, 4, "none"), (40, 1, "none"), (40, 8, "RLE8"),
                   (40, 4, "RLE4"), (124, 8, "none"), (124, 8, "RLE8"), (124, 4, "none"),
                   (124, 1, "none"), (12, 8, "none")]:
        assert wanted in kinds, f"import: no case of {wanted}"


def edits(work, source):
    """(label, file) for what Pillow and ImageMagick save of an exported texture."""
    made = []

    def add(label, name):
        made.append((label, os.path.join(work, name)))

    with Image.open(source) as image:
        image.convert("RGB").save(os.path.join(work, "pil-rgb.png"))
        add("Pillow RGB PNG", "pil-rgb.png")
        image.convert("RGB").save(os.path.join(work, "pil-rgb.bmp"))
        add("Pillow RGB BMP", "pil-rgb.bmp")
        image.convert("RGBA").save(os.path.join(work, "pil-rgba.png"))
        add("Pillow RGBA PNG", "pil-rgba.png")
        image.save(os.path.join(work, "pil-indexed.png"))
        add("Pillow indexed PNG", "pil-indexed.png")
    for form, label in [("PNG24", "RGB PNG"), ("PNG32", "RGBA PNG"), ("PNG48", "16-bit PNG"),
                        ("PNG8", "indexed PNG, palette re-sorted"), ("BMP3", "24-bit BMP")]:
        name = "im-" + form.lower() + (".bmp" if form.startswith("BMP") else ".png")
        extra = ["-type", "TrueColor"] if form == "BMP3" else []
        subprocess.run(CONVERT + [source] + extra + [f"{form}:" + os.path.join(work, name)],
                       check=True)
        add("ImageMagick " + label, name)
    subprocess.run(CONVERT + [source, "-colors", "256", "-type", "Palette",
                              "BMP3:" + os.path.join(work, "im-palette.bmp")], check=True)
    add("ImageMagick palette re-sorted, padded, BMP", "im-palette.bmp")
    return made


def check_edit_loop(matkit, matgen, work):
    """What editors save of an exported texture comes back onto its palette:
    the MAT file byte for byte, its palette internal or named."""
    loop = os.path.join(work, "loop")
    os.makedirs(os.path.join(loop, "pal"))
    subprocess.run([matgen, "pal", os.path.join(loop, "pal", "metal.pal"), "64"], check=True)
    for width, height, colours, name in [(37, 11, 200, None), (64, 64, 64, "metal"),
                                         (5, 3, 2, None)]:
        mat = os.path.join(loop, "tex.mat")
        args = [matgen, "mat", mat, str(width), str(height), str(colours)] + ([name] if name else [])
        subprocess.run(args, check=True)
        original = open(mat, "rb").read()
        for form in ["bmp", "png"]:
            subprocess.run([matkit, "export", "-q", "-f", "--format", form, mat], check=True)
            for label, edited in edits(loop, os.path.join(loop, "tex." + form)):
                label = f"{label} of a {form} export, {width}x{height} {name or 'internal'}"
                # The edit beside a copy of the texture it replaces.
                replaced = edited.rsplit(".", 1)[0] + ".mat"
                with open(replaced, "wb") as out:
                    out.write(original)
                run = subprocess.run([matkit, "import", "-f", "--exact", edited],
                                     capture_output=True, text=True)
                assert run.returncode == 0, f"{label}: {run.stderr}"
                assert open(replaced, "rb").read() == original, f"{label}: another MAT file"
                print(f"ok: {label}")


def check_sheet_edits(matkit, matgen, work):
    """What editors save of a sheet comes back onto its textures, each MAT file
    byte for byte: a pack of a shared palette two folders up and textures of
    their own colours, the saves indexed, re-sorted, RGB, RGBA and 16-bit,
    with the sheet's texts or without (Pillow drops them), beside a copy of
    the sidecar."""
    pack = os.path.join(work, "sheets", "TEX")
    os.makedirs(os.path.join(pack, "PAL"))
    os.makedirs(os.path.join(pack, "WALLS", "BRICK"))
    subprocess.run([matgen, "pal", os.path.join(pack, "PAL", "BASE.PAL"), "48"], check=True)
    for folder, name, width, height, colours, palette in [
            ("WALLS/BRICK", "BRICK01.MAT", 33, 9, 40, "base"), ("WALLS", "POLE.MAT", 1, 12, 3, "base"),
            ("WALLS", "WIDE.MAT", 256, 3, 48, "base"), ("", "SKY.MAT", 17, 5, 200, None)]:
        args = [matgen, "mat", os.path.join(pack, folder, name), str(width), str(height),
                str(colours)] + ([palette] if palette else [])
        subprocess.run(args, check=True)
    textures = {}
    for folder, _, files in os.walk(pack):
        for name in files:
            if name.endswith(".MAT"):
                textures[os.path.join(folder, name)] = open(os.path.join(folder, name), "rb").read()
    edit = os.path.join(work, "sheets", "edit")
    subprocess.run([matkit, "sheet", "-q", "-r", "-o", os.path.join(edit, "pack.png"), pack],
                   check=True)
    for sheet in ("pack-base", "pack-SKY"):
        layout = open(os.path.join(edit, sheet + ".sheet.json"), "rb").read()
        for label, edited in edits(edit, os.path.join(edit, sheet + ".png")):
            if not edited.endswith(".png"):
                continue  # a sheet is a PNG file
            with open(edited[:-4] + ".sheet.json", "wb") as out:
                out.write(layout)
            run = subprocess.run([matkit, "import", "-f", "--exact", edited],
                                 capture_output=True, text=True)
            assert run.returncode == 0, f"{label} of {sheet}: {run.stderr}"
            assert " changed)" not in run.stdout, f"{label} of {sheet}: {run.stdout}"
            for path, original in textures.items():
                assert open(path, "rb").read() == original, f"{label} of {sheet}: {path}"
            print(f"ok: {label} of the sheet {sheet}")


def reader_versions():
    """The versions of the readers that decide this run, for its output."""
    magick = subprocess.run(CONVERT + ["-version"], capture_output=True, text=True).stdout
    first = magick.splitlines()[0] if magick else "ImageMagick: no version"
    return f"Pillow {Image.__version__}; {first.removeprefix('Version: ')}"


def main():
    corvane, matgen, matkit = (os.path.abspath(arg) for arg in sys.argv[1:4])
    print(f"readers: {reader_versions()}")
    with tempfile.TemporaryDirectory() as work:
        check_matkit(matkit, matgen, work)
        check_import(matkit, work)
        check_edit_loop(matkit, matgen, work)
        check_sheet_edits(matkit, matgen, work)
        os.mkdir(os.path.join(work, "pal"))
        for width, height, colours, palette_name in CASES:
            label = f"{width}x{height} {colours} colours " + (palette_name or "internal")
            mat = os.path.join(work, "tex.mat")
            args = [matgen, "mat", mat, str(width), str(height), str(colours)]
            if palette_name:
                args.append(palette_name)
                subprocess.run([matgen, "pal", os.path.join(work, "pal", palette_name + ".pal"),
                                str(colours)], check=True)
            subprocess.run(args, check=True)
            subprocess.run([corvane, "tex.mat", "tex.bmp"], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
            w, h, cmap, name, pixels = read_mat(mat)
            if name is not None:
                cmap = read_palette_file(os.path.join(work, "pal", palette_name + ".pal"))
            bmp = os.path.join(work, "tex.bmp")
            check_pillow(bmp, w, h, cmap, pixels, label)
            verdict = check_imagemagick(bmp, w, h, cmap, pixels, label)
            print(f"ok: {label} (ImageMagick: {verdict})")


if __name__ == "__main__":
    main()

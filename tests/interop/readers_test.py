#!/usr/bin/env python3
"""Independent readers open what corvane writes.

Makes MAT files with corvane-matgen, converts them with corvane, and has
Pillow and ImageMagick decode the BMP files: size, palette and every pixel
must be what the MAT file holds. Usage: readers_test.py CORVANE MATGEN
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# ImageMagick 6 checks the file-size field, which these BMP files leave 0; it
# says so, exits non-zero and still decodes the image. Exactly this is accepted.
SIZE_FIELD_MESSAGE = "length and filesize do not match"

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
        assert lines and all(SIZE_FIELD_MESSAGE in line for line in lines), (
            f"{label}: ImageMagick failed: {errors}")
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


# matkit writes standard files: every width and palette size decodes exactly,
# and ImageMagick reads them without a word. A palette of more than 256
# entries keeps its first 256.
MATKIT_WIDTHS = [1, 3, 4, 5, 50, 64, 320]
MATKIT_COLOURS = [1, 16, 256, 300]


def check_matkit(matkit, matgen, work):
    for width in MATKIT_WIDTHS:
        for colours in MATKIT_COLOURS:
            label = f"matkit {width}x3 {colours} colours"
            mat = os.path.join(work, "m.mat")
            subprocess.run([matgen, "mat", mat, str(width), "3", str(colours)], check=True)
            subprocess.run([matkit, "export", "-q", "-f", "m.mat"], cwd=work, check=True,
                           stderr=subprocess.DEVNULL)
            w, h, cmap, _, pixels = read_mat(mat)
            cmap = cmap[:3 * 256]
            bmp = os.path.join(work, "m.bmp")
            check_pillow(bmp, w, h, cmap, pixels, label)
            check_imagemagick(bmp, w, h, cmap, pixels, label, strict=True)
            print(f"ok: {label}")


def main():
    corvane, matgen, matkit = (os.path.abspath(arg) for arg in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as work:
        check_matkit(matkit, matgen, work)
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
            check_imagemagick(bmp, w, h, cmap, pixels, label)
            print(f"ok: {label}")


if __name__ == "__main__":
    main()

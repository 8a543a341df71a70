"""The colour edits of the remap rows, and Pillow's side of them; run with a
Python that has Pillow.
  pillow_edits.py make MODELS COUNT EDITS UNEDITED
      COUNT 24-bit BMP files of 64x64 pixels in each folder: the two exported
      textures of MODELS (a.bmp, b.bmp) in turn, each shifted its own way;
      in EDITS with noise and a 3x3 blur, as a painted or filtered edit
      comes back (colours off the palette), in UNEDITED as they are.
  pillow_edits.py plasma COUNT FOLDER EXTENSION
      COUNT smooth 24-bit edits of 64x64 pixels (tex00000.png, ...): plasma
      of sines, each its own, as a painted gradient or a filter comes back
      (about 1,600 colours each, few shared).
  pillow_edits.py all-colours PATH
      One 4096x4096 image holding each of the 2^24 colours once.
  pillow_edits.py remap SOURCE TARGET PALETTE [--dither]
      Every BMP and PNG file of SOURCE onto the MAT palette file PALETTE with
      Pillow's quantize(palette=), undithered (or with its Floyd-Steinberg),
      into TARGET: the loop a script of Pillow's would run."""
import math
import os
import sys

from PIL import Image, ImageChops, ImageFilter


def make(models, count, edits, unedited):
    shapes = [Image.open(os.path.join(models, name)).convert("RGB") for name in ("a.bmp", "b.bmp")]
    for i in range(count):
        shifted = ImageChops.offset(shapes[i % 2], (i * 7) % 64, (i * 13) % 64)
        shifted.save(os.path.join(unedited, f"tex{i:05}.bmp"))
        noise = Image.effect_noise((64, 64), 4)
        noisy = ImageChops.add(shifted, Image.merge("RGB", (noise, noise, noise)), 1.0, -128)
        noisy.filter(ImageFilter.BoxBlur(1)).save(os.path.join(edits, f"tex{i:05}.bmp"))


def plasma(count, folder, extension):
    for i in range(count):
        # Frequencies and phases of each channel's two waves, the image's own.
        waves = [(0.05 + 0.013 * ((i * 7 + c * 3) % 11), 0.04 + 0.011 * ((i * 5 + c) % 13),
                  i * 0.37 + c * 2.1) for c in range(3)]
        pixels = bytearray(64 * 64 * 3)
        for y in range(64):
            for x in range(64):
                for c, (fx, fy, phase) in enumerate(waves):
                    level = 127.5 + 63.75 * (math.sin(x * fx + phase) + math.sin(y * fy - phase))
                    pixels[(y * 64 + x) * 3 + c] = int(level)
        Image.frombytes("RGB", (64, 64), bytes(pixels)).save(
            os.path.join(folder, f"tex{i:05}{extension}"))


def all_colours(path):
    side = 4096
    pixels = bytearray(side * side * 3)
    reds = bytes(range(256)) * (side // 256)
    blues = bytes(x >> 8 for x in range(side))
    for y in range(side):
        row = bytearray(side * 3)
        row[0::3] = reds
        row[1::3] = bytes([y & 255]) * side
        lift = (y >> 8) << 4
        row[2::3] = blues.translate(bytes((v + lift) & 255 for v in range(256)))
        pixels[y * side * 3:(y + 1) * side * 3] = row
    Image.frombytes("RGB", (side, side), bytes(pixels)).save(path)


def remap(source, target, palette_file, dither):
    with open(palette_file, "rb") as f:
        colours = f.read()[20:20 + 768]  # FORM PAL CMAP: the CMAP entry's bytes
    palette = Image.new("P", (1, 1))
    palette.putpalette(colours)
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if name.endswith((".bmp", ".png")):
            with Image.open(os.path.join(source, name)) as image:
                image.convert("RGB").quantize(palette=palette, dither=dither).save(
                    os.path.join(target, name))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
    elif sys.argv[1] == "plasma":
        plasma(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "all-colours":
        all_colours(sys.argv[2])
    else:
        remap(sys.argv[2], sys.argv[3], sys.argv[4],
              Image.Dither.FLOYDSTEINBERG if sys.argv[5:] == ["--dither"] else Image.Dither.NONE)

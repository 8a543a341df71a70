"""The colour edits of the remap rows, and Pillow's side of them; run with a
Python that has Pillow.
  pillow_edits.py make MODELS COUNT EDITS UNEDITED
      COUNT 24-bit BMP files of 64x64 pixels in each folder: the two exported
      textures of MODELS (a.bmp, b.bmp) in turn, each shifted its own way;
      in EDITS with noise and a 3x3 blur, as a painted or filtered edit
      comes back (colours off the palette), in UNEDITED as they are.
  pillow_edits.py remap SOURCE TARGET PALETTE [--dither]
      Every BMP file of SOURCE onto the MAT palette file PALETTE with
      Pillow's quantize(palette=), undithered (or with its Floyd-Steinberg),
      into TARGET: the loop a script of Pillow's would run."""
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


def remap(source, target, palette_file, dither):
    with open(palette_file, "rb") as f:
        colours = f.read()[20:20 + 768]  # FORM PAL CMAP: the CMAP entry's bytes
    palette = Image.new("P", (1, 1))
    palette.putpalette(colours)
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if name.endswith(".bmp"):
            with Image.open(os.path.join(source, name)) as image:
                image.convert("RGB").quantize(palette=palette, dither=dither).save(
                    os.path.join(target, name))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
    else:
        remap(sys.argv[2], sys.argv[3], sys.argv[4],
              Image.Dither.FLOYDSTEINBERG if sys.argv[5:] == ["--dither"] else Image.Dither.NONE)

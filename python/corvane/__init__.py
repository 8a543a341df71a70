"""MAT textures in Pillow, and matkit's exact palette mapping, from corvane's
own C++ (the libraries matkit is built from).

    import corvane
    from PIL import Image

    corvane.register()
    im = Image.open("wall.mat")            # mode "P", on the texture's palette
    im.convert("RGB").save("wall.png")
    edited = Image.open("wall-edited.png")
    edited.save("wall.mat", replace="wall.mat")  # back onto its palette

A broken MAT file raises MatError (its ``code`` as matkit names it, its text
as matkit says it); a file that is no MAT file at all is Pillow's
UnidentifiedImageError.
"""

import builtins
import io
import json
import os
import tempfile

from PIL import Image, ImageFile, ImagePalette

from . import _corvane
from ._corvane import MatError, __version__

__all__ = ["MatError", "register", "open", "save", "nearest", "read_palette", "__version__"]

# MatError(code, text): the text is what str() shows.
MatError.code = property(lambda self: self.args[0])
MatError.text = property(lambda self: self.args[1])
MatError.__str__ = lambda self: self.args[1]

_palette_dirs = []


def _folders(palette_dir):
    if palette_dir is None:
        return []
    if isinstance(palette_dir, (str, bytes, os.PathLike)):
        return [os.fsdecode(palette_dir)]
    return [os.fsdecode(folder) for folder in palette_dir]


def _accept(prefix):
    return prefix[:4] == b"FORM" and prefix[8:12] == b"BITM"


def _path_of(file):
    name = getattr(file, "name", None) if not isinstance(file, (str, bytes, os.PathLike)) else file
    return os.fsdecode(name) if isinstance(name, (str, bytes, os.PathLike)) else ""


class MatImageFile(ImageFile.ImageFile):
    """A MAT texture: mode "P" on its palette (its own colours, or the palette
    file its NAME finds from its folder, as matkit finds it)."""

    format = "MAT"
    format_description = "palette-indexed MAT texture"

    def _open(self):
        self.fp.seek(0)
        data = self.fp.read()
        path = _path_of(self.filename) if self.filename else _path_of(self.fp)
        texture = _corvane.open_texture(path, data, getattr(self, "_corvane_dirs", _palette_dirs))
        self._size = (texture["width"], texture["height"])
        if isinstance(getattr(type(self), "mode", None), property):
            self._mode = "P"
        else:
            self.mode = "P"
        self.palette = ImagePalette.raw("RGB", texture["palette"])
        self.info["palette_name"] = texture["palette_name"]
        self.info["palette_file"] = texture["palette_file"]
        self.info["rows"] = texture["rows"]
        self.info["matkit"] = json.loads(texture["info"]) if texture["info"] else None
        self.info["warnings"] = texture["warnings"]
        if texture["transparency"] is not None:
            self.info["transparency"] = texture["transparency"]
        # The texture as it was read, for a save that replaces it in place
        # (Pillow empties the file it saves into before the save begins).
        self.info["mat_source"] = (os.path.abspath(path), data) if path else None
        # The rows as the file holds them: bottom-up unless top-down.
        orientation = -1 if texture["rows"] == "bottom-up" else 1
        self.tile = [("raw", (0, 0) + self._size, texture["pixels_at"], ("P", 0, orientation))]


def _colours(palette):
    """A palette given as colours: (r, g, b) triplets, or their bytes."""
    if isinstance(palette, (bytes, bytearray, memoryview)):
        return bytes(palette)
    flat = []
    for colour in palette:
        if isinstance(colour, int):
            flat.append(colour)
        else:
            flat.extend(colour[:3])
    return bytes(flat)


def _picture(im):
    """What the native save takes of a Pillow image."""
    if im.mode == "P":
        palette = bytes(im.getpalette("RGB") or b"")
        alpha = b""
        transparency = im.info.get("transparency")
        if isinstance(transparency, int):
            alpha = bytes(0 if i == transparency else 255 for i in range(len(palette) // 3))
        elif isinstance(transparency, (bytes, bytearray)):
            alpha = bytes(transparency)
        return {"width": im.width, "height": im.height, "indexed": True, "pixels": im.tobytes(),
                "palette": palette, "palette_alpha": alpha}
    rgba = im if im.mode == "RGBA" else im.convert("RGBA")
    return {"width": im.width, "height": im.height, "indexed": False, "pixels": rgba.tobytes(),
            "palette": b"", "palette_alpha": b""}


def _options(im, target, write, given):
    """The native save's options from Pillow's keyword arguments."""
    known = {"palette", "palette_name", "replace", "dither", "reserve", "transparent_index",
             "rows", "palette_dir"}
    unknown = sorted(set(given) - known)
    if unknown:
        raise TypeError("corvane: no such option of a MAT file's save: " + ", ".join(unknown))
    palette = given.get("palette")
    palette_name = given.get("palette_name")
    replace = given.get("replace")
    # A picture of a texture that named its palette file names it again.
    if palette is None and palette_name is None and replace is None and im.mode == "P":
        palette_name = im.info.get("palette_name")
    rows = given.get("rows", im.info.get("rows"))
    if rows not in (None, "bottom-up", "top-down"):
        raise ValueError('rows: "bottom-up" or "top-down"')
    return {
        "target": target,
        "write": write,
        "palette_name": palette_name,
        "palette_file": os.fsdecode(palette) if isinstance(palette, (str, bytes, os.PathLike))
        else None,
        "colours": None if palette is None or isinstance(palette, (str, bytes, os.PathLike))
        else _colours(palette),
        "replace": os.fsdecode(replace) if replace is not None else None,
        "dither": bool(given.get("dither", False)),
        "reserve": given.get("reserve"),
        "transparent_index": given.get("transparent_index"),
        "top_down": None if rows is None else rows == "top-down",
        "palette_dirs": _folders(given.get("palette_dir")) or _palette_dirs,
    }


def _same_file(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def _encode(im, target, write, given):
    options = _options(im, target, write, given)
    replace = options["replace"]
    source = im.info.get("mat_source")
    if replace and target and _same_file(replace, target) and not write:
        # Pillow has emptied the texture to be replaced: the bytes it was
        # read from stand in for it, from its own folder (for its palette).
        if not source or not _same_file(source[0], target):
            raise MatError("target-foreign",
                           f"{target}: replace= names the file being saved, which Pillow empties "
                           "first: corvane.save(im, path, replace=path) replaces it whole")
        folder = os.path.dirname(os.path.abspath(target))
        with tempfile.NamedTemporaryFile(dir=folder, prefix=".corvane-", suffix=".mat",
                                         delete=False) as copy:
            copy.write(source[1])
        try:
            options["replace"] = copy.name
            return _corvane.save_texture(_picture(im), options)
        finally:
            os.remove(copy.name)
    return _corvane.save_texture(_picture(im), options)


def _save(im, fp, filename):
    target = os.fsdecode(filename) if filename else _path_of(fp)
    fp.write(_encode(im, target, False, im.encoderinfo)["bytes"])


def register(palette_dir=None):
    """Lets Pillow open and save MAT files (Image.open, Image.save, ".mat");
    `palette_dir` (a folder or several) is looked in first for the palette
    files textures name, as matkit's --palette-dir."""
    _palette_dirs[:] = _folders(palette_dir)
    Image.register_open(MatImageFile.format, MatImageFile, _accept)
    Image.register_save(MatImageFile.format, _save)
    Image.register_extension(MatImageFile.format, ".mat")
    Image.register_mime(MatImageFile.format, "image/x-mat")


def open(path, palette_dir=None):  # noqa: A001 (as Image.open)
    """Image.open of a MAT file, its palette files looked for in `palette_dir`
    first."""
    with builtins.open(path, "rb") as file:
        data = file.read()
    im = MatImageFile.__new__(MatImageFile)
    im._corvane_dirs = _folders(palette_dir) or _palette_dirs
    ImageFile.ImageFile.__init__(im, io.BytesIO(data), os.fsdecode(path))
    return im


def save(im, path, **options):
    """Saves `im` as the MAT file `path` as matkit's import writes it, whole
    or not at all (an existing file is replaced only once every byte is
    there): palette=, palette_name=, replace=, dither=, reserve=,
    transparent_index=, rows=, palette_dir= as Image.save takes them. What
    import's line would say of it."""
    return _encode(im, os.fsdecode(path), True, options)["note"]


def nearest(palette, pixels):
    """Each pixel's index on `palette` (colours, or their bytes): an array of
    H x W x 3 uint8 (numpy's) mapped by the exact CIELAB nearest, as matkit
    maps it; an array of H x W uint8."""
    return _corvane.nearest(_colours(palette), pixels)


def read_palette(path):
    """The colours of a palette file of any format matkit reads (GIMP, JASC,
    ACT, MAT palette files, a MAT file's, an indexed image's): a list of
    (r, g, b)."""
    data = _corvane.read_palette(os.fsdecode(path))
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


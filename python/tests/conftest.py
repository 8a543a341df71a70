"""The package's tests run against this tree's matkit and its generator of
test files, named by MATKIT and MATGEN; a pack laid out as games ship them."""
import os
import shutil
import struct
import subprocess

import pytest

MATKIT = os.environ["MATKIT"]
MATGEN = os.environ["MATGEN"]


def matkit(*arguments, cwd, check=True):
    return subprocess.run([MATKIT, *arguments], cwd=cwd, capture_output=True, text=True,
                          check=check)


def top_down(path):
    """The MAT file made to store its rows top-down: a negative height."""
    data = bytearray(open(path, "rb").read())
    at = data.index(b"INFO") + 8 + 4
    height = struct.unpack_from("<i", data, at)[0]
    struct.pack_into("<i", data, at, -abs(height))
    open(path, "wb").write(bytes(data))


# path below TEX -> (width, height, colours, palette name or None, top-down)
PACK = {
    "PAL/BASE.PAL": None,
    "WALLS/BRICK/BRICK01.MAT": (33, 9, 40, "base", False),
    "WALLS/POLE.MAT": (1, 12, 3, "base", False),
    "WALLS/WIDE.MAT": (256, 3, 48, "base", False),
    "WALLS/DOWN.MAT": (6, 4, 16, "base", True),
    "SKY.MAT": (17, 5, 200, None, False),
    "FLOOR.MAT": (4, 4, 256, None, True),
}


@pytest.fixture
def pack(tmp_path):
    """TEX/: a palette file two folders above textures that name it, textures
    of their own colours, 1 to 256 wide, two stored top-down."""
    tex = tmp_path / "TEX"
    for name, shape in PACK.items():
        path = tex / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if shape is None:
            subprocess.run([MATGEN, "pal", str(path), "48"], check=True)
            continue
        width, height, colours, palette, downward = shape
        subprocess.run([MATGEN, "mat", str(path), str(width), str(height), str(colours)] +
                       ([palette] if palette else []), check=True)
        if downward:
            top_down(path)
    return tex


def textures(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix.upper() == ".MAT" and
                  p.parent.name != "PAL")


def copy_pack(pack, to):
    shutil.copytree(pack, to)
    return to

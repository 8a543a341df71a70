#!/usr/bin/env python3
"""GIMP 3's file plug-in for MAT textures, on Linux and Windows alike.

file-mat-load opens a texture as an INDEXED image on its palette (its own,
or the palette file its NAME finds, as matkit finds it); file-mat-export
writes an image back as `matkit import` writes a file, on the palette the
texture came with. Every byte of the format is matkit's work: the texture
is exported to a PNG file that GIMP opens, and the image is exported to a
PNG file that matkit imports (`matkit import --to`). matkit is looked for
beside this file (the Windows zip puts matkit.exe there), then on PATH.

What the image keeps of the texture (parasites, saved in XCF files too),
as the GIMP 2.10 plug-in keeps it:
  mat-palette-name  the NAME, where the palette is a file
  mat-palette       the palette's colours, for an image turned to RGB
  mat-rows          "bottom-up" or "top-down": the MAT file's row order
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Babl", "0.1")
gi.require_version("Gegl", "0.4")
from gi.repository import Babl, Gegl, Gimp, Gio, GLib, GObject  # noqa: E402

LOAD = "file-mat-load"
EXPORT = "file-mat-export"
NAME_PARASITE = "mat-palette-name"
PALETTE_PARASITE = "mat-palette"
ROWS_PARASITE = "mat-rows"
COLOURS = "R'G'B' u8"


class MatError(Exception):
    """A reason for GIMP's message: matkit's, or the plug-in's own."""


def matkit_program():
    here = os.path.dirname(os.path.abspath(__file__))
    for name in ("matkit.exe", "matkit"):
        candidate = os.path.join(here, name)
        if os.path.isfile(candidate):
            return candidate
    found = shutil.which("matkit")
    if not found:
        raise MatError("matkit is not found: put matkit (matkit.exe) beside file-mat.py, "
                       "or on PATH")
    return found


def matkit(arguments):
    """matkit's run: its exit status, standard output and standard error."""
    hidden = {"creationflags": 0x08000000} if os.name == "nt" else {}  # no console window
    return subprocess.run([matkit_program()] + arguments, capture_output=True, text=True,
                          encoding="utf-8", errors="replace", check=False, **hidden)


def outcome(arguments):
    """matkit's run with --json (and -q): its exit status and the object of
    the one file it converted, None where it got none so far (a usage
    error). The plug-in decides by the object's codes and numbers, never by
    the words of a line."""
    done = matkit(arguments[:1] + ["-q", "--json"] + arguments[1:])
    try:
        files = json.loads(done.stdout)
    except ValueError:
        files = []
    return done, files[0] if files else None


def checked(done, result):
    """The file's object; its problem (or matkit's words, where it has no
    object) raised for GIMP's message, its warnings shown."""
    if done.returncode != 0 or result is None or result["status"] == "failed":
        if result is not None and result["problem"]:
            raise MatError(f"{result['source']}: {result['problem']}")
        words = [line[len("matkit: "):] if line.startswith("matkit: ") else line
                 for line in done.stderr.splitlines() if line]
        raise MatError("\n".join(words) or f"matkit exits with {done.returncode}")
    for warning in result["warnings"]:
        Gimp.message(f"{result['source']}: warning: {warning['text']}")
    return result


def attach(image, name, data):
    # The binding takes the bytes as signed chars.
    signed = [byte - 256 if byte > 127 else byte for byte in data]
    image.attach_parasite(Gimp.Parasite.new(name, Gimp.PARASITE_PERSISTENT, signed))


def attach_text(image, name, text):
    attach(image, name, text.encode())


def data_of(image, name):
    parasite = image.get_parasite(name)
    return bytes(byte & 255 for byte in parasite.get_data()) if parasite else None


def text_of(image, name):
    """A parasite's text; bytes that are not UTF-8 (an XCF file of any
    source may hold them) as replacement characters."""
    data = data_of(image, name)
    return data.decode(errors="replace") if data is not None else None


def argument_of(name):
    """A NAME's bytes as an argument matkit gets byte for byte: on Windows,
    where arguments are text, only a name that is UTF-8."""
    if os.name != "nt":
        return os.fsdecode(name)
    try:
        return name.decode()
    except UnicodeDecodeError:
        raise MatError(f"the palette name {name!r} is not UTF-8 text, which Windows cannot "
                       "hand to matkit: export the image over the MAT file it came from") from None


def load(path):
    with tempfile.TemporaryDirectory(prefix="file-mat-") as work:
        # Export first: it tells why a texture cannot be read.
        checked(*outcome(["export", "--format", "png", "-o", work, path]))
        info = json.loads(matkit(["info", "--json", path]).stdout)[0]
        exported = [name for name in os.listdir(work) if name.lower().endswith(".png")]
        image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE,
                               Gio.File.new_for_path(os.path.join(work, exported[0])))
    colours, count = image.get_palette().get_colormap(Babl.format(COLOURS))
    attach(image, PALETTE_PARASITE, bytes(colours)[:3 * count])
    attach_text(image, ROWS_PARASITE, "top-down" if info["height"] < 0 else "bottom-up")
    palette = info["palette"]
    comment = f"Internal palette of {palette['colours']} colours"
    if palette.get("name") is not None:
        # The NAME's own bytes, which the text holds only where they are UTF-8.
        attach(image, NAME_PARASITE, bytes.fromhex(palette["name_hex"]))
        comment = f"Palette \"{palette['name']}\" ({palette['file']})"
    attach_text(image, "gimp-comment", comment)
    return image


def palette_image(colours, work):
    """An indexed PNG file of these colours, for `import --palette`."""
    count = len(colours) // 3
    image = Gimp.Image.new(count, 1, Gimp.ImageBaseType.INDEXED)
    palette = image.get_palette()
    for entry in range(count):
        colour = Gegl.Color.new("black")
        colour.set_bytes(Babl.format(COLOURS), GLib.Bytes.new(colours[3 * entry:3 * entry + 3]))
        palette.add_entry(None, colour)
    layer = Gimp.Layer.new(image, "entries", count, 1, Gimp.ImageType.INDEXED_IMAGE, 100,
                           Gimp.LayerMode.NORMAL)
    image.insert_layer(layer, None, 0)
    path = os.path.join(work, "palette.png")
    Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(path), None)
    image.delete()
    return path


def palette_arguments(image, target, internal, name, colours, work):
    """The palette the image goes onto: the texture written over, where there
    is one; else the one the image came with (its `name`, else its `colours`);
    else (INDEXED) its colormap."""
    if internal:
        return ["--own-palette"]
    if os.path.isfile(target):
        return []
    if name is not None:
        return ["--palette-name", argument_of(name)]
    if colours:
        return ["--palette", palette_image(colours, work)]
    if image.get_base_type() != Gimp.ImageBaseType.INDEXED:
        raise MatError(f"{target}: an image that came with no texture's palette: make it "
                       "indexed (Image > Mode > Indexed), or export it over the MAT file "
                       "whose palette it takes")
    return ["--own-palette"]


def onto_colours_named(arguments, edit, name, colours, work):
    """Exported where no palette file of its NAME is found: onto the colours
    it came with, as that palette file (made by matkit in `work`), still
    naming it."""
    shown = name.decode(errors="replace")
    Gimp.message(f"{arguments[3]}: no palette file \"{shown}\" is found from there: mapped "
                 f"onto the colours the image came with, and the texture names \"{shown}\"")
    folder = os.path.join(work, "palette")
    made = matkit(["palette", "-q", "--format", "pal", "-o", folder, palette_image(colours, work)])
    if made.returncode != 0:
        raise MatError(made.stderr.strip() or f"matkit exits with {made.returncode}")
    os.replace(os.path.join(folder, "palette.pal"),
               os.path.join(folder, argument_of(name) + ".pal"))
    return outcome(arguments + ["--palette-dir", folder, edit])


def covered_by_one_layer(image):
    """Whether the image is one visible layer that covers its canvas."""
    layers = image.get_layers()
    if len(layers) != 1 or not layers[0].get_visible():
        return False
    _, x, y = layers[0].get_offsets()
    return ((x, y) == (0, 0) and layers[0].get_width() == image.get_width()
            and layers[0].get_height() == image.get_height())


def merged_in_rgb(copy):
    """The copy as one layer. Merging an INDEXED image maps its pixels onto
    the colormap again, folding a repeated colour onto its first entry: an
    image of several layers is merged in RGB, every colour kept, and the
    import keeps each repeated colour's index where the texture had it.
    Whether it was."""
    if covered_by_one_layer(copy):
        return False
    if copy.get_base_type() == Gimp.ImageBaseType.INDEXED:
        copy.convert_rgb()
    copy.merge_visible_layers(Gimp.MergeType.CLIP_TO_IMAGE)
    return True


def export(image, target, internal):
    with tempfile.TemporaryDirectory(prefix="file-mat-") as work:
        edit = os.path.join(work, "edit.png")
        # A copy is written, so that the image is not taken to be exported there.
        copy = image.duplicate()
        try:
            merged = merged_in_rgb(copy)
            if not Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, copy, Gio.File.new_for_path(edit),
                                  None):
                raise MatError(f"{target}: GIMP wrote no PNG file of the image")
        finally:
            copy.delete()
        name = data_of(image, NAME_PARASITE)
        colours = data_of(image, PALETTE_PARASITE)
        arguments = ["import", "-f", "--to", target]
        onto = palette_arguments(image, target, internal, name, colours, work)
        if onto == ["--own-palette"] and merged:
            # Its own palette, the colormap, for the merge in RGB to go onto.
            colormap, count = image.get_palette().get_colormap(Babl.format(COLOURS))
            onto = ["--palette", palette_image(bytes(colormap)[:3 * count], work)]
        arguments += onto
        rows = text_of(image, ROWS_PARASITE)
        if rows in ("bottom-up", "top-down"):
            arguments += ["--rows", rows]
        done, result = outcome(arguments + [edit])
        if (result is not None and result["code"] == "palette-not-found"
                and "--palette-name" in arguments and colours):
            done, result = onto_colours_named(arguments, edit, name, colours, work)
        result = checked(done, result)
        # The line's note: how many pixels moved or changed.
        if result["note"]:
            Gimp.message(f"{target} ({result['note']})")


def failure(procedure, error):
    return procedure.new_return_values(
        Gimp.PDBStatusType.EXECUTION_ERROR,
        GLib.Error.new_literal(GLib.quark_from_string("file-mat"), str(error), 0))


def run_load(procedure, run_mode, file, metadata, flags, config, data):
    # The metadata flags are the function's to give back, with its values.
    try:
        image = load(file.get_path())
    except (MatError, GLib.Error, OSError, ValueError, KeyError, IndexError) as error:
        return failure(procedure, error), flags
    return Gimp.ValueArray.new_from_values([
        GObject.Value(Gimp.PDBStatusType, Gimp.PDBStatusType.SUCCESS),
        GObject.Value(Gimp.Image, image)]), flags


def ask_for_own_palette(procedure, config):
    gi.require_version("GimpUi", "3.0")
    from gi.repository import GimpUi
    GimpUi.init("file-mat")
    dialog = GimpUi.ProcedureDialog.new(procedure, config, "Export MAT texture")
    dialog.fill(None)
    answer = dialog.run()
    dialog.destroy()
    return answer


def comes_with_palette(image, target):
    return (os.path.isfile(target) or image.get_parasite(NAME_PARASITE) is not None
            or image.get_parasite(PALETTE_PARASITE) is not None)


def run_export(procedure, run_mode, image, file, options, metadata, config, data):
    # As the GIMP 2.10 plug-in: an interactive export of an INDEXED image that
    # has a palette to go onto asks, the box clear each time; Overwrite (the
    # last values) asks nothing and keeps the palette; a script says.
    internal = False
    if run_mode == Gimp.RunMode.NONINTERACTIVE:
        internal = config.get_property("internal-palette")
    elif (run_mode == Gimp.RunMode.INTERACTIVE
          and image.get_base_type() == Gimp.ImageBaseType.INDEXED
          and comes_with_palette(image, file.get_path())):
        config.set_property("internal-palette", False)
        if not ask_for_own_palette(procedure, config):
            return procedure.new_return_values(Gimp.PDBStatusType.CANCEL, None)
        internal = config.get_property("internal-palette")
    result, exported = options.get_image(image)
    try:
        export(exported, file.get_path(), internal)
    except (MatError, GLib.Error, OSError) as error:
        return failure(procedure, error)
    finally:
        if result == Gimp.ExportReturn.EXPORT:
            exported.delete()
    return procedure.new_return_values(Gimp.PDBStatusType.SUCCESS, None)


class FileMat(Gimp.PlugIn):
    def do_set_i18n(self, name):
        return False  # no translations of its own

    def do_query_procedures(self):
        return [LOAD, EXPORT]

    def do_create_procedure(self, name):
        if name == LOAD:
            procedure = Gimp.LoadProcedure.new(self, name, Gimp.PDBProcType.PLUGIN, run_load,
                                               None)
            procedure.set_documentation(
                "Opens a MAT texture",
                "Opens a MAT texture as an INDEXED image on its palette: its own, or the "
                "palette file its NAME finds beside it, in its pal folder, in the pal folders "
                "above it, or in the working folder and its pal.", name)
            procedure.set_magics("8,string,BITM")
        else:
            procedure = Gimp.ExportProcedure.new(self, name, Gimp.PDBProcType.PLUGIN, False,
                                                 run_export, None)
            procedure.set_documentation(
                "Exports a MAT texture",
                "Writes the image as a MAT texture as matkit import writes one, on the palette "
                "it came with: the colours a palette holds keep their index, any other goes to "
                "the nearest entry (CIELAB).", name)
            procedure.set_image_types("INDEXED*, RGB*, GRAY*")
            procedure.set_capabilities(
                Gimp.ExportCapabilities.CAN_HANDLE_INDEXED | Gimp.ExportCapabilities.CAN_HANDLE_RGB
                | Gimp.ExportCapabilities.CAN_HANDLE_GRAY | Gimp.ExportCapabilities.CAN_HANDLE_ALPHA
                # Its layers merged here, in RGB (merged_in_rgb), not by GIMP.
                | Gimp.ExportCapabilities.CAN_HANDLE_LAYERS,
                None, None)
            procedure.add_boolean_argument(
                "internal-palette", "Write the colormap as the texture's own palette",
                "The image's colormap becomes the texture's own palette, in place of the "
                "palette it came with", False, GObject.ParamFlags.READWRITE)
        procedure.set_menu_label("MAT texture")
        procedure.set_attribution("Corvane", "Corvane", "2026")
        procedure.set_mime_types("image/x-mat")
        procedure.set_extensions("mat")
        return procedure


Gimp.main(FileMat.__gtype__, sys.argv)

// What the Python package asks of matkit's jobs, in C++ terms: a MAT file
// opened as a picture for Pillow, a picture saved as matkit's import saves
// one, pixels mapped onto a palette, a palette file read. No format logic
// of its own: each is a job that matkit runs the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/problem.h"

namespace python_module {

struct OpenedTexture {
  std::int32_t Width = 0;
  std::int32_t Rows = 0;
  bool TopDown = false;                      // how the MAT file stores its rows
  std::int64_t PixelsAt = 0;                 // where its rows stand in its bytes
  std::vector<unsigned char> Palette;        // red, green, blue an entry
  std::optional<std::string> PaletteName;    // its NAME, where the palette is a file
  std::string PaletteFile;                   // the file that NAME found
  std::optional<unsigned char> Transparent;  // the palette file's key colour
  std::string Info;  // matkit info --json's object of it, where it has a path
  std::vector<std::string> Warnings;
};

// The MAT file of `bytes`, its palette looked for from `path` (its folder;
// "" for the working one) as matkit looks for it, --palette-dir's folders
// first.
formats::Result<OpenedTexture> OpenTexture(const std::string& path,
                                           std::span<const unsigned char> bytes,
                                           const std::vector<std::string>& paletteDirs);

struct SavedPicture {
  std::int32_t Width = 0;
  std::int32_t Rows = 0;
  bool Indexed = false;
  std::span<const unsigned char> Pixels;    // top row first: an index, or red, green, blue, alpha
  std::vector<unsigned char> Palette;       // of an indexed picture
  std::vector<unsigned char> PaletteAlpha;  // of an indexed picture, where it has one
};

struct SaveOptions {
  std::string Target;  // where the file goes (palette files are looked for from there)
  bool Write = false;  // written whole there; else only encoded (Encoded)
  std::optional<std::string> PaletteName;
  std::optional<std::string> PaletteFile;             // palette=path
  std::optional<std::vector<unsigned char>> Colours;  // palette=[colours]
  std::optional<std::string> Replace;                 // the texture replaced
  bool Dither = false;
  std::optional<std::string> Reserve;  // "0-15,240-255"
  std::optional<unsigned char> TransparentIndex;
  std::optional<bool> TopDown;  // the row order of a new texture
  std::vector<std::string> PaletteDirs;
};

struct SaveResult {
  std::vector<unsigned char> Encoded;  // where not written
  std::string Note;                    // what import's line would say
  std::vector<std::string> Warnings;
};

formats::Result<SaveResult> SaveTexture(const SavedPicture& picture, const SaveOptions& options);

// Each pixel's index (red, green, blue a pixel) on the palette, by the
// mapping import uses: the exact CIELAB nearest.
std::vector<unsigned char> NearestIndices(std::span<const unsigned char> palette,
                                          std::span<const unsigned char> rgb, std::int32_t width,
                                          std::int32_t rows);

// The colours of a palette file of any format matkit reads (a MAT file's,
// an indexed image's too).
formats::Result<std::vector<unsigned char>> ReadPalette(const std::string& path);

// The problem's code as matkit names it ("palette-not-found").
std::string ProblemCodeName(const formats::Problem& problem);

}  // namespace python_module

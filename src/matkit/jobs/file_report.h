// One MAT file as matkit tells it: its description, its palette and every
// problem that stands in the way of a conversion; or a palette file's
// palette. `info` prints it, the gallery shows it on the file's tile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/mat/mat_description.h"
#include "formats/palettes/palette_formats.h"
#include "formats/problem.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

struct FileReport {
  std::string Path;
  std::optional<formats::MatDescription> Mat;  // none: the file cannot be read
  std::optional<MatPalette> Palette;           // none: no palette entry
  std::vector<formats::Problem> Problems;
  // A file that is no MAT file but a palette (palette_formats.h): its palette.
  std::optional<formats::DecodedPalette> PaletteFile;
};

// Reads and describes the file; never raises for a fault of the files.
FileReport DescribeFile(const std::string& path, const PalettePlaces& places);

// "a GIMP palette, 48 entries": a palette file as info tells it.
std::string PaletteFileText(const formats::DecodedPalette& palette);

// "internal, N colours", "\"NAME\" in FILE, N colours", or why there is no
// palette file. For a report that has a palette.
std::string PaletteText(const FileReport& report);

}  // namespace matkit

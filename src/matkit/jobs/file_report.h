// One MAT file as matkit tells it: its description, its palette and every
// problem that stands in the way of a conversion; or a palette file's
// palette. `info` prints it, the gallery shows it on the file's tile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/mat/mat_description.h"
#include "formats/problem.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

// A BMP or PNG file, as import would take it.
struct ImageSummary {
  std::string Kind;  // "a 24-bit BMP file", "an indexed PNG file (4 bits)"
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // rows
  bool Indexed = false;     // it has a palette of its own
};

struct FileReport {
  std::string Path;
  std::optional<formats::MatDescription> Mat;  // none: no MAT file, or it cannot be read
  // The MAT file's palette (none: it has no palette entry), or, for a file
  // that is no MAT file but a palette (palette_formats.h), its palette.
  std::optional<PaletteSource> Palette;
  std::vector<formats::Problem> Problems;
  // The entries its pixels use, where the MAT file is readable.
  std::optional<formats::EntrySet> Used{};
  std::optional<ImageSummary> Image{};  // a BMP or PNG file that can be read

  bool IsPaletteFile() const { return !Mat && Palette; }
};

// Reads and describes the file; never raises for a fault of the files.
FileReport DescribeFile(const std::string& path, const PalettePlaces& places);

}  // namespace matkit

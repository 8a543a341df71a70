// One MAT file as matkit tells it: its description, its palette and every
// problem that stands in the way of a conversion. `info` prints it, the
// gallery shows it on the file's tile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/mat_description.h"
#include "formats/problem.h"
#include "matkit/palette_lookup.h"

namespace matkit {

struct FileReport {
  std::string Path;
  std::optional<formats::MatDescription> Mat;  // none: the file cannot be read
  std::optional<MatPalette> Palette;           // none: no palette entry
  std::vector<formats::Problem> Problems;
};

// Reads and describes the file; never raises for a fault of the files.
FileReport DescribeFile(const std::string& path);

// "internal, N colours", "\"NAME\" in FILE, N colours", or why there is no
// palette file. For a report that has a palette.
std::string PaletteText(const FileReport& report);

}  // namespace matkit

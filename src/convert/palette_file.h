// Palettes for matkit: the triplets of a palette entry, and the palette
// files that a "NAME" entry leads to, looked for beside the MAT file first
// and then in the classic places.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/mat_description.h"
#include "iffreader/iffreader.h"
#include "support/checked_file.h"

namespace corvane {

struct PaletteTriplets {
  std::vector<unsigned char> Bytes;  // red, green, blue for each entry
  bool CutShort = false;             // the file ended before Size div 3 triplets
};

// The Size div 3 triplets of the entry's data in the open file.
PaletteTriplets ReadTriplets(CheckedFile& file, const ChunkInfo& entry);

// A name that may be looked up as NAME.pal: not empty, without a separator,
// ':' or a wildcard, and no device name.
bool IsBareFileName(const std::string& name);

struct PaletteFileSearch {
  std::string Path;                   // the file found; empty when none
  std::vector<std::string> LookedIn;  // the folders looked in, as messages show them
  std::string Problem;                // why there is none
};

// NAME.pal beside the MAT file (its folder, then its pal subfolder), then in
// the working folder and its pal: a name spelled exactly as on disk first,
// then in any letter case. The whole name counts; one that is not a bare file
// name is never looked up.
PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name);

// The triplets of a palette file's first CMAP entry, or why there are none.
struct PaletteFileContent {
  PaletteTriplets Triplets;
  std::string Problem;
};
PaletteFileContent ReadPaletteFile(const std::string& path);

// The palette of a described MAT file (one that has a palette entry).
struct MatPalette {
  PaletteTriplets Triplets;
  std::optional<std::string> Name;  // the palette file's name, when it is one
  PaletteFileSearch Search;         // where that file was looked for
  std::string Problem;              // why there is no palette; empty when there is
};

// Reads it from `source` (the open MAT file) or from its palette file.
MatPalette ReadMatPalette(CheckedFile& source, const MatDescription& mat);

}  // namespace corvane

// The palette files that a MAT file's "NAME" entry leads to, as matkit
// looks for them: in the folders --palette-dir names first; then beside the
// MAT file (its folder, then its pal subfolder); then the pal subfolder of
// each folder above it, up to the PATH argument it was found under (a pack's
// shared palettes: walls/brick/x.mat finds walls/pal/granite.pal); then in
// the classic places, the working folder and its pal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/mat/mat_description.h"
#include "formats/mat/palette_file.h"
#include "formats/problem.h"
#include "support/checked_file.h"

namespace matkit {

// A name that may be looked up as NAME.pal: not empty, without a separator,
// ':' or a wildcard, and no device name.
bool IsBareFileName(const std::string& name);

// Where palette files are looked for beyond the MAT file's own folders.
struct PalettePlaces {
  std::vector<std::string> Folders;  // --palette-dir: searched before all others
  std::string Root;                  // the folder whose MAT files' parents are searched up to
};

struct PaletteFileSearch {
  std::vector<std::string> LookedIn;  // the folders looked in, as messages show them
  formats::Result<std::string> Found{std::string()};  // the file found, or why there is none
};

// NAME.pal in the places above: a name spelled exactly as on disk first,
// then in any letter case. The whole name counts; one that is not a bare
// file name is never looked up.
PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name,
                                  const PalettePlaces& places);

// The triplets of the named palette file; where there are none, or it is cut
// short, `fault` tells why.
formats::PaletteTriplets ReadPaletteFileAt(const std::string& path,
                                           std::optional<formats::Problem>& fault);

// The palette of a described MAT file (one that has a palette entry).
struct MatPalette {
  formats::PaletteTriplets Triplets;      // as far as they could be read
  std::optional<std::string> Name;        // the palette file's name, when it is one
  PaletteFileSearch Search;               // where that file was looked for
  std::optional<formats::Problem> Fault;  // why there is no (whole) palette
};

// Reads it from `source` (the open MAT file) or from its palette file.
MatPalette ReadMatPalette(support::CheckedFile& source, const formats::MatDescription& mat,
                          const PalettePlaces& places);

}  // namespace matkit

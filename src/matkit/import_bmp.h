// matkit's import: one palette BMP file (bmp_reader.h) into a MAT file in
// the canonical layout (mat_writer.h), written whole or not at all
// (whole_target.h). Export and import are exact inverses.
#pragma once

#include <optional>
#include <string>

#include "matkit/conversion_result.h"

namespace matkit {

struct ImportRequest : ConversionRequest {
  std::string PaletteName;  // not empty: a "NAME" entry for NAME.pal instead of the colours
};

// Never raises for a fault of the files: every one is a result. With a
// palette name, the palette file must be found where export looks for it
// and hold the BMP file's colours.
ConversionResult ImportBmp(const ImportRequest& request);

// Why `name` cannot stand in a "NAME" entry, if it cannot.
std::optional<std::string> PaletteNameProblem(const std::string& name);

// The longest base name the classic converter finds a palette file for: it
// keeps 16 characters of "NAME.pal".
inline constexpr std::size_t ClassicPaletteNameLength = 12;

}  // namespace matkit

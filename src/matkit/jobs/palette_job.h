// matkit's palette: the palette of a MAT file (its own colours, or the
// palette file its NAME finds) or of a palette file of any format
// (palette_formats.h), written in another format, whole or not at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/palettes/palette_formats.h"
#include "matkit/jobs/conversion_result.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

struct SourcePalette {
  std::vector<unsigned char> Triplets;  // 1 to 256 entries
  std::string Name;  // the palette's: a MAT file's NAME, else the file's base name
  std::string File;  // the file the colours are read from
  std::string Kind;  // "a GIMP palette", "the internal palette of a MAT file"
  std::vector<Problem> Warnings;
};

// Never raises for a fault of the files.
formats::Result<SourcePalette> PaletteOfFile(const std::string& path, const PalettePlaces& places);

// Writes `palette` to `request.Target` in `format`.
ConversionResult WritePalette(const ConversionRequest& request, const SourcePalette& palette,
                              formats::PaletteFormat format);

}  // namespace matkit

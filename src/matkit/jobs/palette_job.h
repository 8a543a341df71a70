// matkit's palette: a file's palette (palette_source.h) written in another
// format (palette_formats.h), whole or not at all.
#pragma once

#include <string>

#include "formats/palettes/palette_formats.h"
#include "matkit/jobs/conversion_result.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

// The name the palette is written under: a MAT file's NAME (without its
// control characters), else the base name of the file it came from without
// its extension ("metal.gpl": "metal").
std::string PaletteTitle(const PaletteSource& palette);

// Writes `palette` to `request.Target` in `format`.
ConversionResult WritePalette(const ConversionRequest& request, const PaletteSource& palette,
                              formats::PaletteFormat format);

}  // namespace matkit

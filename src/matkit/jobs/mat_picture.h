// A MAT file read whole as a picture, for an editor that opens it (the GIMP
// plug-in): its indices, its palette (its own, or the palette file its NAME
// finds), every index a pixel uses with an entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/pixels/picture.h"
#include "formats/problem.h"
#include "matkit/jobs/palette_source.h"
#include "support/byte_source.h"

namespace matkit {

struct MatPicture {
  formats::Picture Picture;                  // indexed, rows as the MAT file holds them
  std::optional<std::string> PaletteName;    // the NAME, where the palette is a file
  std::string PaletteFile;                   // the palette file found, for a NAME
  std::size_t HeldEntries = 0;               // of its palette, before black ones are added
  std::optional<unsigned char> Transparent;  // the palette file's key colour (its sidecar's)
  std::int64_t PixelsAt = 0;                 // where the rows stand in the file
};

// Never raises for a fault of the files. A palette of more than 256 entries
// keeps the first 256, and indices beyond the palette get black entries,
// with a warning each (on Picture.Warnings).
formats::Result<MatPicture> ReadMatPicture(const std::string& path, const PalettePlaces& places);
// The same of the MAT file's bytes, read already (`path` names it, and its
// palette file is looked for from there).
formats::Result<MatPicture> ReadMatPicture(const std::string& path, support::ByteSource& bytes,
                                           const PalettePlaces& places);

}  // namespace matkit

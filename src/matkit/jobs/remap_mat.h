// matkit's remap: one MAT file moved onto another palette, as import maps
// an image (import_image.h): a colour the new palette holds finds its
// index, any other goes to the nearest entry (dithered, reserved entries
// passed over, or refused with Exact). The texture then names the new
// palette file (Named) or carries its colours (OwnPalette, FromFile); its
// size and row order stay.
#pragma once

#include <optional>

#include "formats/colour/palette_mapping.h"
#include "matkit/jobs/conversion_result.h"
#include "matkit/jobs/import_image.h"

namespace matkit {

struct RemapRequest : ConversionRequest {
  PaletteChoice Palette;  // Named or FromFile
  formats::MappingOptions Mapping{};
  std::optional<formats::EntrySet> Reserve{};  // else the palette file's sidecar's
  bool Exact = false;                          // refuse a texture of colours it lacks
  // Nothing may move: a texture of the palette's own colours comes to name
  // it (Named), else it is refused with the count.
  bool Share = false;
  bool OwnPalette = false;  // Named: carry the colours, not the NAME
};

// Never raises for a fault of the files: every one is a result.
ConversionResult RemapMat(const RemapRequest& request);

}  // namespace matkit

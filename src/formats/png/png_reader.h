// PNG files as matkit's import reads them, through libspng: every colour
// type and bit depth (1 to 16), interlaced or not, with or without tRNS.
// An indexed file gives its palette and indices (tRNS as each entry's
// opacity); any other gives red, green, blue and alpha at 8 bits (16-bit
// samples rounded). Rows are top-down, so the picture's height is negative,
// unless the file's "MAT rows" text says "bottom-up" (png_writer.h).
#pragma once

#include <cstddef>

#include "formats/pixels/picture.h"
#include "support/byte_source.h"

namespace formats {

Result<Picture> ReadPng(support::ByteSource& file, std::size_t maxPixels);

}  // namespace formats

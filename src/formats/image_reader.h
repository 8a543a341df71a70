// The image files import reads, told apart by their first bytes: BMP
// (bmp_reader.h) and PNG (png_reader.h).
#pragma once

#include <cstddef>

#include "formats/pixels/picture.h"
#include "support/byte_source.h"

namespace formats {

// The picture, or why there is none: also "a JPEG image, not a BMP or PNG
// file" for a file of another kind. PixelReading is the BMP reader's.
Result<Picture> ReadImage(support::ByteSource& file, std::size_t maxPixels,
                          PixelReading reading = PixelReading::Read);

}  // namespace formats

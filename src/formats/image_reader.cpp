/*
 * Picks the reader by the kind KindOf finds and returns that reader's result, or a NotImage
 * problem where neither reader applies.
 */
#include "formats/image_reader.h"

#include "formats/bmp/bmp_reader.h"
#include "formats/file_kind.h"
#include "formats/png/png_reader.h"

namespace formats {

Result<Picture> ReadImage(support::ByteSource& file, std::size_t maxPixels, PixelReading reading) {
  switch (KindOf(file)) {
    case FileKind::Bmp:
      return ReadBmp(file, maxPixels, reading);
    case FileKind::Png:
      return ReadPng(file, maxPixels);
    case FileKind::Unknown:
      // KindText is empty for Unknown, so this text names no kind.
      return Problem{ProblemCode::NotImage, "not a BMP or PNG file"};
    default:
      return Problem{ProblemCode::NotImage, KindText(KindOf(file)) + ", not a BMP or PNG file"};
  }
}

}  // namespace formats

// Palette BMP files as matkit's import reads them (little-endian):
//
//   pos  width  field                  read as
//   ---  -----  ---------------------  -------------------------------------
//    0   2      type                   "BM"
//    2   4      file size              0, or at most the file's length
//    6   4      reserved               not read
//   10   4      offset of the pixels   after the palette, inside the file
//   14   4      info header size       12 (OS/2), 40, 52, 56, 108 or 124
//  With the 12-byte header:
//   18   2      width                  unsigned
//   20   2      height                 unsigned: rows bottom-up
//   22   2      planes                 1
//   24   2      bits per pixel         1, 4 or 8
//   26   3 x n  palette                blue, green, red; n = 2^bits
//  With the others (the rest of a longer header is not read):
//   18   4      width                  at least 1
//   22   4      height                 positive: bottom-up; negative: top-down
//   26   2      planes                 1
//   28   2      bits per pixel         1, 4 or 8
//   30   4      compression            0 none, 1 RLE8 (8 bits), 2 RLE4 (4 bits)
//   34   4      image size             RLE: the length of the coded data
//                                      (0: up to the end of the file)
//   46   4      colours used           palette entries; 0: 2^bits
//   14+size     4 x n  palette         blue, green, red, unused
//
// The palette is cut to the entries that lie before the pixels. Rows are
// padded to a multiple of four bytes, except in the classic converter's
// files: 8 bits, a width that is not a multiple of four and a file exactly
// as long as the offset plus width x rows hold unpadded rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

struct BmpImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;             // as the header gives it
  std::vector<unsigned char> Palette;  // red, green, blue for each entry
  std::vector<unsigned char> Indices;  // one per pixel, rows in file order
  unsigned char Highest = 0;           // the highest index a pixel has
  // Where the file holds its rows exactly as Indices would: 8 bits a pixel,
  // no compression, nothing between the rows. With PixelReading::LeavePlainRows
  // Indices is then left empty (where that position is below 2^31), for the
  // caller to copy the rows from there.
  std::optional<std::int64_t> PlainRowsAt;
};

enum class PixelReading { Read, LeavePlainRows };

// The image of a BMP file, or the fault that stops it, also an image of more
// than `maxPixels` pixels. Only the bytes the headers say the image occupies
// are read.
Result<BmpImage> ReadBmp(support::ByteSource& file, std::size_t maxPixels,
                         PixelReading reading = PixelReading::Read);

}  // namespace formats

// BMP files as matkit's import reads them (little-endian):
//
//   pos  width  field                  read as
//   ---  -----  ---------------------  -------------------------------------
//    0   2      type                   "BM"
//    2   4      file size              0, or at most the file's length
//    6   4      reserved               not read
//   10   4      offset of the pixels   after the palette, inside the file
//   14   4      info header size       12 (OS/2 1.x), 16 or 64 (OS/2 2.x),
//                                      40, 52, 56, 108 or 124 (Windows)
//  With the 12-byte header:
//   18   2      width                  unsigned
//   20   2      height                 unsigned: rows bottom-up
//   22   2      planes                 1
//   24   2      bits per pixel         1, 2, 4, 8 or 24
//   26   3 x n  palette                blue, green, red; n = 2^bits
//  With the others (fields beyond a short header count as 0):
//   18   4      width                  at least 1
//   22   4      height                 positive: bottom-up; negative: top-down
//   26   2      planes                 1
//   28   2      bits per pixel         1, 2, 4, 8 (a palette); 16, 24, 32
//   30   4      compression            0 none, 1 RLE8 (8 bits), 2 RLE4 (4 bits),
//                                      3 bit fields, 6 bit fields with alpha
//                                      (16 and 32 bits; not OS/2)
//   34   4      image size             RLE: the length of the coded data
//                                      (0: up to the end of the file)
//   46   4      colours used           palette entries; 0: 2^bits
//   54   4 x 3  red, green, blue masks bit fields: in the header from 52
//                                      bytes on, else after it
//   66   4      alpha mask             in headers from 56 bytes on, or after
//                                      a 40-byte one with compression 6
//   14+size     4 x n  palette         blue, green, red, unused (a palette
//                                      of more than 2^bits entries: the first)
//
// Without bit fields, 16 bits are 5-5-5 (x, red, green, blue), 24 bits blue,
// green, red and 32 bits blue, green, red, alpha (alpha counts where some
// pixel's is not 0). The palette is cut to the entries that lie before the
// pixels. Rows are padded to a multiple of four bytes, except in the classic
// converter's files: 8 bits, a width that is not a multiple of four and a
// file exactly as long as the offset plus width x rows hold unpadded rows.
#pragma once

#include <cstdint>
#include <span>

#include "formats/pixels/picture.h"
#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

// The image of a BMP file, or the fault that stops it, also an image of more
// than `maxPixels` pixels. Only the bytes the headers say the image occupies
// are read.
Result<Picture> ReadBmp(support::ByteSource& file, std::size_t maxPixels,
                        PixelReading reading = PixelReading::Read);

}  // namespace formats

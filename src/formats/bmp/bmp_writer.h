// The standard indexed BMP that matkit writes, which every reader opens
// alike (little-endian): 8 bits a pixel, or 1 bit for a palette of at most
// two entries, which some readers take for a 1-bit image even at 8 bits:
//
//   pos  width  field                   value written
//   ---  -----  ----------------------  ------------------------------------
//    0   2      type                    "BM"
//    2   4      file size               the file's size
//    6   4      reserved                0
//   10   4      offset of the pixels    54 + 4 x palette entries
//   14   4      info header size        40
//   18   4      width                   as INFO gives it
//   22   4      height                  as INFO gives it (negative: top row first)
//   26   2      planes                  1
//   28   2      bits per pixel          8, or 1 for at most 2 entries
//   30   4      compression             0
//   34   4      image size              padded row length x rows
//   38   4      horizontal resolution   2835 per metre (72 dpi)
//   42   4      vertical resolution     2835 per metre
//   46   4      colours used            the palette entries written
//   50   4      important colours       0
//   54   4 x n  palette                 blue, green, red, 0 per entry
//   ...         pixels                  rows of width indices (1 bit: eight
//                                       a byte, the leftmost highest), each
//                                       padded with zero bits to a multiple
//                                       of four bytes
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace formats {

inline constexpr std::size_t MaxBmpPaletteEntries = 256;

// The bits a pixel for a palette of `entries` entries: 1 or 8.
unsigned StandardBmpBits(std::size_t entries);

// The file in parts, for a writer that moves the pixels itself: the headers
// and the colour table, the bytes up to the first pixel; then each row of
// width indices packed at StandardBmpBits (packed_rows.h) in
// StandardBmpRowSize(width, bits) bytes, zero bytes after them.
std::vector<unsigned char> EncodeStandardBmpHead(std::int32_t width, std::int32_t height,
                                                 std::span<const unsigned char> triplets);
std::size_t StandardBmpRowSize(std::int32_t width, unsigned bits);

// The whole file for an image of `width` x |`height`| indices, rows one after
// another, over `triplets` (red, green, blue; at most 256 entries). With
// `flip` the rows are written in the reverse order.
std::vector<unsigned char> EncodeStandardBmp(std::int32_t width, std::int32_t height,
                                             std::span<const unsigned char> triplets,
                                             std::span<const unsigned char> pixels, bool flip);

}  // namespace formats

// The two headers at the start of the BMP file written, little-endian:
//
//   pos  width  field                   value written
//   ---  -----  ----------------------  ------------------------------------
//    0   2      type                    "BM"
//    2   4      file size               0
//    6   2      reserved                0
//    8   2      reserved                0
//   10   4      offset of the pixels    54 + 4 x palette entries
//   14   4      info header size        40
//   18   4      width                   the MAT file's INFO bytes 0..3 as they are
//   22   4      height                  the MAT file's INFO bytes 4..7 as they are
//   26   2      planes                  1
//   28   2      bits per pixel          8
//   30   4      compression             0
//   34   4      image size              0
//   38   4      horizontal resolution   255
//   42   4      vertical resolution     255
//   46   4      colours used            0
//   50   4      important colours       0
//   54   4 x n  palette                 blue, green, red, 0 per entry
//   ...         pixels                  the PXLS bytes: rows neither padded
//                                       to four bytes nor reordered
#pragma once

#include <array>
#include <cstdint>

#include "corvane/layers.h"

namespace corvane {

inline constexpr std::int32_t BmpFileHeaderSize = 14;
inline constexpr std::int32_t BmpInfoHeaderSize = 40;
inline constexpr std::int32_t BmpHeadersSize = BmpFileHeaderSize + BmpInfoHeaderSize;

using BmpHeaders = std::array<unsigned char, BmpHeadersSize>;

// The headers for pixel data at PixelOffset; width and height are the four
// bytes each exactly as the MAT file holds them.
BmpHeaders MakeBmpHeaders(std::int32_t pixelOffset, const std::array<unsigned char, 4>& width,
                          const std::array<unsigned char, 4>& height);

}  // namespace corvane

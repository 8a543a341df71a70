// The canonical layout of a MAT file, as matkit's import writes it and its
// export reads it (lengths big-endian, odd data padded with a zero byte):
//
//   "FORM" length "BITM"
//     "INFO" 8      width, height: 4 bytes each, little-endian, signed
//     "FORM" length "PAL "
//       "CMAP" 3 x n  red, green, blue for each palette entry
//     or
//       "NAME" k + 1  the palette file's base name and a NUL byte
//     "PXLS" w x h  one palette index per pixel, rows one after another
//
// A FORM's length counts its type and everything in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

// The pixels a MAT file can hold: its lengths and positions are signed
// 32-bit numbers, and the rest of the file takes at most this much room.
inline constexpr std::size_t MaxMatPixels = INT32_MAX - 1024;

struct MatContent {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::span<const unsigned char> Palette;  // triplets; used when PaletteName is empty
  std::string PaletteName;                 // the palette file's base name
  std::span<const unsigned char> Pixels;   // width x |height| indices
};

// The whole file; with `flip` the rows are written in the reverse order.
std::vector<unsigned char> EncodeMat(const MatContent& content, bool flip);

// The file in parts, for a writer that moves the pixels itself: the bytes up
// to the first pixel (content.Pixels is not read), then MatPixelBytes(content)
// pixel bytes, then a zero byte where their count is odd.
std::vector<unsigned char> EncodeMatHead(const MatContent& content);
std::size_t MatPixelBytes(const MatContent& content);

}  // namespace formats

// Builds BMP files field by field, for the files import must read and the
// broken ones it must refuse.
#pragma once

#include <cstdint>
#include <optional>

#include "matgen/mat_builder.h"

namespace testing_support {

struct BmpFixture {
  std::uint32_t HeaderSize = 40;  // 12: the OS/2 header, 3-byte palette entries
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint32_t Planes = 1;
  std::uint32_t Bits = 8;
  std::uint32_t Compression = 0;
  std::uint32_t ColoursUsed = 0;
  matgen::Bytes Palette;  // red, green, blue triplets, written as the header wants
  matgen::Bytes Data;     // the pixel data as the file holds it
  // Left out: the real file size, the length of Data, the offset after the palette.
  std::optional<std::uint32_t> FileSize = {};
  std::optional<std::uint32_t> ImageSize = {};
  std::optional<std::uint32_t> PixelOffset = {};
};

matgen::Bytes MakeBmp(const BmpFixture& fixture);

// Rows of `width` indices, `bits` to an index (high bits first), each row
// padded with zero bytes to a multiple of four.
matgen::Bytes PackRows(const matgen::Bytes& indices, std::size_t width, std::uint32_t bits);

}  // namespace testing_support

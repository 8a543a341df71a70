// Builds BMP files field by field, for the files import must read and the
// broken ones it must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "matgen/mat_builder.h"

namespace testing_support {

struct BmpFixture {
  std::uint32_t HeaderSize = 40;  // 12: the OS/2 header, 3-byte palette entries;
                                  // a short one holds the fields that fit

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint32_t Planes = 1;
  std::uint32_t Bits = 8;
  std::uint32_t Compression = 0;
  std::uint32_t ColoursUsed = 0;
  matgen::Bytes Palette = {};  // red, green, blue triplets, written as the header wants
  // Bit-field masks (red, green, blue, alpha, as many as given): in a
  // header of 52 bytes or more, else after it.
  std::vector<std::uint32_t> Masks = {};
  matgen::Bytes Data = {};  // the pixel data as the file holds it
  // Left out: the real file size, the length of Data, the offset after the palette.
  std::optional<std::uint32_t> FileSize = {};
  std::optional<std::uint32_t> ImageSize = {};
  std::optional<std::uint32_t> PixelOffset = {};
};

matgen::Bytes MakeBmp(const BmpFixture& fixture);

// Rows of `width` indices, `bits` to an index (high bits first), each row
// padded with zero bytes to a multiple of four.
matgen::Bytes PackRows(const matgen::Bytes& indices, std::size_t width, std::uint32_t bits);

// Rows of `width` pixels given as red, green, blue, alpha, as a BMP file
// without bit fields holds them: 24 bits blue, green, red; 32 bits blue,
// green, red, alpha; 16 bits 5-5-5 (the top bits of each); padded to four.
matgen::Bytes PackColours(const matgen::Bytes& rgba, std::size_t width, std::uint32_t bits);

}  // namespace testing_support

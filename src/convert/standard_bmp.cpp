/*
 * Builds a complete 8-bit BMP in one buffer: headers, palette, then rows padded to four bytes.
 * Sizes and offsets are worked out first, and the zero-filled buffer supplies row padding, the
 * fourth palette byte and the header fields left unset.
 */
#include "convert/standard_bmp.h"

#include <algorithm>
#include <cstdlib>

#include "convert/byte_order.h"

namespace corvane {

namespace {

constexpr std::uint32_t PixelsPerMetre = 2835;

}  // namespace

std::vector<unsigned char> EncodeStandardBmp(std::int32_t width, std::int32_t height,
                                             std::span<const unsigned char> triplets,
                                             std::span<const unsigned char> pixels, bool flip) {
  const auto columns = static_cast<std::size_t>(width);
  // Height may be negative and is written to the header with its sign; widening before abs keeps
  // the lowest 32-bit value from overflowing.
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
  // A width of 5 gives rows of 8 bytes.
  const std::size_t rowSize = (columns + 3) / 4 * 4;
  const std::size_t entries = triplets.size() / 3;
  // With 256 entries the pixels start at 54 + 1024 = 1078.
  const std::size_t pixelOffset = 54 + 4 * entries;
  const std::size_t fileSize = pixelOffset + rowSize * rows;

  std::vector<unsigned char> bytes(fileSize, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(fileSize), 4);
  PutLittleEndian(bytes, 10, static_cast<std::uint32_t>(pixelOffset), 4);
  PutLittleEndian(bytes, 14, 40, 4);
  PutLittleEndian(bytes, 18, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(bytes, 22, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(bytes, 26, 1, 2);
  PutLittleEndian(bytes, 28, 8, 2);
  PutLittleEndian(bytes, 34, static_cast<std::uint32_t>(rowSize * rows), 4);
  PutLittleEndian(bytes, 38, PixelsPerMetre, 4);
  PutLittleEndian(bytes, 42, PixelsPerMetre, 4);
  PutLittleEndian(bytes, 46, static_cast<std::uint32_t>(entries), 4);
  for (std::size_t i = 0; i < entries; ++i) {
    bytes[54 + 4 * i] = triplets[3 * i + 2];
    bytes[54 + 4 * i + 1] = triplets[3 * i + 1];
    bytes[54 + 4 * i + 2] = triplets[3 * i];
  }
  for (std::size_t row = 0; row < rows; ++row) {
    // Source rows are unpadded, so they lie columns apart, not rowSize. Flipping three rows puts
    // source row 2 first.
    const std::size_t from = (flip ? rows - 1 - row : row) * columns;
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), columns,
                bytes.begin() + static_cast<std::ptrdiff_t>(pixelOffset + row * rowSize));
  }
  return bytes;
}

}  // namespace corvane

/*
 * Builds an uncompressed indexed BMP in memory from a palette and one-byte indices. The palette's
 * entry count alone decides the bit depth, which with the width gives the padded row length. The
 * head is built first, and its length is where the pixels start; the rows are then packed behind
 * it. Nothing here checks the palette's size or the pixel count, so callers must pass matching
 * ones.
 */
#include "formats/bmp/bmp_writer.h"

#include <algorithm>
#include <cstdlib>

#include "formats/bmp/bmp_layout.h"
#include "formats/pixels/packed_rows.h"
#include "support/byte_order.h"

namespace formats {

using support::PutLittleEndian;

namespace {

constexpr std::uint32_t PixelsPerMetre = 2835;

}  // namespace

unsigned StandardBmpBits(std::size_t entries) { return entries <= 2 ? 1 : 8; }

std::size_t StandardBmpRowSize(std::int32_t width, unsigned bits) {
  // Rounds the packed length up to a multiple of four: 5 bytes become 8, and 8 stay 8.
  return (PackedRowSize(static_cast<std::size_t>(width), bits) + 3) / 4 * 4;
}

std::vector<unsigned char> EncodeStandardBmpHead(std::int32_t width, std::int32_t height,
                                                 std::span<const unsigned char> triplets) {
  // Widened before abs, because the lowest 32-bit height has no positive 32-bit counterpart.
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
  const std::size_t entries = triplets.size() / 3;
  const unsigned bits = StandardBmpBits(entries);
  const std::size_t rowSize = StandardBmpRowSize(width, bits);
  const std::size_t pixelOffset = bmp_layout::HeadersSize + 4 * entries;
  const std::size_t fileSize = pixelOffset + rowSize * rows;

  // The zero fill supplies the fields not set below, such as compression, and each palette entry's
  // fourth byte.
  std::vector<unsigned char> bytes(pixelOffset, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(fileSize), 4);
  PutLittleEndian(bytes, 10, static_cast<std::uint32_t>(pixelOffset), 4);
  PutLittleEndian(bytes, bmp_layout::FileHeaderSize,
                  static_cast<std::uint32_t>(bmp_layout::InfoHeaderSize), 4);
  PutLittleEndian(bytes, 18, static_cast<std::uint32_t>(width), 4);
  // The sign is kept here, as it tells readers the row order; only the sizes use the absolute
  // value.
  PutLittleEndian(bytes, 22, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(bytes, 26, 1, 2);
  PutLittleEndian(bytes, 28, bits, 2);
  PutLittleEndian(bytes, 34, static_cast<std::uint32_t>(rowSize * rows), 4);
  PutLittleEndian(bytes, 38, PixelsPerMetre, 4);
  PutLittleEndian(bytes, 42, PixelsPerMetre, 4);
  PutLittleEndian(bytes, 46, static_cast<std::uint32_t>(entries), 4);
  for (std::size_t i = 0; i < entries; ++i) {
    unsigned char* entry = bytes.data() + bmp_layout::HeadersSize + 4 * i;
    entry[0] = triplets[3 * i + 2];
    entry[1] = triplets[3 * i + 1];
    entry[2] = triplets[3 * i];
  }
  return bytes;
}

std::vector<unsigned char> EncodeStandardBmp(std::int32_t width, std::int32_t height,
                                             std::span<const unsigned char> triplets,
                                             std::span<const unsigned char> pixels, bool flip) {
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
  const unsigned bits = StandardBmpBits(triplets.size() / 3);
  const std::size_t rowSize = StandardBmpRowSize(width, bits);
  std::vector<unsigned char> bytes = EncodeStandardBmpHead(width, height, triplets);
  const std::size_t pixelOffset = bytes.size();
  // The added bytes are zero, which leaves each row's padding zero.
  bytes.resize(pixelOffset + rowSize * rows, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    // Source rows are unpadded, one byte per index. With flip and 3 rows, row 0 is read from 2 *
    // columns.
    const std::size_t from = (flip ? rows - 1 - row : row) * columns;
    PackRow(pixels.data() + from, columns, bits, bytes.data() + pixelOffset + row * rowSize);
  }
  return bytes;
}

}  // namespace formats

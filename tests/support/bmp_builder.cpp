/*
 * Lays out a BMP file in memory: headers, masks, palette, then pixel data. MakeBmp appends the
 * variable parts first and fills in the header fields last, when the offset and the file size are
 * known. PackRows and PackColours make the pixel data it takes; they keep the order of the rows
 * given, so with a positive Height the first row is the bottom one.
 */
#include "support/bmp_builder.h"

#include <algorithm>

namespace testing_support {

namespace {

// Writes the low `width` bytes of the value, lowest first, over bytes that must already exist. A
// height of -2 in 2 bytes becomes FE FF.
void Put(matgen::Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

matgen::Bytes MakeBmp(const BmpFixture& fixture) {
  const bool os2 = fixture.HeaderSize == 12;
  const std::size_t entrySize = os2 ? 3 : 4;
  matgen::Bytes bytes(14 + fixture.HeaderSize, 0);
  const bool masksInside = fixture.HeaderSize >= 52;
  // Masks start at byte 54, after the 14-byte file header and 40 header bytes. A 52-byte header
  // ends at 66, so four masks, which reach 70, need the room added here.
  if (masksInside) bytes.resize(std::max<std::size_t>(bytes.size(), 54 + 4 * fixture.Masks.size()));
  for (std::size_t i = 0; i < fixture.Masks.size(); ++i) {
    // The growing end meets 54 + 4 * i when the header has 40 bytes, so masks outside the header
    // go with that size.
    if (!masksInside) bytes.resize(bytes.size() + 4);
    Put(bytes, 54 + 4 * i, fixture.Masks[i], 4);
  }
  // Entries are stored blue first. An incomplete triplet at the end is dropped.
  for (std::size_t i = 0; i + 2 < fixture.Palette.size(); i += 3) {
    bytes.push_back(fixture.Palette[i + 2]);
    bytes.push_back(fixture.Palette[i + 1]);
    bytes.push_back(fixture.Palette[i]);
    if (entrySize == 4) bytes.push_back(0);
  }
  // Taken before the data is appended, so it points at the first pixel byte.
  const std::size_t offset = bytes.size();
  bytes.insert(bytes.end(), fixture.Data.begin(), fixture.Data.end());
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put(bytes, 2, fixture.FileSize.value_or(static_cast<std::uint32_t>(bytes.size())), 4);
  Put(bytes, 10, fixture.PixelOffset.value_or(static_cast<std::uint32_t>(offset)), 4);
  Put(bytes, 14, fixture.HeaderSize, 4);
  if (os2) {
    Put(bytes, 18, static_cast<std::uint32_t>(fixture.Width), 2);
    Put(bytes, 20, static_cast<std::uint32_t>(fixture.Height), 2);
    Put(bytes, 22, fixture.Planes, 2);
    Put(bytes, 24, fixture.Bits, 2);
    return bytes;
  }
  Put(bytes, 18, static_cast<std::uint32_t>(fixture.Width), 4);
  Put(bytes, 22, static_cast<std::uint32_t>(fixture.Height), 4);
  Put(bytes, 26, fixture.Planes, 2);
  Put(bytes, 28, fixture.Bits, 2);
  // A 16-byte header ends at byte 30, right after Bits; the fields below would lie over the
  // palette or the pixels.
  if (fixture.HeaderSize < 40) return bytes;
  Put(bytes, 30, fixture.Compression, 4);
  Put(bytes, 34, fixture.ImageSize.value_or(static_cast<std::uint32_t>(fixture.Data.size())), 4);
  Put(bytes, 38, 2835, 4);
  Put(bytes, 42, 2835, 4);
  Put(bytes, 46, fixture.ColoursUsed, 4);
  return bytes;
}

matgen::Bytes PackRows(const matgen::Bytes& indices, std::size_t width, std::uint32_t bits) {
  const std::size_t stride = (width * bits + 31) / 32 * 4;
  const std::size_t rows = width == 0 ? 0 : indices.size() / width;
  matgen::Bytes data(stride * rows, 0);
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t bit = x * bits;
      // The first index takes the highest bits. With 4 bits, index 0 is shifted by 4 and index 1
      // by 0. Indices must fit in `bits`, or they spill into their neighbour.
      const auto shift = static_cast<unsigned>(8 - bits - bit % 8);
      data[y * stride + bit / 8] |= static_cast<unsigned char>(indices[y * width + x] << shift);
    }
  }
  return data;
}

matgen::Bytes PackColours(const matgen::Bytes& rgba, std::size_t width, std::uint32_t bits) {
  const std::size_t stride = (width * bits + 31) / 32 * 4;
  const std::size_t rows = width == 0 ? 0 : rgba.size() / 4 / width;
  matgen::Bytes data(stride * rows, 0);
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned char* pixel = rgba.data() + 4 * (y * width + x);
      unsigned char* at = data.data() + y * stride + x * bits / 8;
      if (bits == 16) {
        // The pixel 200, 100, 50 becomes 25, 12, 6 and so 0x6586, stored as 86 65. Alpha is
        // dropped here, as it is at 24 bits.
        const auto value =
            static_cast<unsigned>((pixel[0] >> 3) << 10 | (pixel[1] >> 3) << 5 | pixel[2] >> 3);
        at[0] = static_cast<unsigned char>(value);
        at[1] = static_cast<unsigned char>(value >> 8);
        continue;
      }
      at[0] = pixel[2];
      at[1] = pixel[1];
      at[2] = pixel[0];
      if (bits == 32) at[3] = pixel[3];
    }
  }
  return data;
}

}  // namespace testing_support

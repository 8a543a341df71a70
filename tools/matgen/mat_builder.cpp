/*
 * Assembles IFF containers, and the BMP files expected from them, as byte vectors in memory; only
 * WriteFile touches the disk. Pieces are joined with operator+ and nested from the inside out:
 * data goes into Chunk, chunks go into Form, and MakeMat combines both. SampleImage fills a
 * MatImage that MakeMat, ExpectedBmp and ExpectedStandardBmp can each take. The last two get the
 * palette triplets separately, since an image may hold only the name of its palette.
 */
#include "matgen/mat_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace matgen {

// The left side is taken by value, so a chain of + keeps appending to one temporary.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes BigEndian32(std::uint32_t value) {
  return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
          static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

Bytes LittleEndian32(std::uint32_t value) {
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

Bytes ChunkWithLength(std::string_view id, std::uint32_t lengthField, const Bytes& data) {
  return Text(id) + BigEndian32(lengthField) + data;
}

Bytes Chunk(std::string_view id, const Bytes& data) {
  Bytes chunk = ChunkWithLength(id, static_cast<std::uint32_t>(data.size()), data);
  // The pad byte is not counted in the length field: 3 data bytes give length 3 and 12 bytes in
  // all.
  if (data.size() % 2 == 1) chunk.push_back(0);
  return chunk;
}

Bytes Form(std::string_view type, const Bytes& content) {
  // The 4 counts the type, which must therefore be four characters; "FORM" and the length field
  // itself are left out.
  return Text("FORM") + BigEndian32(static_cast<std::uint32_t>(4 + content.size())) + Text(type) +
         content;
}

Bytes MakeMat(const MatImage& image) {
  Bytes paletteEntry;
  if (image.PaletteName.empty()) {
    paletteEntry = Chunk("CMAP", image.Palette);
  } else {
    Bytes name = Text(image.PaletteName);
    if (name.size() < 16) name.push_back(0);
    paletteEntry = Chunk("NAME", name);
  }
  // The sizes inside INFO are little-endian, unlike the big-endian chunk lengths around them.
  return Form("BITM", Chunk("INFO", LittleEndian32(image.Width) + LittleEndian32(image.Height)) +
                          Form("PAL ", paletteEntry) + Chunk("PXLS", image.Pixels));
}

Bytes MakePaletteFile(const Bytes& triplets) { return Form("PAL ", Chunk("CMAP", triplets)); }

Bytes SamplePalette(std::uint32_t count) {
  Bytes triplets;
  for (std::uint32_t i = 0; i < count; ++i) {
    // For 4 entries this gives 0, 85, 170, 255; the inner test avoids dividing by zero for a
    // single entry.
    triplets.push_back(static_cast<unsigned char>(i * 255 / (count > 1 ? count - 1 : 1)));
    // The cast wraps modulo 256: entry 7 gives 270, stored as 14.
    triplets.push_back(static_cast<unsigned char>(i * 37 + 11));
    triplets.push_back(static_cast<unsigned char>(255 - i * 255 / (count > 1 ? count - 1 : 1)));
  }
  return triplets;
}

Bytes SamplePixels(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
  Bytes pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Squares are 8 pixels wide and high, and every other one shifts the index by 7: with 16
      // colours, x = 7 in row 0 gives 7 and x = 8 gives 15.
      const std::uint32_t square = ((x / 8) + (y / 8)) % 2;
      pixels.push_back(
          static_cast<unsigned char>((x + y * 3 + square * 7) % (colours ? colours : 1)));
    }
  }
  return pixels;
}

MatImage SampleImage(std::uint32_t width, std::uint32_t height, std::uint32_t colours,
                     const std::string& paletteName) {
  MatImage image;
  image.Width = width;
  image.Height = height;
  image.PaletteName = paletteName;
  if (paletteName.empty()) image.Palette = SamplePalette(colours);
  image.Pixels = SamplePixels(width, height, colours);
  return image;
}

Bytes ExpectedBmp(const MatImage& image, const Bytes& paletteTriplets) {
  const std::uint32_t entries = static_cast<std::uint32_t>(paletteTriplets.size() / 3);
  // Both size fields stay 0 here, and the pixels follow without row padding. The pixel offset is
  // 14 + 40 header bytes plus 4 per entry, 1078 for 256 entries.
  Bytes bmp = Text("BM") + LittleEndian32(0) + LittleEndian32(0) +
              LittleEndian32(54 + 4 * entries) + LittleEndian32(40) + LittleEndian32(image.Width) +
              LittleEndian32(image.Height) + Bytes{1, 0, 8, 0} + LittleEndian32(0) +
              LittleEndian32(0) + LittleEndian32(255) + LittleEndian32(255) + LittleEndian32(0) +
              LittleEndian32(0);
  for (std::uint32_t i = 0; i < entries; ++i) {
    bmp.push_back(paletteTriplets[3 * i + 2]);
    bmp.push_back(paletteTriplets[3 * i + 1]);
    bmp.push_back(paletteTriplets[3 * i]);
    bmp.push_back(0);
  }
  return bmp + image.Pixels;
}

Bytes ExpectedStandardBmp(const MatImage& image, const Bytes& paletteTriplets, bool flip) {
  const std::uint32_t entries =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(paletteTriplets.size() / 3), 256);
  // Height is read as signed, so 0xFFFFFFFE (-2) counts as 2 rows, while the header keeps the
  // value as given.
  const std::uint32_t rows =
      static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(image.Height)));
  // Two colours or fewer at 1 bit a pixel, eight pixels a byte.
  const bool oneBit = entries <= 2;
  // A width of 10 takes 12 bytes a row at 8 bits, and 2 padded to 4 at 1 bit.
  const std::uint32_t padded = ((oneBit ? (image.Width + 7) / 8 : image.Width) + 3) / 4 * 4;
  const std::uint32_t offset = 54 + 4 * entries;
  Bytes bmp = Text("BM") + LittleEndian32(offset + padded * rows) + LittleEndian32(0) +
              LittleEndian32(offset) + LittleEndian32(40) + LittleEndian32(image.Width) +
              LittleEndian32(image.Height) +
              Bytes{1, 0, static_cast<unsigned char>(oneBit ? 1 : 8), 0} + LittleEndian32(0) +
              LittleEndian32(padded * rows) + LittleEndian32(2835) + LittleEndian32(2835) +
              LittleEndian32(entries) + LittleEndian32(0);
  for (std::uint32_t i = 0; i < entries; ++i) {
    bmp.push_back(paletteTriplets[3 * i + 2]);
    bmp.push_back(paletteTriplets[3 * i + 1]);
    bmp.push_back(paletteTriplets[3 * i]);
    bmp.push_back(0);
  }
  for (std::uint32_t row = 0; row < rows; ++row) {
    // Pixels must hold rows * Width indices, as nothing checks it here. Flipped, row 0 of 3 reads
    // source row 2.
    const auto from = image.Pixels.begin() +
                      static_cast<std::ptrdiff_t>((flip ? rows - 1 - row : row) * image.Width);
    const std::size_t start = bmp.size();
    // The zero fill supplies the row padding and the 0 bits that the 1-bit branch never writes.
    bmp.resize(start + padded, 0);
    for (std::uint32_t x = 0; x < image.Width; ++x) {
      const unsigned char index = from[static_cast<std::ptrdiff_t>(x)];
      if (!oneBit) {
        bmp[start + x] = index;
      } else if (index != 0) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
        bmp[start + x / 8] = static_cast<unsigned char>(bmp[start + x / 8] | 0x80 >> (x % 8));
      }
    }
  }
  return bmp;
}

void WriteFile(const std::string& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  // A failed open or write leaves the stream in a failed state, so this one test after the flush
  // reports those too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace matgen

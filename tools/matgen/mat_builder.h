// Builds IFF, MAT and palette files byte by byte: for the shipped sample,
// for tests that need files of a given shape, and for benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace matgen {

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes a, const Bytes& b);
Bytes Text(std::string_view text);
Bytes BigEndian32(std::uint32_t value);
Bytes LittleEndian32(std::uint32_t value);

// Identifier, big-endian length of the data, the data, and a pad byte when
// the data is odd in length.
Bytes Chunk(std::string_view id, const Bytes& data);
// The same with any length field, whatever the data: for broken files.
Bytes ChunkWithLength(std::string_view id, std::uint32_t lengthField, const Bytes& data);
// "FORM", the length of type and content, the type, the content.
Bytes Form(std::string_view type, const Bytes& content);

// One palette-indexed image as a MAT file holds it.
struct MatImage {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  Bytes Palette;            // red, green, blue triplets (internal palette)
  std::string PaletteName;  // when not empty: the NAME of a palette file
  Bytes Pixels;             // one index per pixel, rows in order
};

// FORM "BITM" { INFO, FORM "PAL " { CMAP or NAME }, PXLS }. The NAME data
// carries its ending NUL when the name is shorter than 16 characters.
Bytes MakeMat(const MatImage& image);
// A palette file: FORM "PAL " { CMAP }.
Bytes MakePaletteFile(const Bytes& triplets);

// A palette of `count` entries and a picture of stripes and squares that
// uses all of them: generated content, reproducible from its sizes.
Bytes SamplePalette(std::uint32_t count);
Bytes SamplePixels(std::uint32_t width, std::uint32_t height, std::uint32_t colours);

// An image of the given size over SamplePalette(`colours`): with that
// palette inside, or naming the palette file `paletteName`.
MatImage SampleImage(std::uint32_t width, std::uint32_t height, std::uint32_t colours,
                     const std::string& paletteName = "");

// The BMP file the converter writes for the image and its palette triplets.
Bytes ExpectedBmp(const MatImage& image, const Bytes& paletteTriplets);

// The standard BMP matkit writes for the image: real file size, rows padded
// to four bytes, 2835 pixels per metre, colours used = the entries written
// (at most the first 256), rows reversed with `flip`; 8 bits a pixel, or 1
// for at most two entries.
Bytes ExpectedStandardBmp(const MatImage& image, const Bytes& paletteTriplets, bool flip = false);

void WriteFile(const std::string& path, const Bytes& content);

}  // namespace matgen

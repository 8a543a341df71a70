/*
 * Builds the inputs that the fuzzer starts from and that the normal test run replays.
 * JoinFuzzInput lays a MAT file, the marker and a palette file end to end, and SeedInputs uses it
 * for the seeds whose palette lives outside the MAT file. SeedInputs first makes a few parts that
 * agree with each other, then combines, reorders, shortens or mislabels them, so that a broken
 * seed differs from a sound one in a known place. The BMP and PNG seeds come from the builders in
 * tests/support, with rows packed by their helpers.
 */
#include "fuzz/fuzz_input.h"

#include "support/bmp_builder.h"
#include "support/iff_fixtures.h"
#include "support/png_builder.h"

namespace fuzzing {

using namespace testing_support::iff_fixtures;
using testing_support::MakeBmp;
using testing_support::MakePng;
using testing_support::PackColours;
using testing_support::PackRows;
using testing_support::PackSamples;

// Both parts go in unchanged and no length is stored, so the marker alone tells where the palette
// file begins. A MAT file of 100 bytes and a palette file of 50 give 155 bytes, the marker taking
// 5.
Bytes JoinFuzzInput(const Bytes& mat, const Bytes& paletteFile) {
  return mat + Text(PaletteMarker) + paletteFile;
}

// Each name becomes a file name in write_seeds and the label of a failure in the replay test, so
// names must be unique and valid as file names: a second seed of the same name would overwrite the
// first in the corpus. A seed added to the list reaches both places without further changes.
std::vector<std::pair<std::string, Bytes>> SeedInputs() {
  // Width 4 and height 2, stored little-endian, while the lengths of the IFF chunks around them
  // are big-endian. The seeds that reuse this chunk need pixels for 4 x 2, that is 8 indices.
  const Bytes info = Chunk("INFO", LittleEndian32(4) + LittleEndian32(2));
  // Four entries, to go with the four colours asked for in the pixels below.
  const Bytes cmap = Form("PAL ", Chunk("CMAP", matgen::SamplePalette(4)));
  const Bytes pixels = Chunk("PXLS", matgen::SamplePixels(4, 2, 4));
  // Eight entries, to match the images of 8 colours that name an external palette.
  const Bytes paletteFile = matgen::MakePaletteFile(matgen::SamplePalette(8));
  // For the BMP seeds of 8 bits. Eight entries take 32 bytes in the file, so after the 54 bytes of
  // headers the pixels start at offset 86, not after a full table of 256 entries.
  const Bytes palette8 = matgen::SamplePalette(8);
  // Red, green, blue, alpha of a 3 x 2 picture, one pixel half transparent.
  const Bytes colours = {255, 0, 0, 255, 0,   255, 0,  255, 0,   0,   255, 100,
                         9,   9, 9, 255, 200, 100, 50, 255, 255, 255, 255, 255};
  // The run-length seeds use each kind of code. In "bmp-rle8", 3 7 is a run of three sevens, 0 3 1
  // 2 3 0 three literal indices and a pad byte, 0 0 the end of the row; then come two fives, a
  // jump of two right and one up, and two fours that fill columns 4 and 5 of the last row.
  // "bmp-classic" skips PackRows, so its rows of 5 have no padding, and its header gives a file
  // size of 0. "negative-length" has a length that is below zero when read as a signed 32-bit
  // number.
  return {
      {"internal-16", matgen::MakeMat(matgen::SampleImage(4, 4, 16))},
      {"internal-256", matgen::MakeMat(matgen::SampleImage(16, 16, 256))},
      {"external",
       JoinFuzzInput(matgen::MakeMat(matgen::SampleImage(4, 2, 8, PaletteBaseName)), paletteFile)},
      {"external-missing", matgen::MakeMat(matgen::SampleImage(4, 2, 8, "absent"))},
      {"external-no-cmap",
       JoinFuzzInput(matgen::MakeMat(matgen::SampleImage(4, 2, 8, PaletteBaseName)),
                     Form("PAL ", Chunk("DATA", Bytes(6, 1))))},
      {"name-without-nul",
       Form("BITM", info + Form("PAL ", Chunk("NAME", Text("abcdefghijklmnop"))) + pixels)},
      {"any-order", Form("BITM", pixels + cmap + info)},
      {"short-info", Form("BITM", Chunk("INFO", LittleEndian32(4)) + pixels + cmap)},
      {"odd-pixels", Form("BITM", info + cmap + Chunk("PXLS", {1, 2, 3}))},
      {"not-mat", Text("BM") + Bytes(60, 0)},
      {"missing-pxls", Form("BITM", info + cmap)},
      {"chunk-length-cut", Form("BITM", info) + Text("ABCD") + Bytes{0, 0}},
      {"form-type-cut", Text("FORM") + BigEndian32(4) + Text("BI")},
      {"form-length-cut", Text("FORM") + Bytes{0, 0}},
      {"length-overflow", ChunkWithLength("DATA", 0x7FFFFFFF, {})},
      {"negative-length",
       Form("BITM", info + cmap + ChunkWithLength("JUNK", 0x80000000u, {}) + pixels)},
      {"nul-identifier", Form("BITM", info + cmap) + Bytes(8, 0) + pixels},
      {"pixels-cut", Form("BITM", info + cmap) + ChunkWithLength("PXLS", 100, {1, 2})},
      {"palette-cut",
       Form("BITM", info + pixels + Form("PAL ", ChunkWithLength("CMAP", 30, Bytes(5, 1))))},
      {"pixels-too-long", Form("BITM", info + cmap) + ChunkWithLength("PXLS", 10'000'001, {})},
      {"pixels-top-bit", Form("BITM", info + cmap) + ChunkWithLength("PXLS", 0x80000001u, {})},
      // BMP files for import.
      {"bmp-8", MakeBmp({.Width = 5,
                         .Height = 3,
                         .Palette = palette8,
                         .Data = PackRows(matgen::SamplePixels(5, 3, 8), 5, 8)})},
      {"bmp-top-down", MakeBmp({.Width = 4,
                                .Height = -2,
                                .Palette = palette8,
                                .Data = PackRows(matgen::SamplePixels(4, 2, 8), 4, 8)})},
      {"bmp-classic", MakeBmp({.Width = 5,
                               .Height = 2,
                               .Palette = palette8,
                               .Data = matgen::SamplePixels(5, 2, 8),
                               .FileSize = 0})},
      {"bmp-1-os2", MakeBmp({.HeaderSize = 12,
                             .Width = 9,
                             .Height = 2,
                             .Bits = 1,
                             .Palette = matgen::SamplePalette(2),
                             .Data = PackRows(matgen::SamplePixels(9, 2, 2), 9, 1)})},
      {"bmp-4-v5", MakeBmp({.HeaderSize = 124,
                            .Width = 7,
                            .Height = 2,
                            .Bits = 4,
                            .Palette = matgen::SamplePalette(16),
                            .Data = PackRows(matgen::SamplePixels(7, 2, 16), 7, 4)})},
      {"bmp-rle8", MakeBmp({.Width = 6,
                            .Height = 3,
                            .Compression = 1,
                            .Palette = palette8,
                            .Data = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 2, 5, 0, 2, 2, 1, 2, 4, 0, 1}})},
      {"bmp-rle4", MakeBmp({.Width = 5,
                            .Height = 2,
                            .Bits = 4,
                            .Compression = 2,
                            .Palette = matgen::SamplePalette(16),
                            .Data = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1}})},
      // Images in colour, and PNG files, mapped onto a palette.
      {"bmp-24",
       MakeBmp({.Width = 3, .Height = 2, .Bits = 24, .Data = PackColours(colours, 3, 24)})},
      {"bmp-32-alpha",
       MakeBmp({.Width = 3, .Height = -2, .Bits = 32, .Data = PackColours(colours, 3, 32)})},
      {"bmp-16-fields", MakeBmp({.HeaderSize = 56,
                                 .Width = 2,
                                 .Height = 2,
                                 .Bits = 16,
                                 .Compression = 3,
                                 .Masks = {0xF800, 0x07E0, 0x001F, 0},
                                 .Data = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}})},
      {"bmp-2-os2-64", MakeBmp({.HeaderSize = 64,
                                .Width = 5,
                                .Height = 2,
                                .Bits = 2,
                                .Palette = matgen::SamplePalette(4),
                                .Data = PackRows({0, 1, 2, 3, 0, 3, 2, 1, 0, 1}, 5, 2)})},
      {"png-indexed", MakePng({.Width = 3,
                               .Height = 2,
                               .Bits = 4,
                               .Type = SPNG_COLOR_TYPE_INDEXED,
                               .Samples = PackSamples({0, 5, 9, 9, 5, 0}, 3, 4),
                               .Palette = matgen::SamplePalette(10)})},
      {"png-rgba",
       MakePng(
           {.Width = 3, .Height = 2, .Type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, .Samples = colours})},
      {"png-grey-16-interlaced",
       MakePng({.Width = 4,
                .Height = 3,
                .Bits = 16,
                .Interlaced = true,
                .Samples = PackSamples({0, 9000, 65535, 1, 2, 3, 4, 5, 60000, 7, 8, 9}, 4, 16)})},
  };
}

}  // namespace fuzzing

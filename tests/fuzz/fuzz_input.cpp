#include "fuzz/fuzz_input.h"

#include "support/bmp_builder.h"

namespace fuzzing {

using matgen::BigEndian32;
using matgen::Bytes;
using matgen::Chunk;
using matgen::ChunkWithLength;
using matgen::Form;
using matgen::LittleEndian32;
using matgen::Text;
using matgen::operator+;
using testing_support::MakeBmp;
using testing_support::PackRows;

Bytes JoinFuzzInput(const Bytes& mat, const Bytes& paletteFile) {
  return mat + Text(PaletteMarker) + paletteFile;
}

std::vector<std::pair<std::string, Bytes>> SeedInputs() {
  const Bytes info = Chunk("INFO", LittleEndian32(4) + LittleEndian32(2));
  const Bytes cmap = Form("PAL ", Chunk("CMAP", matgen::SamplePalette(4)));
  const Bytes pixels = Chunk("PXLS", matgen::SamplePixels(4, 2, 4));
  const Bytes paletteFile = matgen::MakePaletteFile(matgen::SamplePalette(8));
  const Bytes palette8 = matgen::SamplePalette(8);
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
  };
}

}  // namespace fuzzing

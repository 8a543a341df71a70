// The palette formats editors keep: each written and read back to the same
// entries, and the files that lie about themselves refused in one line.
#include "formats/palettes/palette_formats.h"

#include <gtest/gtest.h>

#include "matgen/mat_builder.h"
#include "support/bmp_builder.h"
#include "support/byte_source.h"

namespace formats {
namespace {

using matgen::Bytes;
using matgen::Text;
using matgen::operator+;

Result<DecodedPalette> Decode(const Bytes& file, const std::string& name = "p.act") {
  support::MemoryBytes bytes(file);
  return DecodePalette(bytes, name);
}

TEST(PaletteFormats, EachFormatWrittenReadsBackToTheSameEntries) {
  const struct {
    PaletteFormat Format;
    const char* Kind;
  } formats[] = {{PaletteFormat::Mat, "a MAT palette file"},
                 {PaletteFormat::Gimp, "a GIMP palette"},
                 {PaletteFormat::Jasc, "a JASC palette"},
                 {PaletteFormat::Act, "a Photoshop colour table"},
                 {PaletteFormat::Swatches, "an indexed PNG file"}};
  for (const auto& format : formats) {
    for (const std::uint32_t entries : {1u, 2u, 17u, 255u, 256u}) {
      SCOPED_TRACE(std::string(format.Kind) + ", " + std::to_string(entries) + " entries");
      const Bytes triplets = matgen::SamplePalette(entries);
      const Result<Bytes> file = EncodePalette(format.Format, triplets, "stone");
      ASSERT_TRUE(file.Ok());
      const Result<DecodedPalette> read = Decode(*file);
      ASSERT_TRUE(read.Ok()) << read.Error().Text;
      EXPECT_EQ(read->Triplets, triplets);
      EXPECT_EQ(read->Kind.substr(0, std::string(format.Kind).size()), format.Kind);
    }
  }
}

// A name with a line break in it stays on GIMP's Name: line: the entries
// read back are the entries written, none more.
TEST(PaletteFormats, AGimpPaletteNameNeverBreaksItsLine) {
  const Bytes triplets = matgen::SamplePalette(4);
  const Result<Bytes> file = EncodePalette(PaletteFormat::Gimp, triplets, "x\n9 9 9\r\x1b[2J");
  ASSERT_TRUE(file.Ok());
  EXPECT_EQ(std::string(file->begin(), file->end()).substr(0, 29),
            "GIMP Palette\nName: x9 9 9[2J\n");
  const Result<DecodedPalette> read = Decode(*file);
  ASSERT_TRUE(read.Ok()) << read.Error().Text;
  EXPECT_EQ(read->Triplets, triplets);
}

Bytes Act(std::size_t count) {
  Bytes table = matgen::SamplePalette(256);
  table.insert(table.end(), {static_cast<unsigned char>(count >> 8),
                             static_cast<unsigned char>(count), 0xFF, 0xFF});
  return table;
}

TEST(PaletteFormats, WhatAFileHoldsIsReadAsItIs) {
  const struct {
    const char* Rule;
    Bytes File;
    std::size_t Entries;  // 0: refused
    std::string Refusal;
    std::string Name = "p.act";
  } cases[] = {
      {"GIMP with CR LF lines", Text("GIMP Palette\r\nName: x\r\n1 2 3\r\n4 5 6\r\n"), 2, ""},
      {"GIMP with CR lines alone", Text("GIMP Palette\rName: x\r1 2 3\r4 5 6\r"), 2, ""},
      {"JASC with LF lines", Text("JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n"), 2, ""},
      {"JASC with CR lines alone", Text("JASC-PAL\r0100\r1\r1 2 3\r"), 1, ""},
      {"ACT of 772 bytes with a count of 3", Act(3), 3, ""},
      {"ACT of 768 bytes", matgen::SamplePalette(256), 256, "", "TABLE.ACT"},
      {"ACT of 772 bytes with a count of 0", Act(0), 0,
       "a colour table that says it uses 0 of its 256 entries"},
      {"ACT of 772 bytes with a count of 300", Act(300), 0,
       "a colour table that says it uses 300 of its 256 entries"},
      {"768 bytes not named .act", matgen::SamplePalette(256), 0, "no palette file matkit reads",
       "p.bin"},
      {"a GIF image of 768 bytes named .act", Text("GIF89a") + Bytes(762, 0), 0,
       "a GIF image, not a palette file matkit reads"},
      {"JASC whose count lies", Text("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n"), 0,
       "it says 3 entries and holds 1"},
      {"a value of 256", Text("GIMP Palette\n1 256 3\n"), 0, "line 2 is no red, green, blue entry"},
      {"a negative value", Text("JASC-PAL\n0100\n1\n1 -2 3\n"), 0,
       "line 4 is no red, green, blue entry"},
      {"two numbers only", Text("GIMP Palette\n1 2\n"), 0, "line 2 is no red, green, blue entry"},
      {"text of more than 1 MiB", Text("GIMP Palette\n" + std::string(1 << 20, '#')), 0,
       "more than 1048576 bytes of text"},
      {"a GIMP palette without entries", Text("GIMP Palette\nName: x\n"), 0,
       "a palette without entries"},
      {"more than 256 entries",
       [] {
         std::string text = "GIMP Palette\n";
         for (int i = 0; i < 257; ++i) text += "1 2 3\n";
         return Text(text);
       }(),
       0, "a palette of 257 entries, more than the 256 a MAT file's indices reach"},
      {"text of no palette", Text("hello"), 0, "no palette file matkit reads"},
      {"a BMP file in colour",
       testing_support::MakeBmp({.Width = 1, .Height = 1, .Bits = 24, .Data = {1, 2, 3, 0}}), 0,
       "a 24-bit BMP file has no palette"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Rule);
    const Result<DecodedPalette> read = Decode(test.File, test.Name);
    if (test.Entries == 0) {
      ASSERT_FALSE(read.Ok());
      EXPECT_EQ(read.Error().Text.substr(0, test.Refusal.size()), test.Refusal);
      continue;
    }
    ASSERT_TRUE(read.Ok()) << read.Error().Text;
    EXPECT_EQ(read->Triplets.size(), 3 * test.Entries);
    EXPECT_EQ(std::vector<unsigned char>(read->Triplets.begin(), read->Triplets.begin() + 3),
              test.File.size() >= 768 ? Bytes(test.File.begin(), test.File.begin() + 3)
                                      : Bytes({1, 2, 3}));
  }
}

}  // namespace
}  // namespace formats

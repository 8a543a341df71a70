#include "formats/bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include "formats/bmp/bmp_writer.h"
#include "support/bmp_builder.h"

namespace formats {
namespace {

using matgen::Bytes;
using testing_support::BmpFixture;
using testing_support::MakeBmp;
using testing_support::PackColours;
using testing_support::PackRows;

constexpr std::size_t AnySize = 1'000'000;

Result<Picture> Read(const Bytes& file, std::size_t maxPixels = AnySize) {
  support::MemoryBytes bytes(file);
  return ReadBmp(bytes, maxPixels);
}

// A 5 x 2 picture over four colours: row 0 is the file's first row.
const Bytes Palette4 = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
const Bytes Indices = {0, 1, 2, 3, 0, 3, 2, 1, 0, 1};

struct Layout {
  const char* Name;
  BmpFixture Fixture;
};

// Every layout import reads, each holding the same picture and palette.
std::vector<Layout> Layouts() {
  std::vector<Layout> layouts;
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u}) {
    // One bit holds two colours: the picture's indices 0 and 1 only.
    Bytes indices = Indices;
    if (bits == 1) {
      for (unsigned char& index : indices) index &= 1;
    }
    for (const std::uint32_t header : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
      BmpFixture fixture{
          .HeaderSize = header,
          .Width = 5,
          .Height = 2,
          .Bits = bits,
          .Palette = bits == 1 ? Bytes(Palette4.begin(), Palette4.begin() + 6) : Palette4,
          .Data = PackRows(indices, 5, bits)};
      // The short OS/2 headers have no count of colours: their palette has
      // 2^bits entries.
      if (header < 40) fixture.Palette.resize(3u << bits, 0);
      layouts.push_back({"header and bits", fixture});
    }
  }
  layouts.push_back(
      {"top-down",
       {.Width = 5, .Height = -2, .Palette = Palette4, .Data = PackRows(Indices, 5, 8)}});
  layouts.push_back({"unpadded rows of the classic converter",
                     {.Width = 5, .Height = 2, .Palette = Palette4, .Data = Indices}});
  // RLE8: a run of 0 1 ... coded as runs and an absolute run of three.
  layouts.push_back(
      {"RLE8",
       {.Width = 5,
        .Height = 2,
        .Compression = 1,
        .Palette = Palette4,
        .Data = {1, 0, 1, 1, 0, 3, 2, 3, 0, 0, 0, 0, 1, 3, 1, 2, 1, 1, 1, 0, 1, 1, 0, 1}}});
  layouts.push_back({"RLE4",
                     {.Width = 5,
                      .Height = 2,
                      .Bits = 4,
                      .Compression = 2,
                      .Palette = Palette4,
                      .Data = {0, 5, 0x01, 0x23, 0x00, 0, 0, 0, 0, 5, 0x32, 0x10, 0x10, 0, 0, 1}}});
  return layouts;
}

TEST(BmpReader, EveryLayoutGivesThePictureAndItsPalette) {
  for (const Layout& layout : Layouts()) {
    const BmpFixture& fixture = layout.Fixture;
    SCOPED_TRACE(std::string(layout.Name) + ", header " + std::to_string(fixture.HeaderSize) +
                 ", bits " + std::to_string(fixture.Bits));
    const Result<Picture> image = Read(MakeBmp(fixture));
    ASSERT_TRUE(image.Ok()) << image.Error().Text;
    EXPECT_EQ(image->Width, 5);
    EXPECT_EQ(image->Height, fixture.Height);
    EXPECT_EQ(image->Palette, fixture.Palette);
    Bytes expected = Indices;
    if (fixture.Bits == 1) {
      for (unsigned char& index : expected) index &= 1;
    }
    EXPECT_EQ(image->Indices, expected);
  }
}

TEST(BmpReader, WhatTheWriterWritesReadsBack) {
  for (const std::int32_t height : {2, -2}) {
    for (const bool flip : {false, true}) {
      const Bytes file = EncodeStandardBmp(5, height, Palette4, Indices, flip);
      const Result<Picture> image = Read(file);
      ASSERT_TRUE(image.Ok()) << image.Error().Text;
      EXPECT_EQ(image->Height, height);
      EXPECT_EQ(image->Palette, Palette4);
      const Bytes flipped = {3, 2, 1, 0, 1, 0, 1, 2, 3, 0};
      EXPECT_EQ(image->Indices, flip ? flipped : Indices) << height << " " << flip;
    }
  }
}

// One fixture per rule the reader holds a file to, and the code it gives.
TEST(BmpReader, EachBrokenRuleHasItsCode) {
  const BmpFixture good{
      .Width = 5, .Height = 2, .Palette = Palette4, .Data = PackRows(Indices, 5, 8)};
  auto with = [&](auto change) {
    BmpFixture fixture = good;
    change(fixture);
    return MakeBmp(fixture);
  };
  Bytes shortFile = MakeBmp(good);
  shortFile.resize(17);
  const struct {
    const char* Rule;
    Bytes File;
    ProblemCode Code;
  } cases[] = {
      {"no BM", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       ProblemCode::NotBmp},
      {"a file too short for the header size field", shortFile, ProblemCode::CutShort},
      {"size field beyond the file", with([](BmpFixture& f) { f.FileSize = 100'000; }),
       ProblemCode::CutShort},
      {"unknown header size", with([](BmpFixture& f) { f.HeaderSize = 32; }),
       ProblemCode::BmpUnsupported},
      {"a JPEG image inside", with([](BmpFixture& f) { f.Compression = 4; }),
       ProblemCode::BmpUnsupported},
      {"OS/2 Huffman coding", with([](BmpFixture& f) { f.HeaderSize = 64, f.Compression = 3; }),
       ProblemCode::BmpUnsupported},
      {"12 bits", with([](BmpFixture& f) { f.Bits = 12; }), ProblemCode::BmpUnsupported},
      {"bit fields with 8 bits", with([](BmpFixture& f) { f.Compression = 3; }),
       ProblemCode::BmpDamaged},
      {"bit fields with 24 bits", with([](BmpFixture& f) { f.Bits = 24, f.Compression = 3; }),
       ProblemCode::BmpDamaged},
      {"bit fields without a colour", with([](BmpFixture& f) {
         f.Bits = 32, f.Compression = 3, f.Masks = {0, 0, 0};
       }),
       ProblemCode::BmpDamaged},
      {"bit fields cut short", with([](BmpFixture& f) {
         f.Bits = 32, f.Compression = 3, f.Palette.clear(), f.Data.clear();
       }),
       ProblemCode::CutShort},
      {"a colour row missing",
       with([](BmpFixture& f) { f.Bits = 24, f.Palette.clear(), f.Data.resize(16); }),
       ProblemCode::CutShort},
      {"compression 9", with([](BmpFixture& f) { f.Compression = 9; }), ProblemCode::BmpDamaged},
      {"RLE4 with 8 bits", with([](BmpFixture& f) { f.Compression = 2; }), ProblemCode::BmpDamaged},
      {"two planes", with([](BmpFixture& f) { f.Planes = 2; }), ProblemCode::BmpDamaged},
      {"width 0", with([](BmpFixture& f) { f.Width = 0; }), ProblemCode::SizeInvalid},
      {"height 0", with([](BmpFixture& f) { f.Height = 0; }), ProblemCode::SizeInvalid},
      {"pixels inside the headers", with([](BmpFixture& f) { f.PixelOffset = 20; }),
       ProblemCode::BmpDamaged},
      {"pixels beyond the end", with([](BmpFixture& f) { f.PixelOffset = 100'000; }),
       ProblemCode::BmpDamaged},
      {"no palette", with([](BmpFixture& f) { f.Palette.clear(); }), ProblemCode::PaletteEmpty},
      {"a row missing", with([](BmpFixture& f) { f.Data.resize(8); }), ProblemCode::CutShort},
      {"RLE codes cut by the image size before their end", with([](BmpFixture& f) {
         f.Compression = 1;
         f.Data = {5, 1, 0, 0, 5, 2, 0, 1};
         f.ImageSize = 6;
       }),
       ProblemCode::CutShort},
      {"the first index past four entries", with([](BmpFixture& f) { f.Data[2] = 4; }),
       ProblemCode::IndexBeyondPalette},
  };
  for (const auto& c : cases) {
    const Result<Picture> image = Read(c.File);
    ASSERT_FALSE(image.Ok()) << c.Rule;
    EXPECT_EQ(ProblemCodeName(image.Error().Code), ProblemCodeName(c.Code))
        << c.Rule << ": " << image.Error().Text;
  }
  // The last index the palette has is in it.
  EXPECT_TRUE(Read(with([](BmpFixture& f) { f.Data[2] = 3; })).Ok());
}

// Files in colour, each holding the same 2 x 2 picture: red, green, blue
// and alpha as the file has them, alpha 255 where it has none.
TEST(BmpReader, EveryLayoutInColourGivesItsColours) {
  const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 248, 252, 248, 255};
  const Bytes opaque = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 248, 252, 248, 255};
  const Bytes noAlpha = [&] {
    Bytes zero = rgba;
    for (std::size_t i = 3; i < zero.size(); i += 4) zero[i] = 0;
    return zero;
  }();
  // 5-6-5 bit fields: red in the top five bits, then six of green.
  Bytes rgb565;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const auto value =
        static_cast<unsigned>((rgba[i] >> 3) << 11 | (rgba[i + 1] >> 2) << 5 | rgba[i + 2] >> 3);
    rgb565.push_back(static_cast<unsigned char>(value));
    rgb565.push_back(static_cast<unsigned char>(value >> 8));
  }
  // Alpha in the lowest byte, then red, green and blue, as the masks below say.
  Bytes argb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    argb.insert(argb.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
  }
  const BmpFixture base{.Width = 2, .Height = 2, .Bits = 24};
  const auto with = [&](auto change) {
    BmpFixture fixture = base;
    change(fixture);
    return fixture;
  };
  const struct {
    const char* Name;
    BmpFixture Fixture;
    const Bytes& Colours;
  } cases[] = {
      {"24 bits", with([&](BmpFixture& f) { f.Data = PackColours(rgba, 2, 24); }), opaque},
      {"24 bits, the OS/2 header",
       with([&](BmpFixture& f) { f.HeaderSize = 12, f.Data = PackColours(rgba, 2, 24); }), opaque},
      {"32 bits with alpha",
       with([&](BmpFixture& f) { f.Bits = 32, f.Data = PackColours(rgba, 2, 32); }), rgba},
      {"32 bits, the fourth byte 0 throughout",
       with([&](BmpFixture& f) { f.Bits = 32, f.Data = PackColours(noAlpha, 2, 32); }), opaque},
      {"16 bits, 5-5-5",
       with([&](BmpFixture& f) { f.Bits = 16, f.Data = PackColours(rgba, 2, 16); }), opaque},
      {"16 bits, 5-6-5 bit fields after the header", with([&](BmpFixture& f) {
         f.Bits = 16, f.Compression = 3, f.Masks = {0xF800, 0x07E0, 0x001F};
         f.Data = rgb565;
       }),
       opaque},
      {"32 bits, alpha bit fields in a 124-byte header", with([&](BmpFixture& f) {
         f.HeaderSize = 124, f.Bits = 32, f.Compression = 3;
         f.Masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
         f.Data = argb;
       }),
       rgba},
      {"32 bits, alpha bit fields in a 56-byte header", with([&](BmpFixture& f) {
         f.HeaderSize = 56, f.Bits = 32, f.Compression = 3;
         f.Masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
         f.Data = argb;
       }),
       rgba},
      {"32 bits, alpha bit fields after a 40-byte header", with([&](BmpFixture& f) {
         f.Bits = 32, f.Compression = 6;
         f.Masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
         f.Data = argb;
       }),
       rgba},
      {"a colour table beside the colours, not read", with([&](BmpFixture& f) {
         f.Palette = Palette4, f.ColoursUsed = 4, f.Data = PackColours(rgba, 2, 24);
       }),
       opaque},
  };
  for (const auto& c : cases) {
    const Result<Picture> image = Read(MakeBmp(c.Fixture));
    ASSERT_TRUE(image.Ok()) << c.Name << ": " << image.Error().Text;
    EXPECT_FALSE(image->Indexed()) << c.Name;
    // 16 bits give 248 and 252 back as 255: the top bits scaled, not shifted.
    Bytes expected = c.Colours;
    if (c.Fixture.Bits == 16) {
      for (std::size_t i = 12; i < 15; ++i) expected[i] = 255;
    }
    EXPECT_EQ(image->Colours, expected) << c.Name;
  }
}

// A colour table longer than the bits reach: the first 2^bits, and a warning.
TEST(BmpReader, AColourTableBeyondWhatTheBitsReachIsCutWithAWarning) {
  Bytes palette = matgen::SamplePalette(300);
  const Result<Picture> image = Read(MakeBmp({.Width = 5,
                                              .Height = 2,
                                              .ColoursUsed = 300,
                                              .Palette = palette,
                                              .Data = PackRows(Indices, 5, 8)}));
  ASSERT_TRUE(image.Ok()) << image.Error().Text;
  palette.resize(3 * 256);
  EXPECT_EQ(image->Palette, palette);
  ASSERT_EQ(image->Warnings.size(), 1u);
  EXPECT_EQ(image->Warnings[0].Code, ProblemCode::PaletteTruncated);
}

// Rows stored exactly as indices can be left in the file for the caller to
// copy; any other layout is read, and so is a file whose indices need a
// fault told.
TEST(BmpReader, PlainRowsAreLeftInTheFileWhenAskedAndOnlyThen) {
  const Bytes plain =
      MakeBmp({.Width = 4, .Height = 2, .Palette = Palette4, .Data = {0, 1, 2, 3, 3, 2, 1, 0}});
  support::MemoryBytes bytes(plain);
  const Result<Picture> left = ReadBmp(bytes, AnySize, PixelReading::LeavePlainRows);
  ASSERT_TRUE(left.Ok());
  EXPECT_TRUE(left->Indices.empty());
  EXPECT_EQ(left->PlainRowsAt, 54 + 16);
  EXPECT_EQ(left->Highest, 3);
  EXPECT_EQ(Read(plain)->Indices, (Bytes{0, 1, 2, 3, 3, 2, 1, 0}));

  const Bytes padded =
      MakeBmp({.Width = 5, .Height = 2, .Palette = Palette4, .Data = PackRows(Indices, 5, 8)});
  support::MemoryBytes paddedBytes(padded);
  const Result<Picture> read = ReadBmp(paddedBytes, AnySize, PixelReading::LeavePlainRows);
  EXPECT_FALSE(read->PlainRowsAt);
  EXPECT_EQ(read->Indices, Indices);

  Bytes beyond = plain;
  beyond.back() = 7;
  support::MemoryBytes beyondBytes(beyond);
  EXPECT_EQ(ReadBmp(beyondBytes, AnySize, PixelReading::LeavePlainRows).Error().Text,
            "pixel 4 of row 2 is index 7, beyond the palette's 4 entries");
}

TEST(BmpReader, AnImageOfMorePixelsThanAllowedIsRefusedBeforeItsPixelsAreRead) {
  const Bytes file = MakeBmp({.Width = 5, .Height = 2, .Palette = Palette4, .Data = {}});
  EXPECT_EQ(Read(file, 9).Error().Code, ProblemCode::ImageTooLarge);
  EXPECT_EQ(Read(file, 10).Error().Code, ProblemCode::CutShort);  // allowed, then cut short
}

}  // namespace
}  // namespace formats

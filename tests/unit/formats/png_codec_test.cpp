// The PNG reader over files of every colour type and bit depth (made here
// with libspng's encoder, the writer's code aside), and the writer's files
// read back.
#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/png/png_reader.h"
#include "formats/png/png_writer.h"
#include "matgen/mat_builder.h"
#include "support/byte_source.h"
#include "support/png_builder.h"

namespace formats {
namespace {

using matgen::Bytes;
using testing_support::MakePng;
using testing_support::PackSamples;

constexpr std::size_t AnySize = 1'000'000;

Result<Picture> Read(const Bytes& file, std::size_t maxPixels = AnySize) {
  support::MemoryBytes bytes(file);
  return ReadPng(bytes, maxPixels);
}

// A 3 x 2 picture of every colour type and depth, interlaced or not: the
// colours as red, green, blue, alpha at 8 bits.
TEST(PngReader, EveryColourTypeAndDepthGivesItsColours) {
  for (const bool interlaced : {false, true}) {
    for (const unsigned bits : {1u, 2u, 4u, 8u, 16u}) {
      SCOPED_TRACE("greyscale, " + std::to_string(bits) + " bits, interlaced " +
                   std::to_string(interlaced));
      const unsigned most = (1u << bits) - 1;
      const std::vector<unsigned> grey = {0, most, most / 2, most, 0, 1};
      const Result<Picture> image = Read(MakePng({.Width = 3,
                                                  .Height = 2,
                                                  .Bits = static_cast<std::uint8_t>(bits),
                                                  .Type = SPNG_COLOR_TYPE_GRAYSCALE,
                                                  .Interlaced = interlaced,
                                                  .Samples = PackSamples(grey, 3, bits)}));
      ASSERT_TRUE(image.Ok()) << image.Error().Text;
      EXPECT_EQ(image->Width, 3);
      EXPECT_EQ(image->Height, -2);
      ASSERT_EQ(image->Colours.size(), 24u);
      for (std::size_t i = 0; i < 6; ++i) {
        const auto level =
            static_cast<unsigned char>(bits == 16 ? grey[i] >> 8 : grey[i] * 255 / most);
        EXPECT_EQ(image->Colours[4 * i], level) << i;
        EXPECT_EQ(image->Colours[4 * i + 2], level) << i;
        EXPECT_EQ(image->Colours[4 * i + 3], 255) << i;
      }
    }
    for (const unsigned bits : {8u, 16u}) {
      SCOPED_TRACE("RGB, RGBA, grey and alpha, " + std::to_string(bits) + " bits");
      // 8-bit levels, and at 16 bits the same levels as PNG writers widen them.
      const unsigned widen = bits == 16 ? 257 : 1;
      const Bytes rgba = {10, 20, 30, 255, 40,  50,  60,  0,   70, 80, 90, 128,
                          1,  2,  3,  255, 250, 251, 252, 255, 0,  0,  0,  1};
      std::vector<unsigned> rgb;
      std::vector<unsigned> withAlpha;
      std::vector<unsigned> greyAlpha;
      for (std::size_t i = 0; i < rgba.size(); ++i) {
        withAlpha.push_back(rgba[i] * widen);
        if (i % 4 != 3) rgb.push_back(rgba[i] * widen);
        if (i % 4 == 0 || i % 4 == 3) greyAlpha.push_back(rgba[i] * widen);
      }
      const auto b = static_cast<std::uint8_t>(bits);
      const Result<Picture> colour = Read(MakePng({.Width = 3,
                                                   .Height = 2,
                                                   .Bits = b,
                                                   .Type = SPNG_COLOR_TYPE_TRUECOLOR,
                                                   .Interlaced = interlaced,
                                                   .Samples = PackSamples(rgb, 9, bits)}));
      const Result<Picture> alpha = Read(MakePng({.Width = 3,
                                                  .Height = 2,
                                                  .Bits = b,
                                                  .Type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
                                                  .Interlaced = interlaced,
                                                  .Samples = PackSamples(withAlpha, 12, bits)}));
      const Result<Picture> greyWithAlpha =
          Read(MakePng({.Width = 3,
                        .Height = 2,
                        .Bits = b,
                        .Type = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                        .Interlaced = interlaced,
                        .Samples = PackSamples(greyAlpha, 6, bits)}));
      ASSERT_TRUE(colour.Ok() && alpha.Ok() && greyWithAlpha.Ok());
      EXPECT_EQ(alpha->Colours, rgba);
      Bytes opaque = rgba;
      Bytes greys = rgba;
      for (std::size_t i = 0; i < rgba.size(); i += 4) {
        opaque[i + 3] = 255;
        greys[i + 1] = greys[i + 2] = greys[i];
      }
      EXPECT_EQ(colour->Colours, opaque);
      EXPECT_EQ(greyWithAlpha->Colours, greys);
    }
    for (const unsigned bits : {1u, 2u, 4u, 8u}) {
      SCOPED_TRACE("indexed, " + std::to_string(bits) + " bits");
      const Bytes palette = matgen::SamplePalette(1u << bits);
      const unsigned most = (1u << bits) - 1;
      const std::vector<unsigned> indices = {0, most, 1, most / 2, 0, 1};
      spng_trns transparency{};
      transparency.n_type3_entries = 2;
      transparency.type3_alpha[0] = 0;
      transparency.type3_alpha[1] = 200;
      const Result<Picture> image = Read(MakePng({.Width = 3,
                                                  .Height = 2,
                                                  .Bits = static_cast<std::uint8_t>(bits),
                                                  .Type = SPNG_COLOR_TYPE_INDEXED,
                                                  .Interlaced = interlaced,
                                                  .Samples = PackSamples(indices, 3, bits),
                                                  .Palette = palette,
                                                  .Transparency = transparency}));
      ASSERT_TRUE(image.Ok()) << image.Error().Text;
      EXPECT_EQ(image->Palette, palette);
      EXPECT_EQ(image->Indices, Bytes(indices.begin(), indices.end()));
      Bytes alpha(palette.size() / 3, 255);
      alpha[0] = 0;
      alpha[1] = 200;
      EXPECT_EQ(image->PaletteAlpha, alpha);
    }
  }
}

// A tRNS chunk in an RGB or greyscale file names one colour that is
// transparent: those pixels read with alpha 0, every other one opaque.
TEST(PngReader, TheColourATransparencyChunkNamesReadsTransparent) {
  spng_trns key{};
  key.red = 40;
  key.green = 50;
  key.blue = 60;
  key.gray = 7;
  const Result<Picture> colour = Read(MakePng({.Width = 3,
                                               .Height = 1,
                                               .Bits = 8,
                                               .Type = SPNG_COLOR_TYPE_TRUECOLOR,
                                               .Samples = {40, 50, 60, 40, 50, 61, 1, 2, 3},
                                               .Transparency = key}));
  const Result<Picture> grey = Read(MakePng({.Width = 3,
                                             .Height = 1,
                                             .Bits = 8,
                                             .Type = SPNG_COLOR_TYPE_GRAYSCALE,
                                             .Samples = {7, 8, 7},
                                             .Transparency = key}));
  ASSERT_TRUE(colour.Ok() && grey.Ok());
  EXPECT_EQ(colour->Colours, (Bytes{40, 50, 60, 0, 40, 50, 61, 255, 1, 2, 3, 255}));
  EXPECT_EQ(grey->Colours, (Bytes{7, 7, 7, 0, 8, 8, 8, 255, 7, 7, 7, 0}));
}

// The writer's files: exactly the palette, the smallest depth, the MAT
// file's rows back in their order.
TEST(PngCodec, WhatTheWriterWritesReadsBackAsTheMatFileHoldsIt) {
  for (const std::uint32_t entries : {1u, 2u, 3u, 4u, 5u, 16u, 17u, 256u}) {
    for (const std::int32_t width : {1, 3, 8, 9}) {
      for (const std::int32_t height : {3, -3}) {
        for (const bool flip : {false, true}) {
          SCOPED_TRACE(std::to_string(entries) + " entries, " + std::to_string(width) + " x " +
                       std::to_string(height) + (flip ? ", flipped" : ""));
          const Bytes palette = matgen::SamplePalette(entries);
          Bytes pixels;
          for (std::int32_t i = 0; i < 3 * width; ++i) {
            pixels.push_back(
                static_cast<unsigned char>(static_cast<std::uint32_t>(i * 7) % entries));
          }
          const Result<Bytes> file = EncodeIndexedPng(width, height, palette, pixels, flip);
          ASSERT_TRUE(file.Ok());
          // The smallest depth that reaches every entry: IHDR's bit depth,
          // after the signature, IHDR's length and type, width and height.
          const unsigned bits = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
          EXPECT_EQ((*file)[24], bits);
          const Result<Picture> image = Read(*file);
          ASSERT_TRUE(image.Ok()) << image.Error().Text;
          EXPECT_EQ(image->Palette, palette);
          EXPECT_EQ(image->Height, height);
          Bytes expected = pixels;
          if (flip) {
            for (std::int32_t row = 0; row < 3; ++row) {
              std::copy_n(pixels.begin() + (2 - row) * width, width,
                          expected.begin() + row * width);
            }
          }
          EXPECT_EQ(image->Indices, expected);
        }
      }
    }
  }
}

// A tEXt chunk of `keyword` and `text`, put before the file's IEND.
Bytes WithText(Bytes file, const std::string& keyword, const std::string& text) {
  Bytes data(keyword.begin(), keyword.end());
  data.push_back(0);
  data.insert(data.end(), text.begin(), text.end());
  Bytes chunk;
  for (const int shift : {24, 16, 8, 0}) {
    chunk.push_back(static_cast<unsigned char>(data.size() >> shift));
  }
  for (const char c : std::string("tEXt")) chunk.push_back(static_cast<unsigned char>(c));
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc =
      crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<unsigned char>(crc >> shift));
  file.insert(file.end() - 12, chunk.begin(), chunk.end());
  return file;
}

// The texts that record a texture (row order, palette name) are taken where
// the file holds one of each, or several that agree; two that disagree are
// said, and neither is taken.
TEST(PngReader, RecordsThatDisagreeAreNeitherTaken) {
  const Bytes palette = matgen::SamplePalette(4);
  const Bytes pixels = {0, 1, 2, 3, 3, 2};
  const Result<Bytes> written = EncodeIndexedPng(3, 2, palette, pixels, false, "stone");
  ASSERT_TRUE(written.Ok());
  const struct {
    const char* Label;
    Bytes File;
    bool RowsRecorded;
    bool NameRecorded;
  } cases[] = {
      {"as written", *written, true, true},
      {"each twice, alike",
       WithText(WithText(*written, "MAT rows", "bottom-up"), "MAT palette", "stone"), true, true},
      {"rows twice, otherwise", WithText(*written, "MAT rows", "top-down"), false, true},
      {"the name twice, otherwise", WithText(*written, "MAT palette", "metal"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const Result<Picture> image = Read(c.File);
    ASSERT_TRUE(image.Ok()) << image.Error().Text;
    EXPECT_EQ(image->RowOrderRecorded, c.RowsRecorded);
    EXPECT_EQ(image->RecordedPaletteName.has_value(), c.NameRecorded);
    if (c.NameRecorded) {
      EXPECT_EQ(*image->RecordedPaletteName, "stone");
    }
    const bool warned =
        std::any_of(image->Warnings.begin(), image->Warnings.end(),
                    [](const Problem& p) { return p.Code == ProblemCode::RecordsDisagree; });
    EXPECT_EQ(warned, !c.RowsRecorded || !c.NameRecorded);
  }
}

// Text chunks of other keywords are passed over unread, however many and
// however large: 9 MiB of comments are more than the reader keeps of the
// chunks it reads, and the records among them are still read.
TEST(PngReader, TextsOfOtherKeywordsArePassedOverUnread) {
  const Result<Bytes> written =
      EncodeIndexedPng(3, 2, matgen::SamplePalette(4), Bytes{0, 1, 2, 3, 3, 2}, false, "stone");
  ASSERT_TRUE(written.Ok());
  Bytes file = *written;
  for (int i = 0; i < 9; ++i) file = WithText(file, "Comment", std::string(1 << 20, 'x'));
  file = WithText(file, "MAT palette", "stone");
  file = WithText(file, "Software", "an editor");
  const Result<Picture> image = Read(file);
  ASSERT_TRUE(image.Ok()) << image.Error().Text;
  EXPECT_TRUE(image->RowOrderRecorded);
  ASSERT_TRUE(image->RecordedPaletteName.has_value());
  EXPECT_EQ(*image->RecordedPaletteName, "stone");
  EXPECT_TRUE(image->Warnings.empty());
}

TEST(PngReader, EachBrokenFileHasItsCode) {
  const Bytes good = MakePng({.Width = 2, .Height = 2, .Samples = {0, 1, 2, 3}});
  Bytes crc = good;
  crc[29] ^= 1;  // inside IHDR's checksum
  Bytes cut = good;
  cut.resize(good.size() - 20);
  Bytes indexed = *EncodeIndexedPng(2, -2, matgen::SamplePalette(4), Bytes{0, 1, 2, 3}, false);
  // PLTE of 3 entries where the pixels reach 3: its length and checksum redone by hand.
  const Bytes beyond = MakePng({.Width = 2,
                                .Height = 1,
                                .Bits = 8,
                                .Type = SPNG_COLOR_TYPE_INDEXED,
                                .Samples = {0, 5},
                                .Palette = matgen::SamplePalette(3)});
  const struct {
    const char* Rule;
    Bytes File;
    ProblemCode Code;
  } cases[] = {
      {"a checksum wrong", crc, ProblemCode::PngDamaged},
      {"cut short", cut, ProblemCode::CutShort},
      {"an index beyond the palette", beyond, ProblemCode::IndexBeyondPalette},
  };
  for (const auto& c : cases) {
    const Result<Picture> image = Read(c.File);
    ASSERT_FALSE(image.Ok()) << c.Rule;
    EXPECT_EQ(ProblemCodeName(image.Error().Code), ProblemCodeName(c.Code))
        << c.Rule << ": " << image.Error().Text;
  }
  EXPECT_TRUE(Read(indexed).Ok());
}

// Refused before memory is taken for it: more pixels than allowed, or more
// rows than the file's data can hold however well it packs.
TEST(PngReader, AnImageLargerThanItsFileCanHoldIsRefusedBeforeItIsDecoded) {
  const Bytes small = MakePng({.Width = 2, .Height = 2, .Samples = {0, 1, 2, 3}});
  EXPECT_EQ(Read(small, 3).Error().Code, ProblemCode::ImageTooLarge);
  // IHDR claiming 40000 x 40000 in a file of a few dozen bytes.
  Bytes claim = small;
  const unsigned char size[] = {0, 0, 0x9C, 0x40};
  std::copy_n(size, 4, claim.begin() + 16);
  std::copy_n(size, 4, claim.begin() + 20);
  const auto checksum = static_cast<std::uint32_t>(crc32(0, claim.data() + 12, 17));
  for (std::size_t i = 0; i < 4; ++i)
    claim[29 + i] = static_cast<unsigned char>(checksum >> (24 - 8 * i));
  support::MemoryBytes bytes(claim);
  const Result<Picture> image = ReadPng(bytes, 1u << 31);
  ASSERT_FALSE(image.Ok());
  EXPECT_EQ(image.Error().Code, ProblemCode::CutShort);
  EXPECT_NE(image.Error().Text.find("cannot hold an image of 40000 x 40000"), std::string::npos)
      << image.Error().Text;
}

}  // namespace
}  // namespace formats

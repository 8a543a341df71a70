#include <gtest/gtest.h>

#include "formats/mat/mat_description.h"
#include "formats/mat/mat_writer.h"
#include "formats/mat/palette_file.h"
#include "formats/pixels/highest_index.h"
#include "support/bmp_builder.h"
#include "support/byte_source.h"
#include "support/iff_fixtures.h"

namespace formats {
namespace {

using namespace testing_support::iff_fixtures;
using support::MemoryBytes;

MatDescription Describe(const Bytes& file) {
  MemoryBytes bytes(file);
  return DescribeMat(bytes);
}

Bytes Encode(const matgen::MatImage& image, bool flip = false) {
  return EncodeMat({static_cast<std::int32_t>(image.Width), static_cast<std::int32_t>(image.Height),
                    image.Palette, image.PaletteName, image.Pixels},
                   flip);
}

// The encoder writes what the project's own generator writes, and the
// describer finds in it the size, the palette and the pixels it was given.
TEST(MatCodec, EncodedFilesDescribeAsTheirContent) {
  for (const std::uint32_t width : {1u, 3u, 64u}) {
    for (const std::uint32_t colours : {1u, 7u, 256u}) {
      for (const std::string name : {"", "wood", "odd"}) {
        const matgen::MatImage image = matgen::SampleImage(width, 5, colours, name);
        const Bytes file = Encode(image);
        SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(colours) + " colours, " +
                     "palette name \"" + name + "\"");
        EXPECT_EQ(file, matgen::MakeMat(image));

        MemoryBytes bytes(file);
        const MatDescription mat = DescribeMat(bytes);
        ASSERT_TRUE(mat.Readable) << mat.Problems.front().Text;
        EXPECT_TRUE(mat.Warnings.empty());
        EXPECT_EQ(*mat.Width, static_cast<std::int32_t>(width));
        EXPECT_EQ(*mat.Height, 5);
        EXPECT_EQ(mat.PixelBytes, static_cast<std::int32_t>(width * 5));
        const auto pixels = file.begin() + mat.Pixels->Offset + 8;
        EXPECT_EQ(Bytes(pixels, pixels + width * 5), image.Pixels);
        if (name.empty()) {
          EXPECT_FALSE(mat.PaletteName);
          EXPECT_EQ(ReadTriplets(bytes, *mat.PaletteData).Bytes, image.Palette);
        } else {
          EXPECT_EQ(mat.PaletteName, name);
        }
      }
    }
  }
}

TEST(MatCodec, FlippedRowsAreWrittenLastFirst) {
  const matgen::MatImage image{2, 3, {1, 2, 3}, "", {0, 1, 2, 3, 4, 5}};
  const MatDescription mat = Describe(Encode(image, true));
  const Bytes file = Encode(image, true);
  const auto pixels = file.begin() + mat.Pixels->Offset + 8;
  EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{4, 5, 2, 3, 0, 1}));
}

// The highest index, found in any piece of the scan and among the bytes
// asked for only, and 255 ending it early without a wrong answer.
TEST(MatCodec, HighestIndexOfThePixels) {
  Bytes pixels(3 << 20, 7);
  pixels[5] = 201;
  pixels[(1 << 20) + 5] = 254;
  pixels.back() = 255;
  MemoryBytes bytes(pixels);
  const auto all = static_cast<std::int64_t>(pixels.size());
  EXPECT_EQ(HighestIndex(bytes, 0, 0), 0);
  EXPECT_EQ(HighestIndex(bytes, 6, 1 << 20), 254);
  EXPECT_EQ(HighestIndex(bytes, 6, (1 << 20) - 1), 7);
  EXPECT_EQ(HighestIndex(bytes, 0, 1 << 20), 201);
  EXPECT_EQ(HighestIndex(bytes, 0, all - 1), 254);
  EXPECT_EQ(HighestIndex(bytes, 0, all), 255);
  EXPECT_EQ(HighestIndex(bytes, all - 1, 1), 255);
}

// An index equal to the count of entries is the first beyond the palette:
// the texts name it, and the pixel found is the one that holds it.
TEST(MatCodec, AnIndexEqualToTheEntriesIsBeyondThePalette) {
  EXPECT_EQ(IndexBeyondPalette(2, 3), std::nullopt);
  const std::optional<Problem> beyond = IndexBeyondPalette(3, 3);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->Text, "pixel index 3 is beyond the palette's 3 entries");
  const Bytes indices = {0, 1, 3, 2};
  EXPECT_EQ(PixelBeyondPalette(indices, 2, 2, 3), std::nullopt);
  const std::optional<Problem> pixel = PixelBeyondPalette(indices, 2, 3, 3);
  ASSERT_TRUE(pixel);
  EXPECT_EQ(pixel->Text, "pixel 1 of row 2 is index 3, beyond the palette's 3 entries");
}

// One broken file per rule, and the code of the first problem it has.
TEST(MatCodec, EachBrokenRuleHasItsCode) {
  const Bytes info = Chunk("INFO", matgen::LittleEndian32(2) + matgen::LittleEndian32(2));
  const Bytes pal = Form("PAL ", Chunk("CMAP", Bytes(6, 1)));
  const Bytes pixels = Chunk("PXLS", Bytes(4, 0));
  const struct {
    const char* Rule;
    Bytes File;
    ProblemCode Code;
  } cases[] = {
      {"no BITM", Form("ILBM", info + pal + pixels), ProblemCode::NotMat},
      {"no INFO", Form("BITM", pal + pixels), ProblemCode::InfoMissing},
      {"an INFO of four bytes", Form("BITM", Chunk("INFO", Bytes(4, 2)) + pal + pixels),
       ProblemCode::InfoCutShort},
      {"width 0",
       Form("BITM",
            Chunk("INFO", matgen::LittleEndian32(0) + matgen::LittleEndian32(2)) + pal + pixels),
       ProblemCode::SizeInvalid},
      {"no PXLS", Form("BITM", info + pal), ProblemCode::PixelsMissing},
      {"a negative PXLS length", Form("BITM", info + pal + ChunkWithLength("PXLS", 0x80000000, {})),
       ProblemCode::PixelsInvalid},
      {"pixels running past the end",
       Form("BITM", info + pal) + ChunkWithLength("PXLS", 40, Bytes(4, 0)), ProblemCode::CutShort},
      {"fewer pixels than the size", Form("BITM", info + pal + Chunk("PXLS", Bytes(3, 0))),
       ProblemCode::PixelsTooFew},
      {"no PAL", Form("BITM", info + pixels), ProblemCode::PaletteMissing},
      {"PAL the last entry", Form("BITM", info + pixels + Form("PAL ", {})),
       ProblemCode::PaletteMissing},
  };
  for (const auto& c : cases) {
    const MatDescription mat = Describe(c.File);
    ASSERT_FALSE(mat.Problems.empty()) << c.Rule;
    EXPECT_FALSE(mat.Readable) << c.Rule;
    EXPECT_EQ(ProblemCodeName(mat.Problems.front().Code), ProblemCodeName(c.Code))
        << c.Rule << ": " << mat.Problems.front().Text;
  }
  const MatDescription damaged = Describe(Form("BITM", info + pal + pixels) + Text("FORM"));
  ASSERT_FALSE(damaged.Problems.empty());
  EXPECT_EQ(damaged.Problems.front().Code, ProblemCode::Damaged);

  const MatDescription extra = Describe(Form("BITM", info + pal + Chunk("PXLS", Bytes(6, 0))));
  EXPECT_TRUE(extra.Readable);
  ASSERT_EQ(extra.Warnings.size(), 1u);
  EXPECT_EQ(extra.Warnings.front().Code, ProblemCode::PixelsExtra);
}

TEST(PaletteFile, TheFirstCmapIsThePaletteAndItsCutIsTold) {
  const Bytes first = {1, 2, 3, 4, 5, 6};
  const Bytes file = Form("PAL ", Chunk("CMAP", first) + Chunk("CMAP", Bytes(9, 7)));
  MemoryBytes bytes(file);
  const Result<PaletteTriplets> read = ReadPaletteFile(bytes, "p.pal");
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read->Bytes, first);
  EXPECT_FALSE(read->CutShort);

  Bytes cut = Form("PAL ", ChunkWithLength("CMAP", 9, Bytes(7, 1)));
  cut.pop_back();
  MemoryBytes cutBytes(cut);
  const Result<PaletteTriplets> partial = ReadPaletteFile(cutBytes, "p.pal");
  ASSERT_TRUE(partial.Ok());
  EXPECT_TRUE(partial->CutShort);
  EXPECT_EQ(partial->Bytes.size(), 6u);  // the whole triplets before the end

  const Bytes none = Form("PAL ", Chunk("NAME", Text("x")));
  MemoryBytes noneBytes(none);
  const Result<PaletteTriplets> missing = ReadPaletteFile(noneBytes, "p.pal");
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Error().Code, ProblemCode::PaletteFileWithoutCmap);
  EXPECT_EQ(missing.Error().Text, "palette file p.pal has no CMAP entry");
}

}  // namespace
}  // namespace formats

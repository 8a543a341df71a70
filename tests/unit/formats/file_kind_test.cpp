// The kind of a file from its first bytes, and the refusal that names it.
#include "formats/file_kind.h"

#include <gtest/gtest.h>

#include "support/bmp_builder.h"

namespace formats {
namespace {

using matgen::Bytes;
using matgen::Text;
using matgen::operator+;

FileKind Of(const Bytes& bytes) {
  support::MemoryBytes source(bytes);
  return KindOf(source);
}

TEST(FileKind, TheFirstBytesTellTheKind) {
  const struct {
    const char* What;
    Bytes File;
    FileKind Kind;
  } cases[] = {
      {"MAT", matgen::MakeMat(matgen::SampleImage(2, 2, 2)), FileKind::Mat},
      {"palette file", matgen::MakePaletteFile(matgen::SamplePalette(4)), FileKind::PaletteFile},
      {"BMP", matgen::ExpectedStandardBmp(matgen::SampleImage(2, 2, 2), matgen::SamplePalette(2)),
       FileKind::Bmp},
      {"PNG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}, FileKind::Png},
      {"JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, FileKind::Jpeg},
      {"GIF87a", Text("GIF87a") + Bytes(6, 0), FileKind::Gif},
      {"GIF89a", Text("GIF89a"), FileKind::Gif},
      {"empty", Bytes{}, FileKind::Empty},
      {"another IFF", matgen::Form("ILBM", matgen::Chunk("BMHD", Bytes(20, 0))), FileKind::Unknown},
      {"random", Bytes{0x13, 0x37, 0x00, 0xFF, 0x42}, FileKind::Unknown},
      {"PNG cut short", Bytes{0x89, 'P', 'N', 'G'}, FileKind::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(Of(c.File), c.Kind) << c.What;
}

TEST(FileKind, AFileOfAnotherKnownKindIsNamedInItsRefusal) {
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  support::MemoryBytes source(png);
  const std::optional<Problem> notBmp = WrongKind(source, {FileKind::Bmp});
  ASSERT_TRUE(notBmp);
  EXPECT_EQ(notBmp->Code, ProblemCode::NotBmp);
  EXPECT_EQ(notBmp->Text, "a PNG image, not a BMP file");
  const Bytes gif = Text("GIF89a");
  support::MemoryBytes gifSource(gif);
  const std::optional<Problem> notImage = WrongKind(gifSource, {FileKind::Bmp, FileKind::Png});
  ASSERT_TRUE(notImage);
  EXPECT_EQ(notImage->Code, ProblemCode::NotImage);
  EXPECT_EQ(notImage->Text, "a GIF image, not a BMP or PNG file");
  const Bytes palette = matgen::MakePaletteFile(matgen::SamplePalette(4));
  support::MemoryBytes paletteSource(palette);
  EXPECT_EQ(WrongKind(paletteSource, {FileKind::Mat})->Text, "a palette file, not a MAT file");
  // Its own kind, and no kind known: the readers say what is wrong.
  const Bytes text = Text("hello");
  support::MemoryBytes textSource(text);
  EXPECT_FALSE(WrongKind(textSource, {FileKind::Mat}));
  EXPECT_FALSE(WrongKind(source, {FileKind::Png}));
}

}  // namespace
}  // namespace formats

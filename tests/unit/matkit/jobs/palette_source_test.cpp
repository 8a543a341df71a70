// The one answer to "which palette does this file give?": each kind of file
// a palette comes from, the cut to 256 entries, what stands in the way, and
// the texts info and --verbose show.
#include "matkit/jobs/palette_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "matgen/mat_builder.h"
#include "matkit/jobs/palette_job.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace {

using matgen::Bytes;
using matkit::PaletteSource;
using testing_support::TempDir;

Bytes Triplets(std::size_t entries) {
  Bytes triplets(3 * entries, 7);
  for (std::size_t i = 0; i < entries; ++i) triplets[3 * i] = static_cast<unsigned char>(i);
  return triplets;
}

Bytes Mat(const Bytes& palette, const std::string& name = "") {
  return matgen::MakeMat({2, 1, palette, name, {0, 1}});
}

struct FileCase {
  const char* Rule;
  std::string Name;
  Bytes Content;
  std::size_t Entries;  // of the palette read; 0: refused
  std::string Text;     // info's text, or the refusal
};

TEST(PaletteSource, EachKindOfFileGivesItsPaletteOrSaysWhyNot) {
  TempDir dir;
  dir.MakeDirectory("pal");
  dir.Write("pal/base.pal", matgen::MakePaletteFile(Triplets(5)));
  dir.Write("pal/empty.pal", matgen::MakePaletteFile({}));
  const std::vector<FileCase> cases = {
      {"a MAT file's own colours", "own.mat", Mat(Triplets(3)), 3, "internal, 3 colours"},
      {"a MAT file's NAME", "named.mat", Mat({}, "base"), 5,
       "\"base\" in " + dir / "pal/base.pal" + ", 5 colours"},
      {"a GIMP palette", "p.gpl", matgen::Text("GIMP Palette\n1 2 3\n4 5 6\n"), 2,
       "a GIMP palette, 2 entries"},
      {"an indexed PNG file", "p.png",
       testing_support::MakePng({1, 1, 8, SPNG_COLOR_TYPE_INDEXED, false, {0}, Triplets(4)}), 4,
       "an indexed PNG file (8 bits), 4 entries"},
      {"more than 256 entries are cut, and the file's count kept", "many.mat", Mat(Triplets(300)),
       256, "internal, 300 colours"},
      {"a PNG file in colour has no palette", "rgb.png",
       testing_support::MakePng({1, 1, 8, SPNG_COLOR_TYPE_TRUECOLOR, false, {1, 2, 3}, {}}), 0,
       "an RGB PNG file (8 bits) has no palette"},
      {"a MAT file without entries", "none.mat", Mat({}), 0, "the palette has no entries"},
      {"a NAME whose file has no entries", "hollow.mat", Mat({}, "empty"), 0,
       "the palette has no entries"},
      {"a NAME that finds no file", "lost.mat", Mat({}, "gone"), 0, "palette \"gone\" not found"},
  };
  for (const FileCase& test : cases) {
    SCOPED_TRACE(test.Rule);
    dir.Write(test.Name, test.Content);
    const formats::Result<PaletteSource> read = matkit::PaletteOfFile(dir / test.Name, {{}});
    if (test.Entries == 0) {
      ASSERT_FALSE(read.Ok());
      EXPECT_EQ(read.Error().Text.substr(0, test.Text.size()), test.Text);
      continue;
    }
    ASSERT_TRUE(read.Ok()) << read.Error().Text;
    EXPECT_EQ(read->Entries(), test.Entries);
    EXPECT_EQ(matkit::DescribedText(*read), test.Text);
    EXPECT_EQ(read->Warnings.size(), test.Entries == 256 ? 1u : 0u);
  }
}

TEST(PaletteSource, VerboseTextsSayWhereThePaletteCameFrom) {
  TempDir dir;
  dir.Write("base.pal", matgen::MakePaletteFile(Triplets(5)));
  dir.Write("own.mat", Mat(Triplets(3)));
  dir.Write("named.mat", Mat({}, "base"));
  dir.Write("p.gpl", matgen::Text("GIMP Palette\n1 2 3\n"));
  const matkit::PalettePlaces places{{}};
  const auto of = [&](const std::string& name) {
    return *matkit::PaletteOfFile(dir / name, places);
  };
  EXPECT_EQ(matkit::UsedText(of("own.mat")), "internal, 3 colours");
  EXPECT_EQ(matkit::UsedText(of("own.mat"), true), "internal, 3 colours, as in " + dir / "own.mat");
  EXPECT_EQ(matkit::UsedText(of("p.gpl"), true), "internal, 1 colours, from " + dir / "p.gpl");
  EXPECT_EQ(matkit::UsedText(of("named.mat"), true), dir / "base.pal" + ", 5 colours");
  const formats::Result<PaletteSource> named =
      matkit::PaletteNamed(dir / "new.mat", "base", places);
  ASSERT_TRUE(named.Ok());
  EXPECT_EQ(named->Name, "base");
  EXPECT_EQ(matkit::UsedText(*named), dir / "base.pal" + ", 5 colours");
}

// A palette found by NAME is read once for the textures beside each other,
// and read again once its file or its sidecar is written (a later time,
// another size) or gone, or where another folder or --palette-dir would
// find another file.
TEST(PaletteSource, APaletteFileIsReadAgainOnceItChanges) {
  TempDir dir;
  dir.MakeDirectory("a/pal");
  dir.MakeDirectory("b/pal");
  dir.MakeDirectory("other");
  const std::string base = dir / "a/pal/base.pal";
  dir.Write("a/pal/base.pal", matgen::MakePaletteFile(Triplets(5)));
  dir.Write("b/pal/base.pal", matgen::MakePaletteFile(Triplets(6)));
  dir.Write("other/base.pal", matgen::MakePaletteFile(Triplets(7)));
  const auto entries = [&](const std::string& mat, std::vector<std::string> folders = {}) {
    const formats::Result<PaletteSource> named =
        matkit::PaletteNamed(dir / mat, "base", {std::move(folders)});
    return named.Ok() ? named->Entries() : 0;
  };
  EXPECT_EQ(entries("a/one.mat"), 5u);
  EXPECT_EQ(entries("a/two.mat"), 5u);
  EXPECT_EQ(entries("b/one.mat"), 6u);
  EXPECT_EQ(entries("a/one.mat", {dir / "other"}), 7u);

  // The same size, written later; then another size at the same time.
  const auto written = std::filesystem::last_write_time(base);
  Bytes edited = matgen::MakePaletteFile(Triplets(5));
  edited[20 + 3 * 5 - 1] = 99;  // the blue of the last entry, after the CMAP header
  dir.Write("a/pal/base.pal", edited);
  std::filesystem::last_write_time(base, written + std::chrono::seconds(2));
  const formats::Result<PaletteSource> again =
      matkit::PaletteNamed(dir / "a/one.mat", "base", {{}});
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(again->Triplets.back(), 99);
  dir.Write("a/pal/base.pal", matgen::MakePaletteFile(Triplets(4)));
  std::filesystem::last_write_time(base, written + std::chrono::seconds(2));
  EXPECT_EQ(entries("a/one.mat"), 4u);

  // Its sidecar, written, changed and removed, is read again each time.
  const auto reserved = [&] {
    return formats::EntryRangesText(
        matkit::PaletteNamed(dir / "a/one.mat", "base", {{}})->Use.Reserved);
  };
  EXPECT_EQ(reserved(), "none");
  dir.Write("a/pal/base.pal.json", matgen::Text(R"({"reserve": "1"})"));
  EXPECT_EQ(reserved(), "1");
  dir.Write("a/pal/base.pal.json", matgen::Text(R"({"reserve": "2-3"})"));
  EXPECT_EQ(reserved(), "2-3");
  std::filesystem::remove(dir / "a/pal/base.pal.json");
  EXPECT_EQ(reserved(), "none");
  std::filesystem::remove(base);
  EXPECT_EQ(entries("a/one.mat"), 0u);
}

// A palette written out is named after its NAME, else after its file
// without the extension; a name that is all extension is kept whole.
TEST(PaletteSource, APaletteWrittenOutKeepsItsName) {
  const struct {
    const char* File;
    std::optional<std::string> Name;
    const char* Title;
  } cases[] = {{"pal/metal.gpl", {}, "metal"},          {"tex/a.b.pal", {}, "a.b"},
               {"tex/.hidden", {}, ".hidden"},          {"tex/plain", {}, "plain"},
               {"tex/pal/stone.pal", "Stone", "Stone"}, {"tex/pal/x.pal", "x\n9 9 9", "x9 9 9"}};
  for (const auto& test : cases) {
    PaletteSource palette;
    palette.File = test.File;
    palette.Name = test.Name;
    EXPECT_EQ(matkit::PaletteTitle(palette), test.Title) << test.File;
  }
}

}  // namespace

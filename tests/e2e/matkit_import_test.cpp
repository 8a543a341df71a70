// matkit import: the BMP files it reads, the MAT files it writes byte for
// byte, the round trip with export and with corvane, and every file it
// refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "formats/colour/palette_mapping.h"
#include "support/bmp_builder.h"
#include "support/iff_fixtures.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace testing_support::iff_fixtures;

// Gives the two's complement of a row count as the unsigned 32-bit value a MatImage height holds:
// 3 becomes 4294967293. A height stored this way marks an image whose rows run top-down, so pixel
// counts have to be worked out from the positive number, not from this one.
std::uint32_t Negative(std::int32_t rows) { return static_cast<std::uint32_t>(-rows); }

// Indices that vary from pixel to pixel, below `colours`.
Bytes Scattered(std::size_t count, std::uint32_t colours, std::uint32_t seed) {
  // `colours` is used as a divisor, so it must be at least 1, and with at most 256 the remainder
  // fits the byte it is stored in. The same seed gives the same pixels on each run, so a failing
  // image can be made again.
  Bytes indices(count);
  for (unsigned char& index : indices) {
    // The unsigned product wraps at 32 bits, which the generator relies on. The index is taken
    // from bit 16 upwards because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    index = static_cast<unsigned char>((seed >> 16) % colours);
  }
  return indices;
}

// Adds to the shared matkit folder fixture the comparison that the round trip tests end with: each
// MAT file they started from against the one import wrote.
class MatkitImport : public MatkitFolder {
 protected:
  // Every MAT file of `from` has come back as the same bytes in `back`.
  void ExpectSameFiles(const std::string& from, const std::string& back,
                       const std::string& backExtension = ".mat") {
    // An empty folder would let the loop below pass without comparing anything, so it counts as a
    // failure. An ASSERT here leaves only this helper, not the test that called it; the test runs
    // on but is still marked as failed.
    const std::vector<std::string> names = FilesIn(Dir / from);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
      // Other files may lie in the folder and have no counterpart to compare. The test also
      // guarantees that a name has at least four characters, so the subtraction on the next line
      // cannot wrap.
      if (!name.ends_with(".mat")) continue;
      // Swaps the extension and the folder: w101h1.mat of mats is looked for as back/w101h1.mat.
      const std::string returned = back + "/" + name.substr(0, name.size() - 4) + backExtension;
      // Stops at the first file that is absent, before trying to read it; files that merely differ
      // are reported one after another.
      ASSERT_TRUE(Dir.Exists(returned)) << returned;
      EXPECT_EQ(Dir.Read(returned), Dir.Read(from + "/" + name)) << from << "/" << name;
    }
  }
};

// The heart of import: every canonical MAT file comes back as it was, from
// matkit's BMP (with and without --flip, internal and external palettes)
// and from corvane's unpadded one.
TEST_F(MatkitImport, ExportThenImportGivesBackTheSameBytes) {
  Dir.MakeDirectory("mats");
  // Widths 1 to 70 with heights 1 to 9 give 630 images. The widths leave every remainder when
  // divided by 4, so rows of one byte a pixel need each possible padding from 0 to 3 bytes, and
  // one-row images are among them.
  for (std::uint32_t width = 1; width <= 70; ++width) {
    for (std::int32_t height = 1; height <= 9; ++height) {
      // Spreads the palette sizes over 1 to 256 without random numbers. Width 1 and height 1 give
      // 1 + 48 = 49 entries; width 70 and height 9 give 1 + 2689 % 256 = 130.
      const std::uint32_t colours =
          1 + (width * 37 + static_cast<std::uint32_t>(height) * 11) % 256;
      MatImage image;
      image.Width = width;
      // One image in seven along each height is stored top-down, the first of them being width 1
      // with height 6. Both row orders thus go through the same export and import runs.
      image.Height = (width + static_cast<std::uint32_t>(height)) % 7 == 0
                         ? Negative(height)
                         : static_cast<std::uint32_t>(height);
      image.Palette = matgen::SamplePalette(colours);
      // The count uses the loop's positive height, since image.Height may hold a wrapped negative.
      // The seed differs for each image because the height stays below 10: width 12 and height 3
      // give 123, which no other pair gives.
      image.Pixels = Scattered(width * static_cast<std::uint32_t>(height), colours,
                               width * 10 + static_cast<std::uint32_t>(height));
      // Adding 100 keeps the width at three digits, w101 to w170, so the names sort in the order
      // of the widths.
      Dir.Write("mats/w" + std::to_string(100 + width) + "h" + std::to_string(height) + ".mat",
                matgen::MakeMat(image));
    }
  }
  // Palette files of 1, 77 and 256 entries, named by the MAT files.
  Dir.MakeDirectory("pal");
  // The sizes are the two ends of what a one-byte index can reach and one in between that fills
  // neither 16 nor 256 entries.
  const struct {
    std::uint32_t Colours;
    std::string Name;
  } palettes[] = {{1, "p1"}, {77, "p77"}, {256, "p256"}};
  for (const auto& [colours, name] : palettes) {
    Dir.MakeDirectory("ext-" + name);
    Dir.Write("pal/" + name + ".pal", matgen::MakePaletteFile(matgen::SamplePalette(colours)));
    // Steps of 3 still reach each remainder by 4, so the paddings are covered with 24 files a
    // palette instead of 70.
    for (std::uint32_t width = 1; width <= 70; width += 3) {
      MatImage image;
      image.Width = width;
      // The heights are positive here, so width times image.Height is the true pixel count.
      image.Height = 1 + width % 9;
      image.PaletteName = name;
      image.Pixels = Scattered(width * image.Height, colours, width);
      Dir.Write("ext-" + name + "/e" + std::to_string(100 + width) + ".mat",
                matgen::MakeMat(image));
    }
  }

  // The same steps run for both image formats import reads. PNG has no row padding or bottom-up
  // order of its own, so it checks the rows by another path.
  for (const char* format : {"bmp", "png"}) {
    SCOPED_TRACE(format);
    for (const bool flip : {false, true}) {
      // --flip is given to both commands or to neither. Export turns the rows over and import
      // turns them back, so the bytes must match in either case.
      const std::vector<std::string> flipped =
          flip ? std::vector<std::string>{"--flip"} : std::vector<std::string>{};
      std::vector<std::string> exporting{"export", "-q", "--format", format, "-o", "img", "mats"};
      std::vector<std::string> importing{"import", "-q", "-o", "back", "img"};
      // The flag goes in behind the first word, which has to stay the command name. An empty list
      // inserts nothing.
      exporting.insert(exporting.begin() + 1, flipped.begin(), flipped.end());
      importing.insert(importing.begin() + 1, flipped.begin(), flipped.end());
      // Both folders are emptied before each pass. Images of the other format would claim the same
      // MAT names, and without -f import keeps a target that exists and ends with exit code 1, so
      // old results would fail the run or be compared in place of new ones.
      std::filesystem::remove_all(Dir / "img");
      std::filesystem::remove_all(Dir / "back");
      RunResult run = RunMatkit(Dir.Path(), exporting);
      ASSERT_EQ(run.ExitCode, 0) << run.Errors;
      run = RunMatkit(Dir.Path(), importing);
      ASSERT_EQ(run.ExitCode, 0) << run.Errors;
      // With -q a successful import prints no line for the files it converted.
      EXPECT_EQ(run.Output, "");
      ExpectSameFiles("mats", "back");
    }

    for (const char* name : {"p1", "p77", "p256"}) {
      const std::string folder = std::string("ext-") + name;
      // The format is part of the folder name, as in bmp-ext-p77, so each pass writes into new
      // folders and nothing has to be removed first.
      const std::string images = std::string(format) + "-" + folder;
      RunResult run =
          RunMatkit(Dir.Path(), {"export", "-q", "--format", format, "-o", images, folder});
      ASSERT_EQ(run.ExitCode, 0) << run.Errors;
      // The image carries colours but the original MAT file carries only a palette name. The name
      // has to be given again for import to write a NAME entry; otherwise the file could not match
      // the original byte for byte.
      run = RunMatkit(Dir.Path(),
                      {"import", "-q", "--palette-name", name, "-o", "back-" + images, images});
      ASSERT_EQ(run.ExitCode, 0) << run.Errors;
      ExpectSameFiles(folder, "back-" + images);
    }
  }

  // corvane's files: the classic header, rows unpadded.
  std::filesystem::copy(Dir / "mats", Dir / "classic");
  // A copy without options takes the files directly inside the folder, which is enough for these
  // flat ones. It also creates classic-ext, which must exist before pal is copied beneath it on
  // the next line.
  std::filesystem::copy(Dir / "ext-p77", Dir / "classic-ext");
  std::filesystem::copy(Dir / "pal", Dir / "classic-ext/pal");
  // corvane runs with the folder itself as its working directory, which is why the palette files
  // were copied into classic-ext. Its BMP files are then read from the same folder, beside the
  // copied MAT files.
  for (const char* folder : {"classic", "classic-ext"}) {
    const RunResult run = RunProgram(Dir / folder, {"*.mat"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
  }
  // The output goes to a folder of its own: the MAT files in classic have the names import would
  // write, and without -f they would be kept and the run would fail.
  RunResult run = RunMatkit(Dir.Path(), {"import", "-q", "-o", "classic-back", "classic"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  ExpectSameFiles("mats", "classic-back");
  // These files name p77 and hold no colours themselves, so the option is needed here as it was
  // for matkit's own images.
  run = RunMatkit(Dir.Path(), {"import", "-q", "--palette-name", "p77", "-o", "classic-ext-back",
                               "classic-ext"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  ExpectSameFiles("ext-p77", "classic-ext-back");
}

// Each kind of BMP file import reads, built field by field, and the MAT
// file it must give.
TEST_F(MatkitImport, ReadsEveryKindOfPaletteBmp) {
  const Bytes palette8 = matgen::SamplePalette(8);
  const Bytes palette16 = matgen::SamplePalette(16);
  const Bytes indices = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1};  // 5 x 3
  const struct {
    const char* Kind;
    BmpFixture Bmp;
    MatImage Mat;
  } cases[] = {
      {"8 bits, rows padded",
       {.Width = 5, .Height = 3, .Palette = palette8, .Data = PackRows(indices, 5, 8)},
       {5, 3, palette8, "", indices}},
      {"8 bits, top-down",
       {.Width = 5, .Height = -3, .Palette = palette8, .Data = PackRows(indices, 5, 8)},
       {5, Negative(3), palette8, "", indices}},
      {"colours used 3",
       {.Width = 3, .Height = 1, .ColoursUsed = 3, .Palette = palette8, .Data = {2, 1, 0, 0}},
       {3, 1, Bytes(palette8.begin(), palette8.begin() + 9), "", {2, 1, 0}}},
      {"the classic converter's file: size 0, rows unpadded",
       {.Width = 5,
        .Height = 3,
        .Palette = palette8,
        .Data = indices,
        .FileSize = 0,
        .ImageSize = 0},
       {5, 3, palette8, "", indices}},
      {"4 bits, fewer palette entries than 16 before the pixels",
       {.Width = 5,
        .Height = 3,
        .Bits = 4,
        .Palette = Bytes(palette8.begin(), palette8.begin() + 15),
        .Data = PackRows({0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 1, 1, 1, 1, 1}, 5, 4)},
       {5,
        3,
        Bytes(palette8.begin(), palette8.begin() + 15),
        "",
        {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 1, 1, 1, 1, 1}}},
      {"1 bit, OS/2 header",
       {.HeaderSize = 12,
        .Width = 10,
        .Height = 2,
        .Bits = 1,
        .Palette = {0, 0, 0, 255, 255, 255},
        .Data = PackRows({1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, 10, 1)},
       {10, 2, {0, 0, 0, 255, 255, 255}, "", {1, 0, 1, 1, 0, 0, 1, 1, 1, 0,
                                              0, 1, 0, 0, 0, 0, 0, 0, 0, 1}}},
      {"52-byte header",
       {.HeaderSize = 52,
        .Width = 5,
        .Height = 3,
        .Palette = palette8,
        .Data = PackRows(indices, 5, 8)},
       {5, 3, palette8, "", indices}},
      {"56-byte header",
       {.HeaderSize = 56,
        .Width = 5,
        .Height = 3,
        .Palette = palette8,
        .Data = PackRows(indices, 5, 8)},
       {5, 3, palette8, "", indices}},
      {"108-byte header",
       {.HeaderSize = 108,
        .Width = 5,
        .Height = 3,
        .Palette = palette8,
        .Data = PackRows(indices, 5, 8)},
       {5, 3, palette8, "", indices}},
      {"124-byte header",
       {.HeaderSize = 124,
        .Width = 5,
        .Height = 3,
        .Palette = palette8,
        .Data = PackRows(indices, 5, 8)},
       {5, 3, palette8, "", indices}},
      // A run, indices as they stand (odd: padded), the end of a row, a
      // move over pixels left 0, the end of the image.
      {"RLE8",
       {.Width = 6, .Height = 3, .Compression = 1, .Palette = palette8, .Data = {3, 7, 0, 3, 1,
                                                                                 2, 3, 0, 0, 0,
                                                                                 2, 5, 0, 2, 2,
                                                                                 1, 2, 4, 0, 1}},
       {6, 3, palette8, "", {7, 7, 7, 1, 2, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4}}},
      // ImageMagick codes each row with its padding.
      {"RLE8, a row coded with its padding",
       {.Width = 3,
        .Height = 2,
        .Compression = 1,
        .Palette = palette8,
        .Data = {4, 5, 0, 0, 0, 4, 1, 2, 3, 6, 0, 1}},
       {3, 2, palette8, "", {5, 5, 5, 1, 2, 3}}},
      {"RLE4",
       {.Width = 5,
        .Height = 2,
        .Bits = 4,
        .Compression = 2,
        .Palette = palette16,
        .Data = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1}},
       {5, 2, palette16, "", {1, 2, 1, 2, 1, 3, 4, 5, 6, 6}}},
  };
  for (const auto& c : cases) {
    Dir.Write("in.bmp", MakeBmp(c.Bmp));
    std::filesystem::remove(Dir / "in.mat");
    const RunResult run = RunMatkit(Dir.Path(), {"import", "in.bmp"});
    EXPECT_EQ(run.ExitCode, 0) << c.Kind << ": " << run.Errors;
    const std::size_t colours = c.Mat.Palette.size() / 3;
    EXPECT_EQ(run.Output, Joined({Converted("in.bmp", "in.mat") + " (new, its own " +
                                  std::to_string(colours) + " colours)"}))
        << c.Kind;
    EXPECT_EQ(Dir.Read("in.mat"), matgen::MakeMat(c.Mat)) << c.Kind;
  }
}

// One small broken file for each rule: its line, and no MAT file.
TEST_F(MatkitImport, RefusesEveryInconsistency) {
  const Bytes palette4 = matgen::SamplePalette(4);
  // The base that each broken file is made from. It is 4 pixels wide, so at 8 bits a row is
  // exactly 4 bytes and needs no padding, and the byte counts in the table can be read straight
  // off the data.
  const BmpFixture good{.Width = 4,
                        .Height = 2,
                        .Palette = palette4,
                        .Data = PackRows({0, 1, 2, 3, 3, 2, 1, 0}, 4, 8)};
  // Works on a copy of the good fixture, so one case's change never reaches the next and the file
  // differs from a readable one only in what the case is about.
  const auto with = [&](auto change) {
    BmpFixture fixture = good;
    change(fixture);
    return MakeBmp(fixture);
  };
  // Builds an RLE file on the good fixture, 4 pixels wide and 2 rows high unless a height is
  // given. The data is written as it stands, so a case can leave out any code it wants.
  const auto rle = [&](std::uint32_t compression, std::uint32_t bits, const Bytes& data,
                       std::int32_t height = 2) {
    return with([&](BmpFixture& s) {
      s.Compression = compression, s.Bits = bits, s.Height = height, s.Data = data;
    });
  };
  // The common end of the messages for BMP files that hold a whole JPEG or PNG image.
  const std::string notRead = ", which import does not read: save it as PNG or as a plain BMP file";
  // Its length goes into two expected messages. The cases that use it change only a header field,
  // so their files are as long as this one.
  const Bytes goodFile = MakeBmp(good);
  // A size field of 0 is accepted, as the classic converter's file shows, so the check for a file
  // shorter than its size field stays out of the way. The 30 bytes left are the 14 of the file
  // header and 16 of the 40 of the info header.
  Bytes cutInHeader = with([](BmpFixture& s) { s.FileSize = 0; });
  cutInHeader.resize(30);
  BmpFixture beyond = good;
  // Rows are 4 bytes, so byte 5 is the second pixel of the second row. The message counts from 1
  // and calls it pixel 2 of row 2.
  beyond.Data[5] = 9;
  // Each message shows how far the reader got. At 16 bits a row of 4 pixels needs 8 bytes, so the
  // base's 8 bytes are 1 row of 2. In the RLE4 case a row of 4 pixels is 2 bytes, padded to 4,
  // which leaves room for 8 indices, and the run of 9 passes it. The cut before the pad byte has
  // three indices, an odd count, and lacks the byte that makes it even.
  const struct {
    const char* Rule;
    Bytes File;
    std::string Problem;
  } cases[] = {
      {"another kind of image", Text("GIF89a, not a bitmap at all"),
       "a GIF image, not a BMP or PNG file"},
      {"no BM", Text("just some text"), "not a BMP or PNG file"},
      {"size field beyond the file", with([](BmpFixture& s) { s.FileSize = 9999; }),
       "cut short: its header gives 9999 bytes, the file has " + std::to_string(goodFile.size())},
      {"unknown header size", with([](BmpFixture& s) { s.HeaderSize = 32; }),
       "an info header of 32 bytes: import reads those of 12, 16 and 64 (OS/2), 40, 52, 56, 108 "
       "and 124 bytes"},
      {"cut inside the info header", cutInHeader, "cut short inside its info header"},
      {"24 bits, and no palette to map onto", with([](BmpFixture& s) {
         // The 32 bytes are 4 x 2 pixels of four channels, a complete image. Nothing is wrong with
         // the data, so the lack of a palette is what gets reported.
         s.Bits = 24, s.Palette.clear(), s.Data = PackColours(Bytes(32, 7), 4, 24);
       }),
       "a 24-bit BMP file has no palette of its own: --palette, --palette-name or --onto names "
       "the one to map it onto"},
      {"16 bits, a row missing", with([](BmpFixture& s) { s.Bits = 16; }),
       "its pixel data holds 1 of its 2 rows"},
      {"bit fields of 8 bits", with([](BmpFixture& s) { s.Compression = 3; }),
       "compression 3 with 8 bits per pixel, which no BMP file has"},
      {"JPEG", with([](BmpFixture& s) { s.Compression = 4; }),
       "a BMP file holding a JPEG image" + notRead},
      {"PNG", with([](BmpFixture& s) { s.Compression = 5; }),
       "a BMP file holding a PNG image" + notRead},
      {"12 bits", with([](BmpFixture& s) { s.Bits = 12; }),
       "12 bits per pixel: import reads 1, 2, 4, 8, 16, 24 and 32"},
      {"unknown compression", with([](BmpFixture& s) { s.Compression = 9; }),
       "compression 9 with 8 bits per pixel, which no BMP file has"},
      {"RLE8 of 4 bits", with([](BmpFixture& s) { s.Compression = 1, s.Bits = 4; }),
       "RLE8 compression with 4 bits per pixel"},
      {"two planes", with([](BmpFixture& s) { s.Planes = 2; }), "2 planes: a BMP file has 1"},
      {"width 0", with([](BmpFixture& s) { s.Width = 0; }), "width 0: at least 1 needed"},
      {"negative width", with([](BmpFixture& s) { s.Width = -4; }), "width -4: at least 1 needed"},
      {"height 0", with([](BmpFixture& s) { s.Height = 0; }), "height 0"},
      {"RLE top-down", rle(1, 8, {0, 1}, -2),
       "rows top-down (a negative height) in an RLE-compressed file"},
      {"larger than a MAT file", with([](BmpFixture& s) {
         // 65536 x 65536 is 2 to the 32nd, which wraps to 0 in 32 bits; a size check made on the
         // wrapped product would let it through. RLE lets the file declare such a size with two
         // bytes of data.
         s.Compression = 1, s.Width = 65536, s.Height = 65536, s.Data = {0, 1};
       }),
       "an image of 65536 x 65536 pixels, more than a MAT file holds"},
      {"pixels inside the headers", with([](BmpFixture& s) { s.PixelOffset = 20; }),
       "its pixels at offset 20 lie inside its headers"},
      {"pixels beyond the file", with([](BmpFixture& s) { s.PixelOffset = 5000; }),
       "its pixels at offset 5000 lie beyond the end of the file (" +
           std::to_string(goodFile.size()) + " bytes)"},
      {"no palette", with([](BmpFixture& s) { s.Palette.clear(); }),
       "no palette before its pixels"},
      {"a row missing", with([](BmpFixture& s) { s.Data.resize(4); }),
       "its pixel data holds 1 of its 2 rows"},
      {"index beyond the palette", MakeBmp(beyond),
       "pixel 2 of row 2 is index 9, beyond the palette's 4 entries"},
      {"RLE run past its row", rle(1, 8, {5, 1, 0, 1}),
       "an RLE run passes the end of row 1 (4 pixels, 4 with its padding)"},
      {"RLE4 indices past their row and its padding",
       rle(2, 4, {0, 9, 0x12, 0x12, 0x12, 0x12, 0x10, 0, 0, 1}),
       "an RLE run passes the end of row 1 (4 pixels, 8 with its padding)"},
      {"RLE without its end", rle(1, 8, {4, 1, 0, 0}),
       "RLE data ends before its end-of-image code"},
      {"RLE rows beyond the image", rle(1, 8, {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}),
       "RLE data holds more rows than the image's height of 2"},
      {"RLE move out of the image", rle(1, 8, {0, 2, 5, 0, 0, 1}), "an RLE move leaves the image"},
      {"RLE cut inside a move", rle(1, 8, {0, 2, 1}), "RLE data ends inside a move"},
      {"RLE cut inside indices", rle(1, 8, {0, 4, 1, 2}), "RLE data ends inside a run of indices"},
      {"RLE cut before the pad byte of odd indices", rle(1, 8, {0, 3, 1, 2, 3}),
       "RLE data ends inside a run of indices"},
      {"RLE image size beyond the file", with([](BmpFixture& s) {
         // The size field claims 999 bytes where two follow. The two are a valid end-of-image
         // code, so the field alone is at fault.
         s.Compression = 1, s.ImageSize = 999, s.Data = {0, 1};
       }),
       "RLE data of 999 bytes runs past the end of the file"},
  };
  Dir.MakeDirectory("bad");
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Numbers from 100 have three digits each, so the files sort in the order of the table and the
    // problems can be collected in the order the program prints them.
    const std::string name = "bad/m" + std::to_string(100 + i) + ".bmp";
    Dir.Write(name, cases[i].File);
    problems.push_back(Problem(name, cases[i].Problem));
  }
  // The summary comes after the lines for the files and counts them all as failed.
  problems.push_back("0 converted, " + std::to_string(std::size(cases)) + " failed");
  // One run over the folder takes all the cases, which also shows that a refused file does not
  // stop the ones after it.
  const RunResult run = RunMatkit(Dir.Path(), {"import", "bad"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  // The whole error text is compared, so an extra line, a lost line or a changed order fails as
  // well.
  EXPECT_EQ(run.Errors, Joined(problems));
  EXPECT_EQ(FilesIn(Dir / "bad").size(), std::size(cases));  // no MAT file among them
}

// A folder means its BMP files in any case; targets kept, then forced.
TEST_F(MatkitImport, ConvertsFoldersAndKeepsExistingTargets) {
  Dir.MakeDirectory("edit");
  const Bytes palette = matgen::SamplePalette(4);
  const Bytes pixels = {0, 1, 2, 3, 3, 2};
  Dir.Write("edit/a.bmp",
            MakeBmp({.Width = 3, .Height = 2, .Palette = palette, .Data = PackRows(pixels, 3, 8)}));
  Dir.Write(
      "edit/B.BMP",
      MakeBmp({.Width = 2, .Height = -3, .Palette = palette, .Data = PackRows(pixels, 2, 8)}));
  Dir.Write("edit/notes.txt", Text("not a picture"));
  RunResult run = RunMatkit(Dir.Path(), {"import", "-o", "mats", "edit"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output,
            Joined({Converted("edit/B.BMP", "mats/B.mat") + " (new, its own 4 colours)",
                    Converted("edit/a.bmp", "mats/a.mat") + " (new, its own 4 colours)"}));
  EXPECT_EQ(Dir.Read("mats/a.mat"), matgen::MakeMat({3, 2, palette, "", pixels}));
  EXPECT_EQ(Dir.Read("mats/B.mat"), matgen::MakeMat({2, Negative(3), palette, "", pixels}));

  Dir.Write("mats/a.mat", Text("hand-made"));
  run = RunMatkit(Dir.Path(), {"import", "-o", "mats", "edit"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(
      run.Errors,
      Joined({Problem("edit/B.BMP", Native("mats/B.mat") + " exists, kept (--force replaces it)"),
              Problem("edit/a.bmp", Native("mats/a.mat") + " exists, kept (--force replaces it)"),
              "0 converted, 2 kept"}));
  EXPECT_EQ(Dir.Read("mats/a.mat"), Text("hand-made"));
  // Forced, a target that is no MAT file gives no palette to keep: the
  // image's own is asked for.
  run = RunMatkit(Dir.Path(), {"import", "-f", "-q", "-o", "mats", Native("edit/a.bmp")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Errors.starts_with(
      Problem("edit/a.bmp", "the MAT file it replaces cannot give its palette: ")))
      << run.Errors;
  EXPECT_EQ(Dir.Read("mats/a.mat"), Text("hand-made"));
  // Nor is it replaced with any palette: import writes over MAT files only.
  run = RunMatkit(Dir.Path(), {"import", "-f", "-q", "--own-palette", "-o", "mats", "edit"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(
      run.Errors,
      Joined({Problem("edit/a.bmp", Native("mats/a.mat") + " is not a MAT file: import replaces "
                                                           "MAT files only")}));
  EXPECT_EQ(Dir.Read("mats/a.mat"), Text("hand-made"));
  std::filesystem::remove(Dir / "mats/a.mat");
  run = RunMatkit(Dir.Path(), {"import", "-f", "-q", "--own-palette", "-o", "mats", "edit"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("mats/a.mat"), matgen::MakeMat({3, 2, palette, "", pixels}));
}

// A texture is written over a MAT file, an empty file or a new name, and
// nothing else, with -f or not: never through a pipe or a device (which
// stay what they are), over a file of another kind, or over the palette
// file it maps onto.
TEST_F(MatkitImport, ATargetIsAMatFileOrANewName) {
  const Bytes palette = matgen::SamplePalette(4);
  const Bytes pixels = {0, 1, 2, 3, 3, 2};
  Dir.MakeDirectory("pal");
  Dir.Write("pal/base.pal", matgen::MakePaletteFile(palette));
  Dir.Write("a.bmp",
            MakeBmp({.Width = 3, .Height = 2, .Palette = palette, .Data = PackRows(pixels, 3, 8)}));
  Dir.Write("notes.txt", Text("the game's notes\n"));
  Dir.Write("empty.mat", Bytes{});
  const bool posix = !Target().Windows;
  if (posix) {
    ASSERT_EQ(::mkfifo((Dir / "pipe.mat").c_str(), 0644), 0);
  }
  const bool device = posix && ::geteuid() == 0 &&
                      ::mknod((Dir / "null.mat").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  const struct {
    const char* Target;
    bool Written;
    const char* Code;
  } cases[] = {
      {"new.mat", true, nullptr},
      {"empty.mat", true, nullptr},
      {"notes.txt", false, "target-foreign"},
      {"pal/base.pal", false, "target-foreign"},
      {"pipe.mat", false, "target-not-a-file"},
      {"null.mat", false, "target-not-a-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target);
    if (std::string(c.Target) == "pipe.mat" && !posix) continue;
    if (std::string(c.Target) == "null.mat" && !device) continue;
    const bool plain = std::filesystem::is_regular_file(Dir / c.Target);
    const Bytes before = plain ? Dir.Read(c.Target) : Bytes{};
    const RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "--json", "--palette-name", "base",
                                                 "--to", Native(c.Target), "a.bmp"});
    if (c.Written) {
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      EXPECT_EQ(Dir.Read(c.Target), matgen::MakeMat({3, 2, {}, "base", pixels}));
      continue;
    }
    EXPECT_EQ(run.ExitCode, 1) << run.Errors;
    EXPECT_EQ(nlohmann::json::parse(run.Output)[0]["code"], c.Code) << run.Output;
    if (plain) {
      EXPECT_EQ(Dir.Read(c.Target), before);
    } else {
      EXPECT_FALSE(std::filesystem::is_regular_file(Dir / c.Target));
    }
  }
}

// Edits of a texture not made yet, in two formats and two letter cases,
// give one texture, from the newest; --to names the one texture written,
// whatever spellings of another stand beside it.
TEST_F(MatkitImport, EditsGiveOneTextureAndToNamesIt) {
  const Bytes palette = matgen::SamplePalette(4);
  const Bytes older = {0, 1, 2, 3, 3, 2};
  const Bytes newer = {3, 3, 3, 3, 3, 3};
  Dir.Write("Wall.png", testing_support::MakePng({.Width = 3,
                                                  .Height = 2,
                                                  .Bits = 8,
                                                  .Type = SPNG_COLOR_TYPE_INDEXED,
                                                  .Samples = older,
                                                  .Palette = palette}));
  std::filesystem::last_write_time(
      Dir / "Wall.png", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  Dir.Write("wall.bmp",
            MakeBmp({.Width = 3, .Height = 2, .Palette = palette, .Data = PackRows(newer, 3, 8)}));
  RunResult run = RunMatkit(Dir.Path(), {"import", "--own-palette", "."});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("./wall.bmp", "./wall.mat") +
                                " (the newest of 2 edits; new, its own 4 colours)"}));
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Wall.png", "wall.bmp", "wall.mat"}));
  EXPECT_EQ(Dir.Read("wall.mat"), matgen::MakeMat({3, 2, palette, "", newer}));
  if (!Target().CaseSensitiveNames) return;
  // Two spellings of wall.mat stand beside new.mat: no reason to refuse it.
  Dir.Write("WALL.MAT", Dir.Read("wall.mat"));
  run = RunMatkit(Dir.Path(), {"import", "--own-palette", "--to", "new.mat", "wall.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("new.mat"), matgen::MakeMat({3, 2, palette, "", newer}));
}

// --palette-name: the pixels mapped onto NAME.pal, and a NAME entry.
// --to writes the one image into the file named, exactly so, and palette
// files are looked for from there: an editor's "save as" into a pack laid
// out as games ship it.
TEST_F(MatkitImport, ToWritesTheOneImageIntoTheFileNamed) {
  const Bytes palette = matgen::SamplePalette(4);
  const Bytes pixels = {0, 1, 2, 3, 3, 2};
  Dir.MakeDirectory("EDIT");
  Dir.MakeDirectory("TEX/PAL");
  Dir.MakeDirectory("TEX/WALLS");
  Dir.Write("TEX/PAL/STONE.PAL", matgen::MakePaletteFile(palette));
  Dir.Write("EDIT/a.bmp",
            MakeBmp({.Width = 3, .Height = 2, .Palette = palette, .Data = PackRows(pixels, 3, 8)}));
  RunResult run = RunMatkit(Dir.Path(), {"import", "--palette-name", "STONE", "--to",
                                         Native("TEX/WALLS/Wall 1.Mat"), Native("EDIT/a.bmp")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  // (The palette named as on disk; on Windows, whose names match whatever
  // their case, as looked for.)
  EXPECT_EQ(run.Output,
            Joined({Converted("EDIT/a.bmp", "TEX/WALLS/Wall 1.Mat") + " (new, on STONE (" +
                    Native(Target().Windows ? "TEX/pal/STONE.pal" : "TEX/PAL/STONE.PAL") + "))"}));
  EXPECT_EQ(Dir.Read("TEX/WALLS/Wall 1.Mat"), matgen::MakeMat({3, 2, {}, "STONE", pixels}));
  // A folder or no name is no FILE, said before any folder is made for it.
  for (const std::string& to : {std::string("NEW/"), std::string()}) {
    run = RunMatkit(Dir.Path(),
                    {"import", "--own-palette", "--to", Native(to), Native("EDIT/a.bmp")});
    EXPECT_EQ(run.ExitCode, 2) << to;
    EXPECT_EQ(run.Errors, Joined({"matkit: --to FILE names the MAT file written" +
                                  (to.empty() ? std::string(", not an empty name")
                                              : ", not a folder: " + Native(to))}));
  }
  EXPECT_FALSE(Dir.Exists("NEW"));
  // One FILE, and no -o beside it.
  run = RunMatkit(Dir.Path(),
                  {"import", "--own-palette", "--to", "x.mat", "-o", "NEW", Native("EDIT/a.bmp")});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Errors,
            Joined({"matkit: --to FILE writes one MAT file from one BMP or PNG file (and no -o)"}));
  EXPECT_FALSE(Dir.Exists("x.mat"));
  // Written over only with -f, and onto the palette of the file replaced.
  Dir.Write("TEX/WALLS/OLD.MAT", matgen::MakeMat({3, 2, palette, "", Bytes(6, 0)}));
  run = RunMatkit(Dir.Path(),
                  {"import", "-q", "--to", Native("TEX/WALLS/OLD.MAT"), Native("EDIT/a.bmp")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(Dir.Read("TEX/WALLS/OLD.MAT"), matgen::MakeMat({3, 2, palette, "", Bytes(6, 0)}));
  run = RunMatkit(Dir.Path(), {"import", "-q", "-f", "--to", Native("TEX/WALLS/OLD.MAT"),
                               Native("EDIT/a.bmp")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/OLD.MAT"), matgen::MakeMat({3, 2, palette, "", pixels}));
  // One image only.
  Dir.Write("EDIT/b.bmp", Dir.Read("EDIT/a.bmp"));
  for (const std::vector<std::string>& paths :
       {std::vector<std::string>{"EDIT"}, {Native("EDIT/a.bmp"), Native("EDIT/b.bmp")}}) {
    std::vector<std::string> arguments{"import", "--to", "x.mat"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    run = RunMatkit(Dir.Path(), arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(
        run.Errors,
        Joined({"matkit: --to FILE writes one MAT file from one BMP or PNG file (and no -o)"}));
    EXPECT_FALSE(Dir.Exists("x.mat"));
  }
}

// A grey between two greys of the palette is, in sRGB's straight part,
// exactly as near to either: where the arithmetic's last bit decides, the
// program decides as the library does in this process, on every system (a
// build whose floating point rounded otherwise put greys elsewhere). Greys
// 0 to 255 onto the even ones, and colours between neighbouring entries.
TEST_F(MatkitImport, ColoursAsNearToTwoEntriesGoWhereTheLibraryPutsThem) {
  Bytes palette;
  // 128 entries, entry n being the grey 2n. Each odd grey then lies midway between two entries:
  // 101 between entry 50 (grey 100) and entry 51 (grey 102).
  for (int level = 0; level < 256; level += 2) {
    const auto grey = static_cast<unsigned char>(level);
    palette.insert(palette.end(), {grey, grey, grey});
  }
  // The picture handed to the library has its top row first and four channels a pixel, while the
  // BMP data has its bottom row first and three. Both are filled from the same formulas and have
  // to stay in step, or the two mappings would be of different images.
  formats::Picture picture;
  picture.Width = 256;
  picture.Height = 2;
  Bytes data;  // bottom-up rows of blue, green, red
  // Row 1 is written first because a BMP file with a positive height starts at the bottom. A row
  // is 768 bytes, a multiple of 4, so no padding has to be added.
  for (int row = 1; row >= 0; --row) {
    for (int x = 0; x < 256; ++x) {
      const auto level = static_cast<unsigned char>(x);
      // The top row is the pure greys. In the bottom row blue runs apart from red and green: at x
      // = 100 it is 700 % 256 = 188, which gives a colour off the grey line.
      const auto other = static_cast<unsigned char>(row == 0 ? x : (x * 7) % 256);
      data.insert(data.end(), {other, level, level});
    }
  }
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 256; ++x) {
      const auto level = static_cast<unsigned char>(x);
      const auto other = static_cast<unsigned char>(row == 0 ? x : (x * 7) % 256);
      picture.Colours.insert(picture.Colours.end(), {level, level, other, 255});
    }
  }
  Dir.MakeDirectory("pal");
  Dir.Write("pal/greys.pal", matgen::MakePaletteFile(palette));
  Dir.Write("greys.bmp", MakeBmp({.Width = 256, .Height = 2, .Bits = 24, .Data = data}));
  const RunResult run =
      RunMatkit(Dir.Path(), {"import", "-q", "--palette-name", "greys", "greys.bmp"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  // The expected indices are worked out here by the library rather than written down, so the test
  // asks for agreement between program and library, not for one particular choice between equally
  // near entries.
  const Bytes mapped = formats::MapOntoPalette(picture, palette, {}, {}).Indices;
  // The MAT file keeps its rows bottom-up.
  Bytes rows(mapped.begin() + 256, mapped.end());
  // The second half of the indices, the bottom row, was put first, and the top row follows it.
  rows.insert(rows.end(), mapped.begin(), mapped.begin() + 256);
  EXPECT_EQ(Dir.Read("greys.mat"), matgen::MakeMat({256, 2, {}, "greys", rows}));
}

TEST_F(MatkitImport, APaletteNameMapsOntoThatPaletteFile) {
  const Bytes palette = matgen::SamplePalette(4);
  const Bytes pixels = {0, 1, 2, 3, 3, 2};
  Dir.MakeDirectory("tex");
  Dir.Write("tex/a.bmp",
            MakeBmp({.Width = 3, .Height = 2, .Palette = palette, .Data = PackRows(pixels, 3, 8)}));
  const auto run = [&](const std::string& name, const std::vector<std::string>& more = {}) {
    std::filesystem::remove(Dir / "tex/a.mat");
    std::vector<std::string> arguments{"import", "--palette-name", name, Native("tex/a.bmp")};
    arguments.insert(arguments.begin() + 1, more.begin(), more.end());
    return RunMatkit(Dir.Path(), arguments);
  };

  RunResult result = run("wood");
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Errors,
            Joined({Problem("tex/a.bmp", "palette \"wood\" not found (looked in " + Native("tex") +
                                             ", " + Native("tex/pal") +
                                             ", pal, .): "
                                             "--palette-dir DIR looks in DIR first"),
                    "0 converted, 1 failed"}));

  // The same colours at the same places, and more after them: as they are.
  Dir.Write("tex/wood.pal", matgen::MakePaletteFile(palette + Bytes{9, 9, 9}));
  result = run("wood");
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  const std::string onWood = " (new, on wood (" + Native("tex/wood.pal") + ")";
  EXPECT_EQ(result.Output, Joined({Converted("tex/a.bmp", "tex/a.mat") + onWood + ")"}));
  EXPECT_EQ(Dir.Read("tex/a.mat"), matgen::MakeMat({3, 2, {}, "wood", pixels}));

  // The colours elsewhere in the palette file: found there.
  const Bytes reversed = {palette[9], palette[10], palette[11], palette[6], palette[7], palette[8],
                          palette[3], palette[4],  palette[5],  palette[0], palette[1], palette[2]};
  Dir.Write("tex/wood.pal", matgen::MakePaletteFile(reversed));
  result = run("wood");
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_EQ(Dir.Read("tex/a.mat"), matgen::MakeMat({3, 2, {}, "wood", {3, 2, 1, 0, 0, 1}}));

  // Entry 2 changed a little: its two pixels go to the nearest entry, which
  // is the changed one, and the line says so; --exact refuses the file.
  Bytes changed = palette;
  changed[7] = static_cast<unsigned char>(palette[7] + 3);
  Dir.Write("tex/wood.pal", matgen::MakePaletteFile(changed));
  result = run("wood");
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_TRUE(result.Output.starts_with(Converted("tex/a.bmp", "tex/a.mat") + onWood +
                                        "; 2 pixels moved to the nearest colour, largest "
                                        "difference "))
      << result.Output;
  EXPECT_EQ(Dir.Read("tex/a.mat"), matgen::MakeMat({3, 2, {}, "wood", pixels}));
  result = run("wood", {"--exact"});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_TRUE(result.Errors.starts_with(
      Problem("tex/a.bmp", "2 pixels of colours the palette lacks (largest difference ")))
      << result.Errors;
  EXPECT_FALSE(Dir.Exists("tex/a.mat"));

  // A name corvane cannot find in full: said once, and written as given.
  Dir.Write("tex/abcdefghijklm.pal", matgen::MakePaletteFile(palette));
  result = run("abcdefghijklm");
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_EQ(result.Errors,
            Joined({"matkit: warning: corvane finds no palette file for a name of more than 12 "
                    "characters",
                    "1 converted"}));
  EXPECT_EQ(Dir.Read("tex/a.mat"), matgen::MakeMat({3, 2, {}, "abcdefghijklm", pixels}));

  for (const char* bad : {"../wood", "wo*d", "a:b", ""}) {
    result = run(bad);
    EXPECT_EQ(result.ExitCode, 2) << bad;
    EXPECT_EQ(result.Output, "");
    EXPECT_TRUE(result.Errors.starts_with("matkit: ")) << result.Errors;
    EXPECT_FALSE(Dir.Exists("tex/a.mat")) << bad;
  }
}

// A texture's palette, red twice (1 and 3), of colours 5 bits a channel
// hold exactly; and its pixels, both reds used.
const Bytes EditPalette = {0, 0, 0, 255, 0, 0, 0, 132, 66, 255, 0, 0, 66, 66, 255, 255, 255, 255};
// Entries 1 and 3 are the same red, so colours alone cannot tell which index a red pixel had. The
// tests below use this to show whether import consulted the old texture's indices or only its
// palette.
const Bytes EditPixels = {0, 1, 2, 3, 4, 5, 1, 3, 3, 1, 5, 4, 2, 0, 3, 3,
                          5, 5, 1, 1, 0, 2, 4, 3, 1, 2, 3, 4, 5, 0, 1, 3};  // 8 x 4

// The texture's pixels as colours, red, green, blue, alpha, rows reversed
// with `reverse`.
Bytes EditColours(bool reverse = false) {
  // Four bytes a pixel, 128 in all, the top row of EditPixels first unless reversed.
  Bytes rgba;
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t x = 0; x < 8; ++x) {
      // Reversed, row 0 is taken from row 3 and row 3 from row 0. The order within a row stays the
      // same.
      const std::size_t index = EditPixels[(reverse ? 3 - row : row) * 8 + x];
      rgba.insert(rgba.end(), {EditPalette[3 * index], EditPalette[3 * index + 1],
                               EditPalette[3 * index + 2], 255});
    }
  }
  return rgba;
}

// The texture saved top row first as a 24-bit BMP file, one pixel painted.
Bytes Painted(std::size_t pixel, std::array<unsigned char, 3> colour) {
  Bytes rgba = EditColours();
  std::copy(colour.begin(), colour.end(), rgba.begin() + 4 * static_cast<std::ptrdiff_t>(pixel));
  return MakeBmp({.Width = 8, .Height = -4, .Bits = 24, .Data = PackColours(rgba, 8, 24)});
}

// What editors save of an exported texture, each imported back over it
// (-f): the MAT file as it was, byte for byte, its palette internal or
// named.
TEST_F(MatkitImport, WhatEditorsSaveComesBackOntoTheTexturesPalette) {
  // An editor's palette: each colour once, re-sorted, padded to 256 entries.
  const Bytes sorted = {255, 255, 255, 255, 0, 0, 66, 66, 255, 0, 132, 66, 0, 0, 0};
  // Red stands in the sorted palette once, so entries 1 and 3 both lead to place 1. Black, entry
  // 0, moves to place 4 and white, entry 5, to place 0.
  const std::size_t place[] = {4, 1, 3, 1, 2, 0};  // each entry's colour in `sorted`
  Bytes resortedIndices;
  // Index 3 and index 1 both become 1 here, so the information about which red was meant is gone
  // from the image and can only come from the MAT file it replaces.
  for (const unsigned char index : EditPixels) {
    resortedIndices.push_back(static_cast<unsigned char>(place[index]));
  }
  Bytes padded = sorted;
  // The 251 entries added are black, like the real black at place 4, so the padded palette has one
  // colour many times over.
  padded.resize(3 * 256, 0);
  // The positive height means rows from the bottom up, hence the reversed colours. The MAT file it
  // is imported over is top-down and must stay so: the image's own row order is not taken over.
  BmpFixture gimp{.HeaderSize = 124,
                  .Width = 8,
                  .Height = 4,
                  .Bits = 24,
                  .Data = PackColours(EditColours(true), 8, 24)};
  const struct {
    const char* Editor;
    BmpFixture Bmp;
  } variants[] = {
      {"palette re-sorted and padded to 256",
       {.Width = 8, .Height = -4, .Palette = padded, .Data = PackRows(resortedIndices, 8, 8)}},
      {"palette re-sorted, 4 bits",
       {.Width = 8,
        .Height = -4,
        .Bits = 4,
        .Palette = sorted,
        .Data = PackRows(resortedIndices, 8, 4)}},
      {"RGB", {.Width = 8, .Height = -4, .Bits = 24, .Data = PackColours(EditColours(), 8, 24)}},
      {"RGBA", {.Width = 8, .Height = -4, .Bits = 32, .Data = PackColours(EditColours(), 8, 32)}},
      {"16 bits",
       {.Width = 8, .Height = -4, .Bits = 16, .Data = PackColours(EditColours(), 8, 16)}},
      {"GIMP's 124-byte header, rows bottom-up", gimp},
  };
  Dir.MakeDirectory("pal");
  // Needed for the MAT file that only names its palette; without it there would be no colours to
  // map onto.
  Dir.Write("pal/metal.pal", matgen::MakePaletteFile(EditPalette));
  const Bytes internal = matgen::MakeMat({8, Negative(4), EditPalette, "", EditPixels});
  const Bytes named = matgen::MakeMat({8, Negative(4), {}, "metal", EditPixels});
  // Both kinds of MAT file must come back in their own kind: an internal palette stays internal,
  // and a name stays a name without any option saying so.
  for (const Bytes* original : {&internal, &named}) {
    for (const auto& variant : variants) {
      SCOPED_TRACE(std::string(variant.Editor) + (original == &named ? ", named palette" : ""));
      // The original is written again before each import, because the one before wrote to the same
      // file.
      Dir.Write("tex6.mat", *original);
      Dir.Write("tex6.bmp", MakeBmp(variant.Bmp));
      // -f allows the replacement and makes the old file the source of palette and indices: a
      // pixel whose colour is still that of its old entry keeps that entry, which is how the
      // second red comes back as 3.
      const RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "tex6.bmp"});
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      // The line says unchanged and the summary counts 0 changed, although the file counts as
      // converted.
      EXPECT_EQ(run.Output, Joined({Converted("tex6.bmp", "tex6.mat") + " (unchanged)"}));
      EXPECT_EQ(run.Errors, Joined({"1 converted (0 changed)"}));
      EXPECT_EQ(Dir.Read("tex6.mat"), *original);
    }
    // And matkit's own PNG file.
    Dir.Write("tex6.mat", *original);
    // Left over from the other original; removed so that the import below reads the PNG file
    // exported from this one.
    std::filesystem::remove(Dir / "tex6.png");
    ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "--format", "png", "tex6.mat"}).ExitCode, 0);
    const RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "tex6.png"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(Dir.Read("tex6.mat"), *original);
  }
}

// One pixel painted in another palette colour changes that byte alone; one
// of a colour the palette lacks goes to the nearest entry, said on the
// line, and --exact refuses it, the MAT file left as it was.
TEST_F(MatkitImport, APaintedPixelChangesThatByteAlone) {
  const Bytes original = matgen::MakeMat({8, Negative(4), EditPalette, "", EditPixels});
  Dir.Write("tex6.mat", original);
  Dir.Write("tex6.bmp", Painted(9, {66, 66, 255}));  // index 1 painted blue (4)
  RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "tex6.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("tex6.bmp", "tex6.mat") + " (1 pixel changed)"}));
  EXPECT_EQ(run.Errors, Joined({"1 converted (1 changed)"}));
  Bytes expected = EditPixels;
  expected[9] = 4;
  EXPECT_EQ(Dir.Read("tex6.mat"), matgen::MakeMat({8, Negative(4), EditPalette, "", expected}));

  // Near red where the texture had red 3: the red the texture had.
  Dir.Write("tex6.mat", original);
  Dir.Write("tex6.bmp", Painted(3, {250, 6, 4}));
  run = RunMatkit(Dir.Path(), {"import", "-f", "-n", "--exact", "tex6.bmp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors,
            Joined({Problem("tex6.bmp",
                            "1 pixel of colours the palette lacks (largest difference 2.7): "
                            "--exact refuses them"),
                    "0 would be converted, 1 failed"}));
  run = RunMatkit(Dir.Path(), {"import", "-f", "--exact", "tex6.bmp"});
  EXPECT_EQ(run.ExitCode, 1) << run.Errors;
  EXPECT_EQ(Dir.Read("tex6.mat"), original);
  run = RunMatkit(Dir.Path(), {"import", "-f", "tex6.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output,
            Joined({Converted("tex6.bmp", "tex6.mat") +
                    " (unchanged; 1 pixel moved to the nearest colour, largest difference 2.7)"}));
  EXPECT_EQ(Dir.Read("tex6.mat"), original);
}

// --json: an object a file that tells the outcome by its code and counts,
// standard output holding the array alone; the words stay on standard error.
TEST_F(MatkitImport, JsonTellsEachOutcomeByCodeAndCount) {
  const Bytes original = matgen::MakeMat({8, Negative(4), EditPalette, "", EditPixels});
  struct Case {
    const char* Label;
    std::size_t Pixel;
    std::array<unsigned char, 3> Colour;
    std::vector<std::string> Options;
    int ExitCode;
    const char* Status;
    nlohmann::json Code;
    nlohmann::json Changed;
    nlohmann::json PixelsChanged;
    std::size_t PixelsMoved;
  };
  const Case cases[] = {
      {"one pixel painted blue", 9, {66, 66, 255}, {}, 0, "converted", nullptr, true, 1, 0},
      {"near the red it had", 3, {250, 6, 4}, {}, 0, "converted", nullptr, false, 0, 1},
      {"refused by --exact",
       3,
       {250, 6, 4},
       {"--exact"},
       1,
       "failed",
       "palette-mismatch",
       nullptr,
       nullptr,
       1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Label);
    Dir.Write("tex.mat", original);
    Dir.Write("tex.bmp", Painted(test.Pixel, test.Colour));
    std::vector<std::string> arguments{"import", "-f", "--json"};
    arguments.insert(arguments.end(), test.Options.begin(), test.Options.end());
    arguments.push_back("tex.bmp");
    const RunResult run = RunMatkit(Dir.Path(), arguments);
    EXPECT_EQ(run.ExitCode, test.ExitCode) << run.Errors;
    const nlohmann::json files = nlohmann::json::parse(run.Output);
    ASSERT_EQ(files.size(), 1U) << run.Output;
    const nlohmann::json& file = files[0];
    EXPECT_EQ(file["source"], "tex.bmp");
    EXPECT_EQ(file["target"], "tex.mat");
    EXPECT_EQ(file["status"], test.Status);
    EXPECT_EQ(file["code"], test.Code);
    EXPECT_EQ(file["problem"].is_string(), !test.Code.is_null());
    EXPECT_EQ(file["changed"], test.Changed);
    EXPECT_EQ(file["pixels_changed"], test.PixelsChanged);
    EXPECT_EQ(file["pixels_moved"], test.PixelsMoved);
    EXPECT_EQ(file["largest_difference"].get<double>() > 0, test.PixelsMoved > 0);
    EXPECT_EQ(run.Errors.find("matkit: ") != std::string::npos, !test.Code.is_null()) << run.Errors;
  }

  // A texture whose palette file is nowhere, exported: its code, and the
  // good file beside it converted.
  Write("named.mat", 4, 4, 8, "nosuch");
  Write("plain.mat", 4, 4, 8);
  const RunResult run = RunMatkit(Dir.Path(), {"export", "--json", "named.mat", "plain.mat"});
  EXPECT_EQ(run.ExitCode, 1);
  const nlohmann::json files = nlohmann::json::parse(run.Output);
  ASSERT_EQ(files.size(), 2U) << run.Output;
  EXPECT_EQ(files[0]["status"], "failed");
  EXPECT_EQ(files[0]["code"], "palette-not-found");
  EXPECT_EQ(files[1]["status"], "converted");
  EXPECT_EQ(files[1]["target"], "plain.bmp");
  EXPECT_TRUE(files[1]["palette"].is_string());
}

// Over a texture of the other row order, the picture is compared as it is
// shown: one pixel painted is one pixel changed, and the same picture taken
// in its own order (--own-palette) is told as rows reversed, and counted.
TEST_F(MatkitImport, AnotherRowOrderIsComparedAsThePictureIsShown) {
  Bytes bottomUp;
  for (std::size_t row = 4; row-- > 0;) {
    for (std::size_t x = 0; x < 8; ++x) bottomUp.push_back(EditPixels[row * 8 + x]);
  }
  const Bytes original = matgen::MakeMat({8, 4, EditPalette, "", bottomUp});
  Dir.Write("tex.mat", original);
  Dir.Write("tex.bmp", Painted(9, {66, 66, 255}));  // top-down, index 1 painted blue (4)
  RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "tex.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("tex.bmp", "tex.mat") + " (1 pixel changed)"}));
  Bytes painted = bottomUp;
  painted[(3 - 1) * 8 + 1] = 4;  // row 1 from the top is row 2 stored bottom-up
  EXPECT_EQ(Dir.Read("tex.mat"), matgen::MakeMat({8, 4, EditPalette, "", painted}));

  Dir.Write("tex.mat", original);
  Dir.Write("tex.bmp",
            MakeBmp({.Width = 8,
                     .Height = -4,
                     .Palette = EditPalette,
                     .Data = PackRows(EditPixels, 8, 8)}));  // the same picture, top-down
  run = RunMatkit(Dir.Path(), {"import", "-f", "--own-palette", "tex.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("tex.bmp", "tex.mat") + " (rows reversed)"}));
  EXPECT_EQ(run.Errors, Joined({"1 converted (1 changed)"}));
}

// The image's own palette and --transparent-index 0: the pixels of the
// PNG file's see-through entry become index 0, the others keep theirs.
TEST_F(MatkitImport, TheOwnPalettesSeeThroughEntryBecomesTheIndexGiven) {
  const Bytes palette = matgen::SamplePalette(4);
  spng_trns transparency{};
  transparency.n_type3_entries = 3;
  transparency.type3_alpha[0] = 255;
  transparency.type3_alpha[1] = 255;
  transparency.type3_alpha[2] = 0;  // entry 2 is see-through
  Dir.Write("key.png", testing_support::MakePng({.Width = 3,
                                                 .Height = 2,
                                                 .Bits = 8,
                                                 .Type = SPNG_COLOR_TYPE_INDEXED,
                                                 .Samples = {2, 1, 3, 3, 2, 1},
                                                 .Palette = palette,
                                                 .Transparency = transparency}));
  const RunResult run =
      RunMatkit(Dir.Path(), {"import", "--own-palette", "--transparent-index", "0", "key.png"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  // Stored bottom-up, as a new texture is.
  EXPECT_EQ(Dir.Read("key.mat"), matgen::MakeMat({3, 2, palette, "", {3, 0, 1, 0, 1, 3}}));
}

// Where the palette comes from: the options, each alone.
TEST_F(MatkitImport, ThePaletteComesFromTheOptionThatNamesIt) {
  const Bytes rgb =
      MakeBmp({.Width = 8, .Height = -4, .Bits = 24, .Data = PackColours(EditColours(), 8, 24)});
  const Bytes mat = matgen::MakeMat({8, Negative(4), EditPalette, "", EditPixels});
  // Without a MAT file to replace, a file in colour has no palette.
  Dir.Write("a.bmp", rgb);
  // There is no a.mat yet, so there is no old texture whose palette could be used.
  RunResult run = RunMatkit(Dir.Path(), {"import", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors, Joined({Problem("a.bmp",
                                        "a 24-bit BMP file has no palette of its own: "
                                        "--palette, --palette-name or --onto names the "
                                        "one to map it onto"),
                                "0 converted, 1 failed"}));
  // --onto another texture: its palette and, where the colour allows, its indices.
  Dir.Write("old.mat", mat);
  // The result equals old.mat completely, the second red included: --onto takes the indices of the
  // named file into account as well as its colours.
  run = RunMatkit(Dir.Path(), {"import", "--onto", "old.mat", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("a.mat"), mat);
  // --palette: a palette file's colours, internal; reds at the lowest index.
  Dir.Write("game.pal", matgen::MakePaletteFile(EditPalette));
  // With colours alone to go by, a red pixel goes to the first red entry, so the expected pixels
  // have 1 wherever the texture had 3.
  Bytes lowest = EditPixels;
  std::replace(lowest.begin(), lowest.end(), 3, 1);
  // The option takes a palette file or a MAT file. In both cases only the colours are used:
  // old.mat holds pixels with index 3, and so does the a.mat being replaced at first, yet the
  // result has none.
  for (const char* file : {"game.pal", "old.mat"}) {
    run = RunMatkit(Dir.Path(), {"import", "-f", "--palette", file, "a.bmp"});
    EXPECT_EQ(run.ExitCode, 0) << file << ": " << run.Errors;
    EXPECT_EQ(Dir.Read("a.mat"), matgen::MakeMat({8, Negative(4), EditPalette, "", lowest}))
        << file;
  }
  run = RunMatkit(Dir.Path(), {"import", "-f", "--palette", "none.pal", "a.bmp"});
  EXPECT_EQ(run.Errors,
            Joined({Problem("a.bmp", "none.pal: no such file"), "0 converted, 1 failed"}));
  // --own-palette over a texture: the image's palette, not the texture's.
  const Bytes grey = matgen::SamplePalette(3);
  // The image is now 2 x 1 with three entries, and its row is padded to 4 bytes. The texture it
  // replaces is 8 x 4, so the size in the result also has to come from the image.
  Dir.Write("a.bmp", MakeBmp({.Width = 2, .Height = 1, .Palette = grey, .Data = {2, 1, 0, 0}}));
  run = RunMatkit(Dir.Path(), {"import", "-f", "--own-palette", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("a.mat"), matgen::MakeMat({2, 1, grey, "", {2, 1}}));
  // One of them at a time.
  run = RunMatkit(Dir.Path(), {"import", "--own-palette", "--palette", "game.pal", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "");
  EXPECT_TRUE(run.Errors.starts_with(
      Joined({"matkit: one of --own-palette, --palette-name, --palette, --onto at most"})))
      << run.Errors;
}

// --transparent-index: pixels of alpha below half become that index.
TEST_F(MatkitImport, TransparentPixelsBecomeTheTransparentIndex) {
  Bytes rgba = EditColours();
  rgba[3] = 0;        // the first pixel (black) transparent
  rgba[4 + 3] = 100;  // the second (red) too
  rgba[8 + 3] = 128;  // the third at half: opaque
  Dir.Write("a.bmp",
            MakeBmp({.Width = 8, .Height = -4, .Bits = 32, .Data = PackColours(rgba, 8, 32)}));
  Dir.Write("game.pal", matgen::MakePaletteFile(EditPalette));
  RunResult run = RunMatkit(
      Dir.Path(), {"import", "--palette", "game.pal", "--transparent-index", "5", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output,
            Joined({Converted("a.bmp", "a.mat") +
                    " (new, its own 6 colours, those of game.pal: --palette-name game names it; "
                    "2 transparent pixels made index 5)"}));
  Bytes expected = EditPixels;
  std::replace(expected.begin(), expected.end(), 3, 1);
  expected[0] = expected[1] = 5;
  EXPECT_EQ(Dir.Read("a.mat"), matgen::MakeMat({8, Negative(4), EditPalette, "", expected}));
  // Without it, mapped by colour, and a warning says how many.
  run = RunMatkit(Dir.Path(), {"import", "-f", "--palette", "game.pal", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_TRUE(run.Errors.starts_with(Problem(
      "a.bmp", "warning: 2 pixels are transparent (alpha below half), mapped by their colour")))
      << run.Errors;
  run = RunMatkit(Dir.Path(),
                  {"import", "-f", "--palette", "game.pal", "--transparent-index", "6", "a.bmp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors,
            Joined({Problem("a.bmp", "transparent index 6 is beyond the palette's 6 entries"),
                    "0 converted, 1 failed"}));
  // One pixel is told as one.
  rgba[4 + 3] = 255;
  Dir.Write("a.bmp",
            MakeBmp({.Width = 8, .Height = -4, .Bits = 32, .Data = PackColours(rgba, 8, 32)}));
  run = RunMatkit(Dir.Path(), {"import", "-f", "--palette", "game.pal", "a.bmp"});
  EXPECT_TRUE(run.Errors.starts_with(
      Problem("a.bmp", "warning: 1 pixel is transparent (alpha below half), mapped by its colour")))
      << run.Errors;
  run = RunMatkit(Dir.Path(),
                  {"import", "-f", "--palette", "game.pal", "--transparent-index", "5", "a.bmp"});
  EXPECT_NE(run.Output.find("1 transparent pixel made index 5)"), std::string::npos) << run.Output;
}

}  // namespace
}  // namespace testing_support

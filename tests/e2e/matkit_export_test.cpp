// matkit export as its users meet it: the files it writes, byte for byte,
// its lines on standard output and standard error, and its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/bmp_builder.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace testing_support::iff_fixtures;

using Matkit = MatkitFolder;

// Every width and palette size: the files are exactly the standard BMP.
TEST_F(Matkit, ExportsEveryWidthAndPaletteSizeAsAStandardBmp) {
  Dir.MakeDirectory("tex");
  std::vector<std::pair<std::string, MatImage>> written;
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
  for (const std::uint32_t width : {1u, 3u, 4u, 5u, 50u, 64u, 320u}) {
    for (const std::uint32_t colours : {1u, 16u, 256u, 300u}) {
      const std::string name =
          std::to_string(1000 + width).append("w").append(std::to_string(colours)).append("c");
      written.emplace_back(name, Write("tex/" + name + ".mat", width, 3, colours));
      lines.push_back(Converted("tex/" + name + ".mat", "tex/" + name + ".bmp"));
      if (colours == 300) {
        warnings.push_back(
            Problem("tex/" + name + ".mat",
                    "warning: palette of 300 entries: the first 256 written, 44 dropped"));
      }
    }
  }
  std::sort(lines.begin(), lines.end());  // in name order
  std::sort(warnings.begin(), warnings.end());
  const RunResult run = RunMatkit(Dir.Path(), {"export", "tex"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined(lines));
  warnings.push_back(std::to_string(lines.size()) + " converted");
  EXPECT_EQ(run.Errors, Joined(warnings));
  for (const auto& [name, image] : written) {
    EXPECT_EQ(Dir.Read("tex/" + name + ".bmp"), matgen::ExpectedStandardBmp(image, image.Palette))
        << name;
  }
}

// Palette files beside the MAT file, in its pal, in the working folder, in
// another letter case; and a name that is no file name.
TEST_F(Matkit, FindsPaletteFilesBesideTheMatFileFirst) {
  Dir.MakeDirectory("tex/pal");
  Dir.MakeDirectory("pal");
  const auto palette = [&](const std::string& path, std::uint32_t count, unsigned char seed) {
    Bytes triplets = matgen::SamplePalette(count);
    for (unsigned char& byte : triplets) byte = static_cast<unsigned char>(byte + seed);
    Dir.Write(path, matgen::MakePaletteFile(triplets));
    return triplets;
  };
  const Bytes beside = palette("tex/a.pal", 4, 1);
  palette("a.pal", 4, 2);  // the working folder comes after the MAT file's
  const Bytes inItsPal = palette("tex/pal/b.pal", 5, 3);
  const Bytes inWorking = palette("c.pal", 6, 4);
  const Bytes inWorkingPal = palette("pal/d.pal", 7, 5);
  const Bytes otherCase = palette("tex/pal/E.PAL", 8, 6);
  const struct {
    const char* Name;
    Bytes Triplets;
  } cases[] = {
      {"a", beside}, {"b", inItsPal}, {"c", inWorking}, {"d", inWorkingPal}, {"e", otherCase}};
  for (const auto& c : cases) {
    const MatImage image = Write(std::string("tex/") + c.Name + ".mat", 6, 2, 4, c.Name);
    const RunResult run = RunMatkit(Dir.Path(), {Native(std::string("tex/") + c.Name + ".mat")});
    EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Errors;
    EXPECT_EQ(Dir.Read(std::string("tex/") + c.Name + ".bmp"),
              matgen::ExpectedStandardBmp(image, c.Triplets))
        << c.Name;
  }
  Write("tex/f.mat", 4, 2, 4, "missing");
  Write("tex/g.mat", 4, 2, 4, "../a");
  const RunResult run = RunMatkit(Dir.Path(), {Native("tex/f.mat"), Native("tex/g.mat")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, Joined({Problem("tex/f.mat", "palette \"missing\" not found (looked in " +
                                                         Native("tex") + ", " + Native("tex/pal") +
                                                         ", pal, .): "
                                                         "--palette-dir DIR looks in DIR first"),
                                Problem("tex/g.mat", "palette name \"../a\" is not a file name"),
                                "0 converted, 2 failed"}));
  EXPECT_FALSE(Dir.Exists("tex/f.bmp"));

  // A palette file found by the NAME but cut short: refused, not written on
  // the part of it there is.
  Bytes cut = matgen::MakePaletteFile(matgen::SamplePalette(256));
  cut.resize(300);
  Dir.Write("tex/pal/short.pal", cut);
  Write("tex/s.mat", 4, 2, 16, "short");
  const RunResult shortRun = RunMatkit(Dir.Path(), {Native("tex/s.mat")});
  EXPECT_EQ(shortRun.ExitCode, 1);
  EXPECT_EQ(
      shortRun.Errors,
      Joined({Problem("tex/s.mat", "palette file " + Native("tex/pal/short.pal") + " cut short"),
              "0 converted, 1 failed"}));
  EXPECT_FALSE(Dir.Exists("tex/s.bmp"));
}

TEST_F(Matkit, FlipOutputAndRecursionMirrorTheTree) {
  Dir.MakeDirectory("tex/walls/old");
  const MatImage top = Write("tex/top.mat", 5, 3, 16);
  const MatImage wall = Write("tex/walls/brick.mat", 7, 4, 16);
  MatImage old = matgen::SampleImage(3, 2, 16);
  old.Height = static_cast<std::uint32_t>(-2);  // the top row first
  Dir.Write("tex/walls/old/moss.MAT", matgen::MakeMat(old));
  RunResult run = RunMatkit(Dir.Path(), {"export", "-r", "-o", "out", "--flip", "tex"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("tex/top.mat", "out/top.bmp"),
                                Converted("tex/walls/brick.mat", "out/walls/brick.bmp"),
                                Converted("tex/walls/old/moss.MAT", "out/walls/old/moss.bmp")}));
  EXPECT_EQ(Dir.Read("out/top.bmp"), matgen::ExpectedStandardBmp(top, top.Palette, true));
  EXPECT_EQ(Dir.Read("out/walls/brick.bmp"), matgen::ExpectedStandardBmp(wall, wall.Palette, true));
  EXPECT_EQ(Dir.Read("out/walls/old/moss.bmp"),
            matgen::ExpectedStandardBmp(old, old.Palette, true));

  // Without -r only the folder's own files; without -o beside them.
  run = RunMatkit(Dir.Path(), {"tex"});
  EXPECT_EQ(run.Output, Joined({Converted("tex/top.mat", "tex/top.bmp")}));
  EXPECT_EQ(Dir.Read("tex/top.bmp"), matgen::ExpectedStandardBmp(top, top.Palette));
}

// A damaged file between good ones; an existing target kept, then forced;
// two sources to one target.
TEST_F(Matkit, ProblemsAreReportedAndTheRunGoesOn) {
  const MatImage a = Write("a.mat", 4, 2, 4);
  Dir.Write("b.mat", Text("not a texture"));
  const MatImage c = Write("c.mat", 4, 2, 4);
  Dir.Write("c.bmp", Text("edited by hand"));
  RunResult run = RunMatkit(Dir.Path(), {"a.mat", "b.mat", "c.mat"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, Joined({Converted("a.mat", "a.bmp")}));
  EXPECT_EQ(run.Errors, Joined({Problem("b.mat", "not a MAT file (no BITM entry)"),
                                Problem("c.mat", "c.bmp exists, kept (--force replaces it)"),
                                "1 converted, 1 failed, 1 kept"}));
  EXPECT_EQ(Dir.Read("c.bmp"), Text("edited by hand"));
  EXPECT_FALSE(Dir.Exists("b.bmp"));

  run = RunMatkit(Dir.Path(), {"-f", "-q", "c.mat"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(Dir.Read("c.bmp"), matgen::ExpectedStandardBmp(c, c.Palette));

  if (!Target().CaseSensitiveNames) return;
  Dir.MakeDirectory("two");
  const MatImage first = Write("two/x.MAT", 4, 2, 4);
  Write("two/x.mat", 8, 2, 4);
  run = RunMatkit(Dir.Path(), {"two"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors,
            Joined({Problem("two/x.mat", "its target " + Native("two/x.bmp") + " is written from " +
                                             Native("two/x.MAT") + " already"),
                    "1 converted, 1 failed"}));
  EXPECT_EQ(Dir.Read("two/x.bmp"), matgen::ExpectedStandardBmp(first, first.Palette));
}

TEST_F(Matkit, TheImageSizeIsChecked) {
  const struct {
    const char* Rule;
    std::int32_t Width;
    std::int32_t Height;
    std::size_t PixelBytes;
    std::string Problem;
  } cases[] = {
      {"width 0", 0, 2, 8, "width 0 in INFO: at least 1 needed"},
      {"height 0", 4, 0, 8, "height 0 in INFO"},
      {"fewer pixels", 4, 3, 8, "pixel data holds 8 bytes, width x height is 12"},
  };
  for (const auto& c : cases) {
    MatImage image = matgen::SampleImage(4, 2, 4);
    image.Width = static_cast<std::uint32_t>(c.Width);
    image.Height = static_cast<std::uint32_t>(c.Height);
    image.Pixels.resize(c.PixelBytes);
    Dir.Write("t.mat", matgen::MakeMat(image));
    const RunResult run = RunMatkit(Dir.Path(), {"t.mat"});
    EXPECT_EQ(run.ExitCode, 1) << c.Rule;
    EXPECT_EQ(run.Errors, Joined({Problem("t.mat", c.Problem), "0 converted, 1 failed"})) << c.Rule;
    EXPECT_FALSE(Dir.Exists("t.bmp")) << c.Rule;
  }
  // More pixel bytes than the image needs: the rest is ignored, and said so.
  MatImage image = matgen::SampleImage(4, 2, 4);
  const MatImage exact = image;
  image.Pixels.resize(10, 1);
  Dir.Write("t.mat", matgen::MakeMat(image));
  const RunResult run = RunMatkit(Dir.Path(), {"t.mat"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Errors, Joined({Problem("t.mat",
                                        "warning: pixel data holds 10 bytes, width x "
                                        "height is 8: the rest is ignored"),
                                "1 converted"}));
  EXPECT_EQ(Dir.Read("t.bmp"), matgen::ExpectedStandardBmp(exact, exact.Palette));
}

// A pixel whose index the palette lacks: info calls it a problem, export
// writes black entries up to that index so that every reader opens the file,
// and says so. A palette without entries is no palette at all.
TEST_F(Matkit, IndicesBeyondThePaletteAreToldAndCovered) {
  MatImage image = matgen::SampleImage(4, 2, 16);
  image.Pixels[5] = 200;
  Dir.Write("beyond.mat", matgen::MakeMat(image));
  const RunResult info = RunMatkit(Dir.Path(), {"info", "--json", "beyond.mat"});
  EXPECT_EQ(info.ExitCode, 1);
  const nlohmann::json files = nlohmann::json::parse(info.Output);
  EXPECT_EQ(files[0]["problem_codes"], (nlohmann::json{"index-beyond-palette"}));
  EXPECT_EQ(files[0]["problems"][0], "pixel index 200 is beyond the palette's 16 entries");

  const RunResult run = RunMatkit(Dir.Path(), {"beyond.mat"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Errors, Joined({Problem("beyond.mat",
                                        "warning: pixel index 200 is beyond the palette's 16 "
                                        "entries: entries 16 to 200 written black"),
                                "1 converted"}));
  Bytes covered = image.Palette;
  covered.resize(3 * 201, 0);
  EXPECT_EQ(Dir.Read("beyond.bmp"), matgen::ExpectedStandardBmp(image, covered));
  // One entry is told as one.
  image.Pixels[5] = 16;
  Dir.Write("beyond.mat", matgen::MakeMat(image));
  EXPECT_NE(
      RunMatkit(Dir.Path(), {"-f", "beyond.mat"}).Errors.find("entries: entry 16 written black"),
      std::string::npos);

  MatImage empty = matgen::SampleImage(4, 2, 1);
  empty.Palette.clear();
  Dir.Write("empty.mat", matgen::MakeMat(empty));
  const RunResult none = RunMatkit(Dir.Path(), {"empty.mat"});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_EQ(none.Errors,
            Joined({Problem("empty.mat", "the palette has no entries"), "0 converted, 1 failed"}));
  EXPECT_FALSE(Dir.Exists("empty.bmp"));
  const RunResult described = RunMatkit(Dir.Path(), {"info", "empty.mat"});
  EXPECT_EQ(described.ExitCode, 1);
  EXPECT_NE(described.Output.find("  problem  the palette has no entries"), std::string::npos)
      << described.Output;
}

// Textures above a MiB are moved in pieces: rows that need no change by the
// system, padded or reversed rows through the program. Every layout comes
// back as it went.
TEST_F(Matkit, LargeTexturesGoOutAndBackInEveryLayout) {
  for (const std::uint32_t width : {1200u, 1201u}) {
    const MatImage image = Write("large.mat", width, 1000, 256);
    const Bytes mat = Dir.Read("large.mat");
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (flip ? " flipped" : ""));
      std::vector<std::string> options{"-q", "-f"};
      if (flip) options.push_back("--flip");
      std::vector<std::string> exporting = options;
      exporting.insert(exporting.begin(), "export");
      exporting.push_back("large.mat");
      ASSERT_EQ(RunMatkit(Dir.Path(), exporting).ExitCode, 0);
      EXPECT_EQ(Dir.Read("large.bmp"), matgen::ExpectedStandardBmp(image, image.Palette, flip));
      std::vector<std::string> importing = options;
      importing.insert(importing.begin(), "import");
      importing.insert(importing.end(), {"-o", "back", "large.bmp"});
      ASSERT_EQ(RunMatkit(Dir.Path(), importing).ExitCode, 0);
      EXPECT_EQ(Dir.Read("back/large.mat"), mat);
    }
  }
}

// Files large enough to be moved in pieces: a two-colour texture packed at
// one bit a pixel over several pieces, and a plain 8-bit BMP file of more
// than a piece imported on its own palette, rows reversed with --flip and
// copied as they stand without.
TEST_F(Matkit, LargeFilesMovedInPiecesComeOutWhole) {
  const MatImage two = Write("two.mat", 4000, 2100, 2);  // 8,400,000 pixels, 1 bit each
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "flipped" : "as it is");
    std::vector<std::string> exporting{"export", "-q", "-f", "two.mat"};
    if (flip) exporting.push_back("--flip");
    ASSERT_EQ(RunMatkit(Dir.Path(), exporting).ExitCode, 0);
    EXPECT_EQ(Dir.Read("two.bmp"), matgen::ExpectedStandardBmp(two, two.Palette, flip));
  }
  const MatImage plain = Write("plain.mat", 1500, 800, 256);  // 1,200,000 bytes of rows
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "--flip", "plain.mat"}).ExitCode, 0);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"import", "-q", "--flip", "-o", "back", "plain.bmp"}).ExitCode,
            0);
  EXPECT_EQ(Dir.Read("back/plain.mat"), matgen::MakeMat(plain));
  ASSERT_EQ(RunMatkit(Dir.Path(), {"import", "-q", "-o", "as-is", "plain.bmp"}).ExitCode, 0);
  MatImage reversed = plain;
  for (std::size_t row = 0; row < 800; ++row) {
    std::copy_n(plain.Pixels.begin() + static_cast<std::ptrdiff_t>((799 - row) * 1500), 1500,
                reversed.Pixels.begin() + static_cast<std::ptrdiff_t>(row * 1500));
  }
  EXPECT_EQ(Dir.Read("as-is/plain.mat"), matgen::MakeMat(reversed));
}

// -u: a target written since its source is passed over quietly, one older
// than its source is replaced.
TEST_F(Matkit, UpdateReplacesOnlyWhatIsOlderThanItsSource) {
  Write("a.mat", 4, 2, 4);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"-q", "a.mat"}).ExitCode, 0);
  const RunResult same = RunMatkit(Dir.Path(), {"-u", "a.mat"});
  EXPECT_EQ(same.ExitCode, 0);
  EXPECT_EQ(same.Output, "");
  EXPECT_EQ(same.Errors, Joined({"0 converted, 1 up to date"}));

  const MatImage changed = Write("a.mat", 8, 2, 4);
  std::filesystem::last_write_time(
      Dir.Path() / "a.mat",
      std::filesystem::last_write_time(Dir.Path() / "a.bmp") + std::chrono::seconds(2));
  const RunResult newer = RunMatkit(Dir.Path(), {"-u", "a.mat"});
  EXPECT_EQ(newer.ExitCode, 0);
  EXPECT_EQ(newer.Errors, Joined({"1 converted"}));
  EXPECT_EQ(Dir.Read("a.bmp"), matgen::ExpectedStandardBmp(changed, changed.Palette));
}

// -n says what would be written and writes nothing; -v adds the palette
// each file used.
TEST_F(Matkit, DryRunWritesNothingAndVerboseNamesThePalette) {
  Dir.MakeDirectory("pal");
  Dir.Write("pal/wood.pal", matgen::MakePaletteFile(matgen::SamplePalette(8)));
  Write("a.mat", 4, 2, 4);
  Write("b.mat", 4, 2, 8, "wood");
  Dir.Write("c.mat", Text("junk"));
  const RunResult dry = RunMatkit(Dir.Path(), {"-n", "-v", "a.mat", "b.mat", "c.mat"});
  EXPECT_EQ(dry.ExitCode, 1);
  EXPECT_EQ(dry.Output, Joined({Converted("a.mat", "a.bmp"), "  palette: internal, 4 colours",
                                Converted("b.mat", "b.bmp"),
                                "  palette: " + Native("pal/wood.pal") + ", 8 colours"}));
  EXPECT_EQ(dry.Errors, Joined({Problem("c.mat", "not a MAT file (no BITM entry)"),
                                "2 would be converted, 1 failed"}));
  EXPECT_EQ(FilesIn(Dir.Path()),
            (std::vector<std::string>{"a.mat", "b.mat", "c.mat", "pal", "pal/wood.pal"}));

  ASSERT_EQ(RunMatkit(Dir.Path(), {"-q", "a.mat"}).ExitCode, 0);
  const RunResult back = RunMatkit(Dir.Path(), {"import", "-n", "-o", "in", "a.bmp"});
  EXPECT_EQ(back.ExitCode, 0);
  EXPECT_EQ(back.Errors, Joined({"1 would be converted"}));
  EXPECT_FALSE(Dir.Exists("in/a.mat"));
  EXPECT_EQ(RunMatkit(Dir.Path(), {"gallery", "-n", "-o", "g", "a.mat"}).ExitCode, 0);
  EXPECT_FALSE(Dir.Exists("g"));
  EXPECT_FALSE(Dir.Exists("in"));
  const RunResult palettes = RunMatkit(Dir.Path(), {"palette", "-n", "a.mat", "b.mat"});
  EXPECT_EQ(palettes.ExitCode, 0) << palettes.Errors;
  EXPECT_EQ(palettes.Errors, Joined({"2 would be converted"}));
  EXPECT_FALSE(Dir.Exists("a.gpl"));
  EXPECT_FALSE(Dir.Exists("wood.gpl"));
  // What a conversion would warn of, a dry run warns of too.
  Write("many.mat", 2, 2, 300);
  const RunResult warned = RunMatkit(Dir.Path(), {"export", "-n", "many.mat"});
  EXPECT_EQ(warned.ExitCode, 0);
  EXPECT_EQ(warned.Errors,
            Joined({Problem("many.mat",
                            "warning: palette of 300 entries: the first 256 written, 44 dropped"),
                    "1 would be converted"}));
  EXPECT_FALSE(Dir.Exists("many.bmp"));
}

}  // namespace
}  // namespace testing_support

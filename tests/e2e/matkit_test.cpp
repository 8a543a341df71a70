// matkit as its users meet it: the files it writes, byte for byte, its
// lines on standard output and standard error, and its exit codes.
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
  EXPECT_EQ(run.Errors,
            Joined({Problem("tex/f.mat", "palette \"missing\" not found (looked in " +
                                             Native("tex") + ", " + Native("tex/pal") +
                                             ", pal, each pal folder further up, to the root, .): "
                                             "--palette-dir DIR looks in DIR first"),
                    Problem("tex/g.mat", "palette name \"../a\" is not a file name"),
                    "0 converted, 2 failed"}));
  EXPECT_FALSE(Dir.Exists("tex/f.bmp"));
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

// A name that holds a terminal's escape sequences (set the title, clear the
// screen) reaches the terminal shown, never acted on.
TEST_F(Matkit, ControlCharactersInNamesAreShownNotSent) {
  Write("x.mat", 4, 2, 4, "\x1b]0;PWN\x07\x1b[2J");
  const std::string shown = "\\x1b]0;PWN\\x07\\x1b[2J";
  const RunResult run = RunMatkit(Dir.Path(), {"x.mat"});
  EXPECT_EQ(run.Errors,
            Joined({Problem("x.mat", "palette \"" + shown +
                                         "\" not found (looked in ., pal, each pal folder further "
                                         "up, to the root): --palette-dir DIR looks in DIR first"),
                    "0 converted, 1 failed"}));
  const RunResult info = RunMatkit(Dir.Path(), {"info", "x.mat"});
  EXPECT_NE(info.Output.find("  palette  palette \"" + shown + "\" not found"), std::string::npos)
      << info.Output;
  EXPECT_EQ(info.Output.find('\x1b'), std::string::npos);
  // The C1 controls too, the 8-bit CSI among them, as a stray byte or as
  // UTF-8. (Windows reads a name's bytes in its code page, where 0x9B is a
  // printable character.)
  if (Target().Windows) return;
  Write("y.mat", 4, 2, 4,
        "a\x9b"
        "1m\xc2\x9b"
        "2J\xc2\xa0");
  const RunResult c1 = RunMatkit(Dir.Path(), {"y.mat"});
  EXPECT_EQ(c1.Errors, Joined({Problem("y.mat",
                                       "palette \"a\\x9b1m\\xc2\\x9b2J\xc2\xa0\" not found "
                                       "(looked in ., pal, each pal folder further up, to the "
                                       "root): --palette-dir DIR looks in DIR first"),
                               "0 converted, 1 failed"}));
}

// Where CON names a device, CON.mat is no file to read (nor CON.bmp one to
// write): said so, with or without -f. Elsewhere it is a name like any other.
TEST_F(Matkit, AFileThatNamesADeviceIsRefused) {
  Write("CON.mat", 4, 2, 4);
  for (const char* force : {"-r", "-f"}) {
    const RunResult run = RunMatkit(Dir.Path(), {force, "CON.mat"});
    if (Target().DeviceNames) {
      EXPECT_EQ(run.ExitCode, 1) << force;
      EXPECT_EQ(run.Errors, Joined({Problem("CON.mat", "CON.mat names a device, not a file"),
                                    "0 converted, 1 failed"}))
          << force;
    } else {
      EXPECT_EQ(run.ExitCode, 0) << force << run.Errors;
    }
  }
  // Every command says the same of it.
  if (!Target().DeviceNames) return;
  const RunResult palette = RunMatkit(Dir.Path(), {"palette", "CON.mat"});
  EXPECT_EQ(palette.ExitCode, 1);
  EXPECT_EQ(palette.Errors, Joined({Problem("CON.mat", "CON.mat names a device, not a file"),
                                    "0 converted, 1 failed"}));
  const RunResult info = RunMatkit(Dir.Path(), {"info", "-s", "CON.mat"});
  EXPECT_EQ(info.ExitCode, 1);
  EXPECT_EQ(info.Output, Joined({"CON.mat: problem: CON.mat names a device, not a file"}));
}

// The memory a file costs is what its image needs, whatever its size on
// disk or the entries it holds: each run here has an address space of a few
// times the image, and succeeds.
TEST_F(Matkit, MemoryIsBoundedByTheImage) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 48u << 20;
  const MatImage big = Write("big.mat", 4000, 2500, 256);  // 10,000,000 pixels
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"-q", "-j", "1", "big.mat"}, {.AddressSpaceLimit = limit}).ExitCode,
      0);
  ASSERT_EQ(Dir.Read("big.bmp"), matgen::ExpectedStandardBmp(big, big.Palette));
  Dir.MakeDirectory("in");
  EXPECT_EQ(RunMatkit(Dir.Path(), {"import", "-q", "-j", "1", "-o", "in", "big.bmp"},
                      {.AddressSpaceLimit = limit})
                .ExitCode,
            0);
  EXPECT_EQ(Dir.Read("in/big.mat"), Dir.Read("big.mat"));

  // A 4 x 1 image in a file of 2 GiB (sparse: no disk taken).
  testing_support::TempDir sparse;
  sparse.Write(
      "padded.bmp",
      MakeBmp({.Width = 4, .Height = 1, .Palette = {0, 0, 0, 9, 9, 9}, .Data = {0, 1, 0, 1}}));
  std::filesystem::resize_file(sparse.Path() / "padded.bmp", (2ull << 30) + 100);
  EXPECT_EQ(RunMatkit(sparse.Path(), {"import", "-q", "padded.bmp"}, {.AddressSpaceLimit = limit})
                .ExitCode,
            0);

  // Five million empty entries: reported in the memory of a small file.
  Bytes chunks = matgen::Form("BITM", Bytes(8 * 5'000'000, 0));
  for (std::size_t at = 12; at < chunks.size(); at += 8) {
    std::copy_n("JUNK", 4, chunks.begin() + static_cast<std::ptrdiff_t>(at));
  }
  Dir.Write("chunks.mat", chunks);
  for (const char* json : {"--json", "-r"}) {
    const RunResult info =
        RunMatkit(Dir.Path(), {"info", json, "chunks.mat"}, {.AddressSpaceLimit = limit});
    EXPECT_EQ(info.ExitCode, 1) << json << info.Errors;
    EXPECT_NE(info.Output.find(json == std::string("--json") ? "\"entry_count\": 5000001"
                                                             : "  entries  and 4999001 more"),
              std::string::npos)
        << json;
  }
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

// A photograph of 2,250,000 distinct colours mapped onto a palette takes
// the memory of its image: what the search remembers has a fixed size.
TEST_F(Matkit, MillionsOfColoursMapInTheMemoryOfTheImage) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 64u << 20;
  constexpr std::int32_t side = 1500;
  Bytes rgba;
  rgba.reserve(4u * side * side);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(side * side); ++i) {
    rgba.insert(rgba.end(),
                {static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 8),
                 static_cast<unsigned char>(i), 255});
  }
  Dir.Write("photo.bmp", testing_support::MakeBmp({.Width = side,
                                                   .Height = side,
                                                   .Bits = 24,
                                                   .Data = testing_support::PackColours(
                                                       rgba, static_cast<std::size_t>(side), 24)}));
  Dir.MakeDirectory("pal");
  Dir.Write("pal/few.pal", matgen::MakePaletteFile(matgen::SamplePalette(16)));
  const RunResult run =
      RunMatkit(Dir.Path(), {"import", "-q", "--palette-name", "few", "photo.bmp"},
                {.AddressSpaceLimit = limit});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_TRUE(Dir.Exists("photo.mat"));
}

// A palette entry that claims 2 GB in a sparse file, inside the MAT file or
// in the palette file its NAME finds: the first 256 entries read, in the
// memory of a small file, and the claim told.
TEST_F(Matkit, APaletteThatClaimsGigabytesIsReadInTheMemoryOfItsEntries) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 48u << 20;
  constexpr std::uint32_t claim = 0x7FFFFF00;  // bytes: 715,827,797 entries
  const Bytes pixels = {0, 1, 2, 3};
  // INFO, then PXLS, then the PAL form last, its CMAP running to the end.
  const Bytes head = matgen::Chunk("INFO", matgen::LittleEndian32(2) + matgen::LittleEndian32(2)) +
                     matgen::Chunk("PXLS", pixels);
  const Bytes cmap = matgen::Text("CMAP") + matgen::BigEndian32(claim) + matgen::SamplePalette(4);
  const Bytes own =
      matgen::Text("FORM") +
      matgen::BigEndian32(4 + static_cast<std::uint32_t>(head.size()) + 12 + 8 + claim) +
      matgen::Text("BITM") + head + matgen::Text("FORM") + matgen::BigEndian32(4 + 8 + claim) +
      matgen::Text("PAL ") + cmap;
  Dir.Write("own.mat", own);
  std::filesystem::resize_file(Dir.Path() / "own.mat", own.size() - 12 + claim);
  Dir.MakeDirectory("pal");
  const Bytes file =
      matgen::Text("FORM") + matgen::BigEndian32(4 + 8 + claim) + matgen::Text("PAL ") + cmap;
  Dir.Write("pal/huge.pal", file);
  std::filesystem::resize_file(Dir.Path() / "pal/huge.pal", file.size() - 12 + claim);
  Dir.Write("named.mat", matgen::MakeMat({2, 2, {}, "huge", pixels}));
  const std::string warning =
      "warning: palette of 715827797 entries: the first 256 written, "
      "715827541 dropped";
  for (const char* name : {"own.mat", "named.mat"}) {
    SCOPED_TRACE(name);
    const RunResult run =
        RunMatkit(Dir.Path(), {"export", "-q", name}, {.AddressSpaceLimit = limit});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, Joined({Problem(name, warning)}));
  }
}

// A pack that ships a link to a folder out of it (extra ->
// ../mygame/textures): -r does not follow it, so nothing there is read or
// written; -v says which link was passed over.
TEST_F(Matkit, RecursionStaysInsideItsPath) {
  if (Target().Windows) GTEST_SKIP() << "links need privileges there";
  Dir.MakeDirectory("pack");
  Dir.MakeDirectory("mygame/textures");
  Write("pack/floor.mat", 4, 2, 8);
  Write("mygame/textures/wall.mat", 4, 2, 8);
  const Bytes mine = Dir.Read("mygame/textures/wall.mat");
  std::filesystem::create_directory_symlink("../mygame/textures", Dir.Path() / "pack/extra");
  const RunResult exported = RunMatkit(Dir.Path(), {"export", "-r", "-v", "pack"});
  EXPECT_EQ(exported.ExitCode, 0) << exported.Errors;
  EXPECT_EQ(exported.Errors,
            Joined({Problem("pack/extra", "a link to a folder, not followed"), "1 converted"}));
  EXPECT_FALSE(Dir.Exists("mygame/textures/wall.bmp"));
  Dir.Write("mygame/textures/wall.bmp",
            matgen::ExpectedStandardBmp(matgen::SampleImage(4, 2, 8), matgen::SamplePalette(8)));
  const RunResult imported = RunMatkit(Dir.Path(), {"import", "-q", "-r", "-f", "pack"});
  EXPECT_EQ(imported.ExitCode, 0) << imported.Errors;
  EXPECT_EQ(Dir.Read("mygame/textures/wall.mat"), mine);
  // Named on the command line, a link is followed.
  std::filesystem::remove(Dir.Path() / "mygame/textures/wall.bmp");
  EXPECT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "-r", "pack/extra"}).ExitCode, 0);
  EXPECT_TRUE(Dir.Exists("mygame/textures/wall.bmp"));
}

// Windows drops a folder name's trailing dots and spaces and takes NUL for a
// device: such an output folder is refused before anything is made, instead
// of made under another name and then not found.
TEST_F(Matkit, AnOutputFolderTheSystemWouldRenameIsRefused) {
  Write("wall.mat", 4, 2, 8);
  for (const std::string output : {"a ", "b...", "c/NUL"}) {
    SCOPED_TRACE(output);
    const RunResult run = RunMatkit(Dir.Path(), {"export", "-o", Native(output), "wall.mat"});
    if (!Target().Windows) {
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      continue;
    }
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Errors,
              Joined({Problem(output,
                              "no folder this system makes as spelled (a part ends in a "
                              "dot or a space, or names a device)")}));
  }
  if (Target().Windows) {
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"wall.mat"});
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

// An image larger than the memory the program may take is imported all the
// same: its plain rows are copied from the file, never read whole.
TEST_F(Matkit, AnImageLargerThanTheMemoryAllowedIsNeverReadWhole) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 48u << 20;
  Write("huge.mat", 8000, 6000, 256);  // 48,000,000 pixels: more than the limit
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"-q", "-j", "1", "huge.mat"}, {.AddressSpaceLimit = limit}).ExitCode,
      0);
  const RunResult run = RunMatkit(Dir.Path(), {"import", "-q", "-j", "1", "-o", "in", "huge.bmp"},
                                  {.AddressSpaceLimit = limit});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("in/huge.mat"), Dir.Read("huge.mat"));
}

// A file whose target name is its own (a MAT file named x.bmp exported, a
// BMP file named x.mat imported) is never replaced by itself, even forced.
TEST_F(Matkit, ASourceIsNeverItsOwnTarget) {
  Dir.Write("x.bmp", matgen::MakeMat(matgen::SampleImage(4, 2, 4)));
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-o", "out", "x.bmp"}).ExitCode, 0);
  Dir.Write("y.mat", Dir.Read("out/x.bmp"));
  const struct {
    const char* Command;
    const char* Name;
  } cases[] = {{"export", "x.bmp"}, {"import", "y.mat"}};
  for (const auto& c : cases) {
    const Bytes before = Dir.Read(c.Name);
    const RunResult run = RunMatkit(Dir.Path(), {c.Command, "-f", c.Name});
    EXPECT_EQ(run.ExitCode, 1) << c.Command;
    EXPECT_EQ(
        run.Errors,
        Joined({Problem(c.Name, "the target " + std::string(c.Name) + " is the source itself"),
                "0 converted, 1 failed"}));
    EXPECT_EQ(Dir.Read(c.Name), before) << c.Command;
  }
}

// A folder the program may not write into: the system's words, naming the
// file it refused.
TEST_F(Matkit, AFolderThatMayNotBeWrittenIsNamedInTheSystemsWords) {
  if (Target().Windows) GTEST_SKIP() << "file permissions are POSIX's";
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);  // open to the unprivileged run
  Write("a.mat", 4, 2, 4);
  Dir.MakeDirectory("readonly");
  ASSERT_EQ(::chmod((Dir / "readonly").c_str(), 0555), 0);
  const RunResult run = RunMatkit(Dir.Path(), {"-o", "readonly", "a.mat"}, {.Unprivileged = true});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors, Joined({Problem("a.mat", "cannot write readonly/a.bmp: Permission denied"),
                                "0 converted, 1 failed"}));
}

// -o naming a file: the folder cannot be made, said in words.
TEST_F(Matkit, AnOutputThatIsAFileIsNoFolder) {
  Write("a.mat", 4, 2, 4);
  Dir.Write("out", Text("a file"));
  const RunResult run = RunMatkit(Dir.Path(), {"-o", "out", "a.mat"});
  EXPECT_EQ(run.ExitCode, 1);
  // In the system's words: strerror's here; on Windows FormatMessage's, which
  // Wine words its own way.
  const std::string prefix =
      Problem("a.mat", "cannot make the folder of " + Native("out/a.bmp") + ": ");
  if (Target().Windows) {
    EXPECT_TRUE(run.Errors.starts_with(prefix)) << run.Errors;
    EXPECT_EQ(run.Errors.find("I/O error"), std::string::npos) << run.Errors;
  } else {
    EXPECT_EQ(run.Errors, Joined({prefix + "File exists", "0 converted, 1 failed"}));
  }
}

// Text info of a file whose palette file is missing, and the FORM mark on
// forms alone.
TEST_F(Matkit, InfoTellsAMissingPaletteFileAndMarksForms) {
  Write("lost.mat", 4, 2, 16, "gone");
  const RunResult info = RunMatkit(Dir.Path(), {"info", "lost.mat"});
  EXPECT_EQ(info.ExitCode, 1);
  const std::string text = info.Output;
  for (const std::string line :
       {"  palette  palette \"gone\" not found (looked in ., pal, each pal folder further up, to "
        "the root): --palette-dir DIR looks in DIR first",
        "  entry    BITM (FORM) at 0,", "  entry    INFO at 12, length 8",
        "  entry    PAL  (FORM) at 28,", "  entry    NAME at 40,",
        "  problem  palette \"gone\" not found (looked in ., pal, each pal folder further up, to "
        "the root): --palette-dir DIR looks in DIR first"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("NAME (FORM)"), std::string::npos);
}

// A file of another kind is named as what it is, before any target is
// considered: not "tex6.mat exists, kept" for a GIF image.
TEST_F(Matkit, TheWrongKindOfFileIsNamed) {
  Dir.Write("tex6.png", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
  Dir.Write("tex6.gif", Text("GIF89a"));
  Dir.Write("tex6.mat", Text("kept"));
  const struct {
    std::vector<std::string> Arguments;
    std::string Line;
  } cases[] = {
      {{"import", "tex6.gif"}, Problem("tex6.gif", "a GIF image, not a BMP or PNG file")},
      {{"export", "tex6.png"}, Problem("tex6.png", "a PNG image, not a MAT file")},
      {{"info", "tex6.gif"}, "tex6.gif: a GIF image, not a MAT file"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, 1) << c.Line;
    EXPECT_NE((run.Output + run.Errors).find(c.Line), std::string::npos)
        << c.Line << "\n"
        << run.Output << run.Errors;
    EXPECT_EQ((run.Output + run.Errors).find("entry"), std::string::npos) << run.Output;
  }
  EXPECT_EQ(Dir.Read("tex6.mat"), Text("kept"));
}

// A path that yields no file is a mistake of the command line, not a
// silent success: exit 2, with what would help.
TEST_F(Matkit, APathThatYieldsNoFileIsAUsageError) {
  Dir.MakeDirectory("pack/walls");
  Dir.MakeDirectory("pack/floors");
  Dir.MakeDirectory("empty");
  Write("pack/walls/a.mat", 4, 2, 4);
  Write("pack/floors/b.mat", 4, 2, 4);
  const struct {
    std::vector<std::string> Arguments;
    std::string Line;
  } cases[] = {
      {{"export", "pack"}, Problem("pack", "holds no MAT files; 2 in its subfolders: add -r")},
      {{"export", "-r", "empty"}, Problem("empty", "holds no MAT files")},
      {{"import", "pack"}, Problem("pack", "holds no BMP or PNG files")},
      {{"info", "empty"}, Problem("empty", "holds no MAT files")},
      {{"gallery", "-o", "g", "empty"}, Problem("empty", "holds no MAT files")},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.Line;
    EXPECT_EQ(run.Errors, Joined({c.Line}));
    EXPECT_EQ(run.Output, "");
  }
  EXPECT_FALSE(Dir.Exists("g"));
  EXPECT_EQ(RunMatkit(Dir.Path(), {"-q", "-r", "pack"}).ExitCode, 0);
}

// One summary line ends every run, with the counts that are not 0; -q
// leaves it out, failures or not.
TEST_F(Matkit, OneSummaryLineEndsTheRun) {
  Write("a.mat", 4, 2, 4);
  Write("b.mat", 4, 2, 4);
  EXPECT_EQ(RunMatkit(Dir.Path(), {"a.mat", "b.mat"}).Errors, Joined({"2 converted"}));
  Dir.Write("c.mat", Text("junk"));
  const RunResult mixed = RunMatkit(Dir.Path(), {"a.mat", "c.mat"});
  EXPECT_EQ(mixed.Errors, Joined({Problem("a.mat", "a.bmp exists, kept (--force replaces it)"),
                                  Problem("c.mat", "not a MAT file (no BITM entry)"),
                                  "0 converted, 1 failed, 1 kept"}));
  const RunResult quiet = RunMatkit(Dir.Path(), {"-q", "-f", "a.mat", "c.mat"});
  EXPECT_EQ(quiet.ExitCode, 1);
  EXPECT_EQ(quiet.Errors, Joined({Problem("c.mat", "not a MAT file (no BITM entry)")}));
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

// A failure while writing leaves nothing behind: no target, no part of one.
TEST_F(Matkit, AFailureAtTheDiskLimitLeavesNothingBehind) {
  Write("big.mat", 300, 300, 256);
  Dir.Write("kept.bmp", Text("old"));
  Write("kept.mat", 300, 300, 256);
  const RunResult run =
      RunMatkit(Dir.Path(), {"-f", "big.mat", "kept.mat"}, {.FileSizeLimit = 50'000});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"big.mat", "kept.bmp", "kept.mat"}));
  EXPECT_EQ(Dir.Read("kept.bmp"), Text("old"));
  // In the system's words for what stopped the write.
  if (!Target().Windows) {
    EXPECT_NE(run.Errors.find(Problem("big.mat", "cannot write big.bmp: File too large")),
              std::string::npos)
        << run.Errors;
  }
}

// A target folder that cannot be made is a problem of that file, never a
// crash, and the folders made on the way to it are removed again.
TEST_F(Matkit, AnOutputFolderThatCannotBeMadeLeavesNothingBehind) {
  Write("a.mat", 4, 2, 4);
  std::vector<std::string> outputs;
  if (Target().Windows) {
    outputs = {"Q:\\out", "Q:"};  // a drive that is not there
  } else {
    outputs = {"deep/er/" + std::string(300, 'x')};  // a name longer than any folder's
  }
  for (const std::string& output : outputs) {
    const RunResult run = RunMatkit(Dir.Path(), {"-o", output, "a.mat"});
    EXPECT_EQ(run.ExitCode, 1) << output;
    EXPECT_TRUE(run.Errors.starts_with(Problem("a.mat", "cannot make the folder of ")))
        << run.Errors;
    EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"a.mat"})) << output;
  }
}

// Where standard output is the product, losing it fails the run: one line on
// standard error says why, and the exit code is 1.
TEST_F(Matkit, StandardOutputThatCannotBeWrittenFailsTheRun) {
  if (Target().Windows) GTEST_SKIP() << "no /dev/full there";
  Write("a.mat", 4, 2, 4);
  const std::vector<std::vector<std::string>> runs = {
      {"info", "--json", "a.mat"}, {"info", "a.mat"}, {"export", "a.mat"}};
  for (const auto& arguments : runs) {
    const RunResult run = RunMatkit(Dir.Path(), arguments, {.StandardOutputTo = "/dev/full"});
    EXPECT_EQ(run.ExitCode, 1) << arguments[0];
    EXPECT_TRUE(run.Errors.ends_with(Joined({"matkit: standard output: No space left on device"})))
        << arguments[0] << run.Errors;
  }
  // Nothing to write, nothing lost.
  EXPECT_EQ(
      RunMatkit(Dir.Path(), {"-q", "-f", "a.mat"}, {.StandardOutputTo = "/dev/full"}).ExitCode, 0);
  // Into a regular file the lines go in pieces of 64 KiB, the last at the
  // end of the run: a file that takes only part of a listing under a piece
  // (200 descriptions of 278 bytes, against a limit of 50,000 bytes) fails
  // too.
  Dir.Write("listing.txt", {});
  const std::string listing = (Dir.Path() / "listing.txt").string();
  std::vector<std::string> described{"info"};
  described.insert(described.end(), 200, "a.mat");
  const RunResult cut = RunMatkit(Dir.Path(), described,
                                  {.FileSizeLimit = 50'000, .StandardOutputTo = listing.c_str()});
  EXPECT_EQ(cut.ExitCode, 1);
  EXPECT_TRUE(cut.Errors.ends_with(Joined({"matkit: standard output: File too large"})))
      << cut.Errors;
}

// Workers the system cannot start (its memory runs out first) end no run:
// it goes on with those that started, and every file is accounted for,
// converted or, where the memory left ran out for it, said so.
TEST_F(Matkit, TheRunGoesOnWithTheWorkersThatStarted) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  for (int i = 0; i < 100; ++i) Write(std::to_string(i).append(".mat"), 4, 2, 4);
  const RunResult run =
      RunMatkit(Dir.Path(), {"-j", "100", "."}, {.AddressSpaceLimit = 300u << 20});
  ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << run.ExitCode << run.Errors;
  std::vector<std::string> lines;
  std::istringstream errors(run.Errors);
  for (std::string line; std::getline(errors, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  const auto converted =
      static_cast<std::size_t>(std::count(run.Output.begin(), run.Output.end(), '\n'));
  const std::size_t failed = lines.size() - 1;
  for (std::size_t i = 0; i < failed; ++i) {
    EXPECT_TRUE(lines[i].ends_with(": out of memory")) << lines[i];
  }
  EXPECT_EQ(converted + failed, 100u);
  EXPECT_GT(converted, 0u);
  EXPECT_EQ(lines.back(), std::to_string(converted) + " converted" +
                              (failed > 0 ? ", " + std::to_string(failed) + " failed" : ""));
  EXPECT_EQ(FilesIn(Dir.Path()).size(), 100u + converted);
}

TEST_F(Matkit, ParallelRunsGiveTheSameFilesAndLines) {
  Dir.MakeDirectory("tex");
  for (int i = 0; i < 40; ++i) {
    Write("tex/t" + std::to_string(100 + i) + ".mat", static_cast<std::uint32_t>(3 + i), 5,
          static_cast<std::uint32_t>(1 + i * 6));
  }
  Dir.Write("tex/t120.mat", Text("broken"));
  std::vector<RunResult> runs;
  std::vector<std::vector<Bytes>> files;
  for (const char* tasks : {"1", "8"}) {
    std::filesystem::remove_all(Dir / "out");
    runs.push_back(RunMatkit(Dir.Path(), {"-j", tasks, "-o", "out", "tex"}));
    std::vector<Bytes> contents;
    for (const std::string& name : FilesIn(Dir / "out"))
      contents.push_back(Dir.Read("out/" + name));
    files.push_back(contents);
  }
  EXPECT_EQ(runs[0].ExitCode, 1);
  EXPECT_EQ(runs[0].Output, runs[1].Output);
  EXPECT_EQ(runs[0].Errors, runs[1].Errors);
  EXPECT_EQ(files[0].size(), 39u);  // all but the broken one
  EXPECT_EQ(files[0], files[1]);
}

// More than 100 files into a pipe: no progress line, which is for terminals.
TEST_F(Matkit, NoProgressLineInAPipe) {
  Dir.MakeDirectory("many");
  const Bytes mat = matgen::MakeMat(matgen::SampleImage(2, 2, 2));
  for (int i = 0; i < 120; ++i) Dir.Write("many/m" + std::to_string(1000 + i) + ".mat", mat);
  const RunResult run = RunMatkit(Dir.Path(), {"many"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 120);
  EXPECT_EQ(run.Errors, Joined({"120 converted"}));
  EXPECT_EQ(FilesIn(Dir / "many").size(), 240u);
}

TEST_F(Matkit, UsageErrorsAndHelp) {
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
  } cases[] = {
      {{}, 2},
      {{"export"}, 2},
      {{"--bogus", "a.mat"}, 2},
      {{"missing.mat"}, 2},
      {{"-j", "0", "a.mat"}, 2},
      {{"--help"}, 0},
      {{"export", "--help"}, 0},
      {{"--version"}, 0},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << ::testing::PrintToString(c.Arguments);
    if (c.ExitCode == 0) {
      EXPECT_EQ(run.Errors, "");
      EXPECT_NE(run.Output, "");
    } else {
      EXPECT_EQ(run.Output, "");
      EXPECT_TRUE(run.Errors.starts_with("matkit: ")) << run.Errors;
    }
  }
  EXPECT_EQ(RunMatkit(Dir.Path(), {"--version"}).Output, Joined({"matkit 0.4.0"}));
}

// Usage errors in matkit's words, each pointing at the help that answers it.
TEST_F(Matkit, UsageErrorsSayWhatIsWrongAndWhichHelpToRead) {
  Write("a.mat", 4, 2, 4);
  const struct {
    std::vector<std::string> Arguments;
    std::string Error;
    std::string Help;
  } cases[] = {
      {{}, "no command given (export, import, info, gallery, palette, remap or diff)", "matkit"},
      {{"export"}, "no PATH given", "matkit export"},
      {{"-j", "0", "a.mat"},
       "--jobs: N must be a whole number of 1 or more, not 0",
       "matkit export"},
      {{"import", "-j", "many", "a.bmp"},
       "--jobs: N must be a whole number of 1 or more, not many",
       "matkit import"},
      {{"gallery", "a.mat", "-o"}, "--output needs a value (DIR)", "matkit gallery"},
      {{"info", "--bogus", "a.mat"}, "unknown option --bogus", "matkit info"},
      {{"export", "--format", "jpg", "a.mat"}, "--format: jpg is not bmp or png", "matkit export"},
      {{"palette"}, "no PATH given", "matkit palette"},
      {{"info", "--json", "-s", "a.mat"}, "--json and --short: one of them at most", "matkit info"},
      {{"imprt", "a.png"},
       "imprt is no command, nor a file or folder: did you mean import?",
       "matkit"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.Error;
    EXPECT_EQ(run.Errors, Joined({"matkit: " + c.Error, "matkit: try '" + c.Help + " --help'"}));
  }
  EXPECT_EQ(RunMatkit(Dir.Path(), {"-V"}).Output, Joined({"matkit 0.4.0"}));
  EXPECT_EQ(RunMatkit(Dir.Path(), {"help", "import"}).Output,
            RunMatkit(Dir.Path(), {"import", "--help"}).Output);
  const RunResult help = RunMatkit(Dir.Path(), {"help"});
  EXPECT_EQ(help.Output, RunMatkit(Dir.Path(), {"--help"}).Output);
  EXPECT_EQ(help.Output.find("REQUIRED"), std::string::npos);
  EXPECT_NE(RunMatkit(Dir.Path(), {"export", "--help"}).Output.find("Examples:"),
            std::string::npos);
  // The help speaks matkit's words, never the library's ("Excludes: ...").
  for (const char* command : {"export", "import", "info", "gallery", "palette"}) {
    EXPECT_EQ(RunMatkit(Dir.Path(), {command, "--help"}).Output.find("Excludes"), std::string::npos)
        << command;
  }
}

TEST_F(Matkit, InfoDescribesFilesForPeopleAndScripts) {
  Dir.MakeDirectory("pal");
  Write("inside.mat", 4, 2, 16);
  Write("named.mat", 4, 2, 16, "wood");
  Dir.Write("pal/wood.pal", matgen::MakePaletteFile(matgen::SamplePalette(8)));
  Write("lost.mat", 4, 2, 16, "gone");
  Dir.Write("junk.mat", Text("\xff\xfe junk"));
  const RunResult json = RunMatkit(Dir.Path(), {"info", "--json", "."});
  EXPECT_EQ(json.ExitCode, 1);
  const nlohmann::json files = nlohmann::json::parse(json.Output);
  ASSERT_EQ(files.size(), 4u);
  const nlohmann::json& inside = files[0];
  EXPECT_EQ(inside["path"], Native("./inside.mat"));
  EXPECT_EQ(inside["mat"], true);
  EXPECT_EQ(inside["width"], 4);
  EXPECT_EQ(inside["height"], 2);
  EXPECT_EQ(inside["pixel_bytes"], 8);
  EXPECT_EQ(inside["pixels"], 8);
  EXPECT_EQ(inside["palette"]["kind"], "internal");
  EXPECT_EQ(inside["palette"]["colours"], 16);
  EXPECT_EQ(inside["problems"].size(), 0u);
  const std::vector<std::string> ids{"BITM", "INFO", "PAL ", "CMAP", "PXLS"};
  ASSERT_EQ(inside["entries"].size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(inside["entries"][i]["id"], ids[i]);
  EXPECT_EQ(inside["entries"][1]["offset"], 12);
  EXPECT_EQ(inside["entries"][1]["length"], 8);
  EXPECT_EQ(files[1]["path"], Native("./junk.mat"));
  EXPECT_EQ(files[1]["mat"], false);
  EXPECT_EQ(files[1]["problems"][0], "not a MAT file (no BITM entry)");
  // Beside each text its code, for scripts.
  EXPECT_EQ(files[1]["problem_codes"], (nlohmann::json{"not-mat", "damaged"}));
  EXPECT_EQ(files[2]["problem_codes"], (nlohmann::json{"palette-not-found"}));
  EXPECT_EQ(inside["problem_codes"], nlohmann::json::array());
  EXPECT_EQ(inside["warning_codes"], nlohmann::json::array());
  EXPECT_EQ(files[2]["palette"]["name"], "gone");
  EXPECT_TRUE(files[2]["palette"]["file"].is_null());
  // Every folder, up to the root's pal.
  const nlohmann::json& lookedIn = files[2]["palette"]["looked_in"];
  ASSERT_GE(lookedIn.size(), 3u);
  EXPECT_EQ(lookedIn[0], ".");
  EXPECT_EQ(lookedIn[1], "pal");
  EXPECT_EQ(lookedIn[2], Native("../pal"));
  EXPECT_EQ(files[3]["palette"]["file"], Native("pal/wood.pal"));
  EXPECT_EQ(files[3]["palette"]["colours"], 8);
  EXPECT_EQ(files[3]["problems"].size(), 0u);

  const RunResult brief = RunMatkit(Dir.Path(), {"info", "--short", "."});
  EXPECT_EQ(brief.ExitCode, 1);
  EXPECT_EQ(brief.Output,
            Joined({Native("./inside.mat") + ": 4 x 2, internal, 16 colours",
                    Native("./junk.mat") + ": problem: not a MAT file (no BITM entry)",
                    Native("./lost.mat") +
                        ": problem: palette \"gone\" not found (looked in ., pal, each pal folder "
                        "further up, to the root): --palette-dir DIR looks in DIR first",
                    Native("./named.mat") + ": 4 x 2, \"wood\" in " + Native("pal/wood.pal") +
                        ", 8 colours"}));

  const RunResult text = RunMatkit(Dir.Path(), {"info", "inside.mat"});
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_TRUE(text.Output.starts_with(Native("inside.mat") + ": MAT file, ")) << text.Output;
  EXPECT_EQ(RunMatkit(Dir.Path(), {"info", "lost.mat"}).ExitCode, 1);
}

// How many of its palette's entries a texture's pixels use, and which none
// does: for a palette cleaned of entries nobody paints with.
TEST_F(Matkit, InfoTellsTheEntriesATextureUses) {
  Dir.Write("used.mat", matgen::MakeMat({4, 1, matgen::SamplePalette(8), "", {0, 2, 2, 5}}));
  const RunResult text = RunMatkit(Dir.Path(), {"info", "used.mat"});
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_NE(text.Output.find("  used     3 of 8 entries"), std::string::npos) << text.Output;
  const RunResult json = RunMatkit(Dir.Path(), {"info", "--json", "used.mat"});
  const nlohmann::json files = nlohmann::json::parse(json.Output);
  EXPECT_EQ(files[0]["entries_used"], 3);
  EXPECT_EQ(files[0]["entries_unused"], "1,3-4,6-7");
}

}  // namespace
}  // namespace testing_support

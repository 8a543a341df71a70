// The modder's loop on a pack laid out as old games ship them: upper-case
// names and folders, a palette file two folders above its textures, BMP and
// PNG exports side by side, a palette edited between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;
using matgen::MatImage;

// The palette file found by the NAME "base", as the lines name it: as it is
// spelled on disk, or on Windows, whose names match whatever their case, as
// it was looked for.
std::string BaseFound() {
  return Native(Target().Windows ? "TEX/pal/base.pal" : "TEX/PAL/BASE.PAL");
}

// The note of a texture of TEX/WALLS, whose palette TEX/PAL/BASE.PAL is
// found away from its own folder: the line names it first.
std::string OnBase(const std::string& note = "") {
  return " (palette " + BaseFound() + (note.empty() ? "" : "; " + note) + ")";
}

// The pack: TEX/PAL/BASE.PAL, two textures naming "base" below TEX/WALLS
// (one a folder further down), one with its own palette.
class ShippedPack : public MatkitFolder {
 protected:
  void SetUp() override {
    Dir.MakeDirectory("TEX/PAL");
    Dir.MakeDirectory("TEX/WALLS/BRICK");
    Dir.Write("TEX/PAL/BASE.PAL", matgen::MakePaletteFile(matgen::SamplePalette(16)));
    Wall = Write("TEX/WALLS/WALL01.MAT", 8, 4, 16, "base");
    Brick = Write("TEX/WALLS/BRICK/BRICK01.MAT", 5, 3, 16, "base");
    Floor = Write("TEX/FLOOR01.MAT", 6, 2, 40);
  }

  // Every file below `folder`, by name, with its bytes.
  std::map<std::string, Bytes> Snapshot(const std::string& folder = "TEX") const {
    return FilesWithBytes(Dir, folder);
  }

  // An RGB PNG file of the texture as an editor shows it, with the pixel
  // at `painted` (in the order the MAT file stores them) in entry
  // `paintedIndex`'s colour, or in `colour` where given.
  static Bytes EditedPng(const MatImage& image, std::size_t painted, unsigned char paintedIndex,
                         const Bytes& colour = {}) {
    Bytes palette = matgen::SamplePalette(16);
    if (!colour.empty()) {
      palette.insert(palette.end(), colour.begin(), colour.end());
      paintedIndex = 16;
    }
    Bytes pixels = image.Pixels;
    pixels[painted] = paintedIndex;
    const std::size_t width = image.Width;
    const std::size_t rows = pixels.size() / width;
    Bytes rgb;
    // The MAT file's rows bottom-up; the PNG file's top row first.
    for (std::size_t row = rows; row-- > 0;) {
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t entry = pixels[row * width + x];
        rgb.insert(rgb.end(), palette.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                   palette.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3));
      }
    }
    return MakePng({.Width = image.Width,
                    .Height = static_cast<std::uint32_t>(rows),
                    .Type = SPNG_COLOR_TYPE_TRUECOLOR,
                    .Samples = rgb});
  }

  // A 24-bit BMP file of the texture as GIMP writes one: rows bottom-up.
  static Bytes EditedBmp(const MatImage& image) {
    const Bytes palette = matgen::SamplePalette(16);
    Bytes rgba;
    for (const unsigned char entry : image.Pixels) {
      rgba.insert(rgba.end(), palette.begin() + 3 * entry, palette.begin() + 3 * entry + 3);
      rgba.push_back(255);
    }
    return MakeBmp({.Width = static_cast<std::int32_t>(image.Width),
                    .Height = static_cast<std::int32_t>(image.Height),
                    .Bits = 24,
                    .Data = PackColours(rgba, image.Width, 24)});
  }

  // Sets the file's time `seconds` from now.
  void Touch(const std::string& name, int seconds) const {
    std::filesystem::last_write_time(
        Dir.Path() / name,
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  MatImage Wall;
  MatImage Brick;
  MatImage Floor;
};

// Import onto an upper-case pack replaces each texture under its own name,
// and the next export -u finds its images up to date; a texture spelled
// twice in different letter case is refused with both names; a new one gets
// the extension as its folder spells it.
TEST_F(ShippedPack, TexturesAreReplacedUnderTheirOwnNames) {
  const auto before = Snapshot();
  RunResult run = RunMatkit(Dir.Path(), {"export", "-r", "--format", "png", "-o", "edit", "TEX"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  run = RunMatkit(Dir.Path(), {"import", "-r", "-f", "-o", "TEX", "edit"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(
      run.Output,
      Joined({Converted("edit/FLOOR01.png", "TEX/FLOOR01.MAT") + " (unchanged)",
              Converted("edit/WALLS/WALL01.png", "TEX/WALLS/WALL01.MAT") + OnBase("unchanged"),
              Converted("edit/WALLS/BRICK/BRICK01.png", "TEX/WALLS/BRICK/BRICK01.MAT") +
                  OnBase("unchanged")}));
  EXPECT_EQ(run.Errors, Joined({"3 converted (0 changed)"}));
  EXPECT_EQ(Snapshot(), before);
  run = RunMatkit(Dir.Path(), {"export", "-r", "-u", "--format", "png", "-o", "edit", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, Joined({"0 converted, 3 up to date"}));

  // An image named in another case than its texture finds it too.
  std::filesystem::rename(Dir.Path() / "edit/WALLS/WALL01.png",
                          Dir.Path() / "edit/WALLS/wall01.png");
  run = RunMatkit(Dir.Path(),
                  {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS/wall01.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("edit/WALLS/wall01.png", "TEX/WALLS/WALL01.MAT") +
                                OnBase("unchanged")}));
  EXPECT_EQ(Snapshot(), before);

  // --onto a texture named in any letter case.
  run = RunMatkit(Dir.Path(), {"import", "--onto", Native("tex/walls/wall01.mat"), "-o", "out",
                               Native("edit/WALLS/wall01.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("out/wall01.mat"), matgen::MakeMat(Wall));

  // Two textures it could be: neither is touched. (Windows holds one file
  // of two names that differ only in letter case.)
  if (!Target().Windows) {
    Dir.Write("TEX/WALLS/wall01.mat", Dir.Read("TEX/FLOOR01.MAT"));
    const auto twice = Snapshot();
    run = RunMatkit(Dir.Path(),
                    {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS/wall01.png")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, Joined({Problem("edit/WALLS/wall01.png",
                                          "its target could be " + Native("TEX/WALLS/WALL01.MAT") +
                                              " and " + Native("TEX/WALLS/wall01.mat") +
                                              ", which differ only in letter case: keep one"),
                                  "0 converted, 1 failed"}));
    EXPECT_EQ(Snapshot(), twice);
    run = RunMatkit(Dir.Path(), {"import", "-f", "--onto", Native("TEX/WALLS/Wall01.mat"), "-o",
                                 "out", Native("edit/WALLS/wall01.png")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find(
                  Native("TEX/WALLS/Wall01.mat") + ": could be " + Native("TEX/WALLS/WALL01.MAT") +
                  " and " + Native("TEX/WALLS/wall01.mat") + ", which differ only in letter case"),
              std::string::npos)
        << run.Errors;
    std::filesystem::remove(Dir.Path() / "TEX/WALLS/wall01.mat");
  }

  // A new texture: its image's name, the extension as its folder has it.
  std::filesystem::copy_file(Dir.Path() / "edit/WALLS/wall01.png",
                             Dir.Path() / "edit/WALLS/Wall02.png");
  run = RunMatkit(Dir.Path(), {"import", "--palette-name", "base", "-o", Native("TEX/WALLS"),
                               Native("edit/WALLS/Wall02.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("edit/WALLS/Wall02.png", "TEX/WALLS/Wall02.MAT") +
                                " (new, on base (" + BaseFound() + "))"}));
}

// Of several edits of one texture, the one written last is imported and
// said; two as new are refused with both names, nothing written.
TEST_F(ShippedPack, TheNewestEditWins) {
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-r", "-o", "edit", "TEX"}).ExitCode, 0);
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"export", "-r", "--format", "png", "-o", "edit", "TEX"}).ExitCode, 0);
  // The BMP file of the wall an hour older, its PNG file painted now in upper case.
  Touch("edit/WALLS/WALL01.bmp", -3600);
  std::filesystem::remove(Dir.Path() / "edit/WALLS/WALL01.png");
  Dir.Write("edit/WALLS/WALL01.PNG", EditedPng(Wall, 9, 0));
  Touch("edit/WALLS/WALL01.PNG", 60);

  RunResult run = RunMatkit(
      Dir.Path(), {"import", "-v", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Output.find(Converted("edit/WALLS/WALL01.PNG", "TEX/WALLS/WALL01.MAT") +
                            " (the newest of 2 edits"),
            std::string::npos)
      << run.Output;
  EXPECT_NE(
      run.Output.find("  passed over: " + Native("edit/WALLS/WALL01.bmp") + ", written before it"),
      std::string::npos)
      << run.Output;
  MatImage painted = Wall;
  painted.Pixels[9] = 0;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(painted));

  // A BMP file exported again after the PNG file was painted: the newest
  // changes nothing, an older edit would, and neither is taken unasked.
  Dir.Write("TEX/WALLS/WALL01.MAT", matgen::MakeMat(Wall));
  Touch("edit/WALLS/WALL01.bmp", 120);
  run = RunMatkit(Dir.Path(), {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find(Problem("edit/WALLS/WALL01.bmp",
                                    "its edits differ: " + Native("edit/WALLS/WALL01.bmp") +
                                        ", the newest, changes nothing, " +
                                        Native("edit/WALLS/WALL01.PNG") +
                                        " changes it: choose one with --prefer png|bmp|newest, "
                                        "or remove one")),
            std::string::npos)
      << run.Errors;
  EXPECT_NE(run.Errors.find("1 failed"), std::string::npos) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(Wall));
  // Chosen: the PNG file, or the newest whatever the other holds.
  run = RunMatkit(Dir.Path(), {"import", "-f", "--prefer", "png", "-o", Native("TEX/WALLS"),
                               Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Output.find(Converted("edit/WALLS/WALL01.PNG", "TEX/WALLS/WALL01.MAT") +
                            " (the preferred of 2 edits"),
            std::string::npos)
      << run.Output;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(painted));
  run = RunMatkit(Dir.Path(), {"import", "-f", "--prefer", "newest", "-o", Native("TEX/WALLS"),
                               Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(Wall));

  // Both change it: the newest wins, and the line says which was passed over.
  MatImage other = Wall;
  other.Pixels[3] = 0;
  Dir.Write("edit/WALLS/WALL01.bmp", EditedBmp(other));
  Touch("edit/WALLS/WALL01.bmp", 180);
  run = RunMatkit(Dir.Path(), {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Errors.find(Problem("edit/WALLS/WALL01.bmp",
                                    "warning: passed over " + Native("edit/WALLS/WALL01.PNG") +
                                        ", an older edit that changes it too (--prefer chooses)")),
            std::string::npos)
      << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(other));
  Dir.Write("edit/WALLS/WALL01.bmp", EditedBmp(Wall));

  // As new as each other: neither.
  Dir.Write("TEX/WALLS/WALL01.MAT", matgen::MakeMat(painted));
  std::filesystem::last_write_time(
      Dir.Path() / "edit/WALLS/WALL01.PNG",
      std::filesystem::last_write_time(Dir.Path() / "edit/WALLS/WALL01.bmp"));
  run = RunMatkit(Dir.Path(), {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find(Problem("edit/WALLS/WALL01.PNG",
                                    "it and " + Native("edit/WALLS/WALL01.bmp") + " are edits of " +
                                        Native("TEX/WALLS/WALL01.MAT") +
                                        " written at the same time: keep one, or touch it")),
            std::string::npos)
      << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(painted));

  // A stale edit dated years ahead (as tar keeps a date) wins nothing: its
  // time tells nothing of which is newer.
  Touch("edit/WALLS/WALL01.bmp", 5 * 365 * 86400);
  run = RunMatkit(Dir.Path(), {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find(" are edits of " + Native("TEX/WALLS/WALL01.MAT") +
                            ", and one is dated ahead of the clock"),
            std::string::npos)
      << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(painted));
}

// A target dated ahead of the clock is never taken to be up to date for
// that: -u makes it again, and then it has a time of here.
TEST_F(ShippedPack, ATargetDatedAheadOfTheClockIsMadeAgain) {
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-r", "-o", "edit", "TEX"}).ExitCode, 0);
  Dir.Write("edit/FLOOR01.bmp", matgen::Text("stale"));
  Touch("edit/FLOOR01.bmp", 5 * 365 * 86400);
  RunResult run = RunMatkit(Dir.Path(), {"export", "-u", "-r", "-o", "edit", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("TEX/FLOOR01.MAT", "edit/FLOOR01.bmp")}));
  EXPECT_NE(Dir.Read("edit/FLOOR01.bmp"), matgen::Text("stale"));
  run = RunMatkit(Dir.Path(), {"export", "-u", "-r", "-o", "edit", "TEX"});
  EXPECT_EQ(run.Output, "");
}

// The palette two folders up is found by every command, however the
// texture is named: from the pack's parent, the file alone, from inside its
// folder; a nearer palette of that name too short for the texture is named.
TEST_F(ShippedPack, EveryCommandFindsThePaletteHoweverTheTextureIsNamed) {
  // Windows finds a name as it is looked for: its file system matches it in
  // any letter case.
  const bool windows = Target().Windows;
  const auto spelled = [windows](const std::string& onDisk, const std::string& lookedFor) {
    return Native(windows ? lookedFor : onDisk);
  };
  const std::string found =
      "\"base\" in " + spelled("TEX/PAL/BASE.PAL", "TEX/pal/base.pal") + ", 16 colours";
  RunResult run = RunMatkit(Dir.Path(), {"info", "-s", Native("TEX/WALLS/BRICK/BRICK01.MAT")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, Joined({Native("TEX/WALLS/BRICK/BRICK01.MAT") + ": 5 x 3, " + found}));
  const std::filesystem::path walls = Dir.Path() / "TEX/WALLS";
  run = RunMatkit(walls.string(), {"export", "-v", "WALL01.MAT"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Output.find("palette: " + spelled("../PAL/BASE.PAL", "../pal/base.pal")),
            std::string::npos)
      << run.Output;
  run = RunMatkit(walls.string(), {"import", "-f", "WALL01.bmp"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL01.MAT"), matgen::MakeMat(Wall));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"gallery", "-o", "shots", Native("TEX/WALLS")},
        {"palette", "--show", Native("TEX/WALLS/WALL01.MAT")},
        {"export", "-n", Native("TEX/WALLS/BRICK")}}) {
    run = RunMatkit(Dir.Path(), command);
    EXPECT_EQ(run.ExitCode, 0) << command.front() << ": " << run.Errors;
  }

  // A base.pal of 4 entries beside the textures is found first, and named.
  Dir.MakeDirectory("TEX/WALLS/PAL");
  Dir.Write("TEX/WALLS/PAL/Base.pal", matgen::MakePaletteFile(matgen::SamplePalette(4)));
  run = RunMatkit(Dir.Path(), {"info", "-s", Native("TEX/WALLS/WALL01.MAT")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, Joined({Native("TEX/WALLS/WALL01.MAT") +
                                ": problem: pixel index 15 is beyond the palette's 4 entries of " +
                                spelled("TEX/WALLS/PAL/Base.pal", "TEX/WALLS/pal/base.pal") +
                                ", the first \"base\" found"}));
}

// Names in any script match in any letter case, as on the disks that
// ignore it: a NAME "wänd" finds PAL/WÄND.PAL, an edit wänd.png replaces
// WÄND.MAT (never a second texture beside it), and diff pairs ДОМ.MAT with
// дом.mat.
TEST_F(ShippedPack, NamesInAnyScriptMatchInAnyCase) {
  const std::string upper = "W\xC3\x84ND";  // WÄND
  const std::string lower = "w\xC3\xA4nd";  // wänd
  Dir.Write("TEX/PAL/" + upper + ".PAL", matgen::MakePaletteFile(matgen::SamplePalette(16)));
  // A NAME is text of the system's code page on Windows (Windows-1252 here).
  const MatImage wand =
      Write("TEX/" + upper + ".MAT", 4, 4, 16, Target().Windows ? "w\xE4nd" : lower);
  RunResult run = RunMatkit(Dir.Path(), {"info", "-s", Native("TEX/" + upper + ".MAT")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  run = RunMatkit(Dir.Path(), {"export", "-q", "--format", "png", "-o", "edit",
                               Native("TEX/" + upper + ".MAT")});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  std::filesystem::rename(Dir.Path() / "edit" / (upper + ".png"),
                          Dir.Path() / "edit" / (lower + ".png"));
  run = RunMatkit(Dir.Path(), {"import", "-f", "-o", "TEX", Native("edit/" + lower + ".png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, Joined({"1 converted (0 changed)"}));
  EXPECT_EQ(Dir.Read("TEX/" + upper + ".MAT"), matgen::MakeMat(wand));
  std::vector<std::string> textures;
  for (const std::string& name : FilesIn(Dir / "TEX")) {
    if (name.ends_with(".MAT") || name.ends_with(".mat")) textures.push_back(name);
  }
  EXPECT_EQ(textures.size(), 4u) << "a second texture beside " << upper;

  Dir.MakeDirectory("a");
  Dir.MakeDirectory("b");
  Dir.Write("a/\xD0\x94\xD0\x9E\xD0\x9C.MAT", matgen::MakeMat(Floor));  // ДОМ
  Dir.Write("b/\xD0\xB4\xD0\xBE\xD0\xBC.mat", matgen::MakeMat(Floor));  // дом
  run = RunMatkit(Dir.Path(), {"diff", "a", "b"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, Joined({"1 compared, 0 differ"}));
}

// One palette file is one palette, however the textures spell its NAME:
// palette writes one file of it, named as the disk spells it (on Windows
// too), --usage lists it once with its spellings, and the gallery's tiles
// name one file.
TEST_F(ShippedPack, OnePaletteFileHoweverItsNameIsSpelled) {
  Dir.MakeDirectory("TEX/FLOORS");
  Write("TEX/FLOORS/STONE.MAT", 4, 4, 16, "BASE");
  Write("TEX/WALLS/WALL02.MAT", 4, 2, 16, "BASE");
  RunResult run = RunMatkit(Dir.Path(), {"palette", "-q", "-r", "-o", "pals", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  std::vector<std::string> written;
  for (const std::string& name : FilesIn(Dir / "pals")) {
    if (name.ends_with(".gpl")) written.push_back(std::filesystem::path(name).filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"BASE.gpl", "FLOOR01.gpl"}));

  run = RunMatkit(Dir.Path(), {"palette", "--usage", "--json", "-r", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  const nlohmann::json usage = nlohmann::json::parse(run.Output);
  std::size_t files = 0;
  for (const nlohmann::json& palette : usage["palettes"]) {
    if (palette["file"].is_null()) continue;
    ++files;
    EXPECT_EQ(palette["names"], (nlohmann::json{"BASE", "base"})) << palette.dump();  // as met
    EXPECT_EQ(palette["textures"].size(), 4u);
  }
  EXPECT_EQ(files, 1u);

  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-q", "-r", "-o", "shots", "TEX"}).ExitCode, 0);
  const std::string page = TextOf(Dir.Read("shots/index.html"));
  std::set<std::string> named;
  std::size_t tiles = 0;
  for (std::size_t at = page.find("\"paletteFile\":"); at != std::string::npos;
       at = page.find("\"paletteFile\":", at + 1)) {
    named.insert(page.substr(at, page.find(',', at) - at));
    ++tiles;
  }
  EXPECT_EQ(tiles, 4u);
  EXPECT_EQ(named.size(), 1u);
}

// Each replaced texture's line says what changed against it, the summary
// counts the changed ones, a new size is said or refused with --same-size,
// and a texture that would not change keeps its file and its time.
TEST_F(ShippedPack, ImportSaysWhatChangedAgainstTheTextureReplaced) {
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-r", "-o", "edit", "TEX"}).ExitCode, 0);
  const auto floorTime = std::filesystem::last_write_time(Dir.Path() / "TEX/FLOOR01.MAT");
  Dir.Write("edit/WALLS/WALL01.png",
            EditedPng(Wall, 9, static_cast<unsigned char>((Wall.Pixels[9] + 1) % 16)));
  std::filesystem::remove(Dir.Path() / "edit/WALLS/WALL01.bmp");
  MatImage scaled = matgen::SampleImage(10, 6, 16, "base");
  Dir.Write("edit/WALLS/BRICK/BRICK01.bmp", Bytes{});
  std::filesystem::remove(Dir.Path() / "edit/WALLS/BRICK/BRICK01.bmp");
  Dir.Write("edit/WALLS/BRICK/BRICK01.png", EditedPng(scaled, 0, scaled.Pixels[0]));

  const auto before = Snapshot();
  RunResult run = RunMatkit(Dir.Path(), {"import", "-r", "-f", "--same-size", "-o", "TEX", "edit"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find(Problem("edit/WALLS/BRICK/BRICK01.png",
                                    "its size is not the texture's (5 x 3 -> 10 x 6): "
                                    "--same-size refuses it")),
            std::string::npos)
      << run.Errors;
  EXPECT_EQ(Snapshot()["WALLS/BRICK/BRICK01.MAT"], before.at("WALLS/BRICK/BRICK01.MAT"));

  Dir.Write("TEX/WALLS/WALL01.MAT", matgen::MakeMat(Wall));
  run = RunMatkit(Dir.Path(), {"import", "-r", "-f", "-o", "TEX", "edit"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output,
            Joined({Converted("edit/FLOOR01.bmp", "TEX/FLOOR01.MAT") + " (unchanged)",
                    Converted("edit/WALLS/WALL01.png", "TEX/WALLS/WALL01.MAT") +
                        OnBase("1 pixel changed"),
                    Converted("edit/WALLS/BRICK/BRICK01.png", "TEX/WALLS/BRICK/BRICK01.MAT") +
                        OnBase("5 x 3 -> 10 x 6")}));
  EXPECT_EQ(run.Errors, Joined({"3 converted (2 changed)"}));
  EXPECT_EQ(Dir.Read("TEX/WALLS/BRICK/BRICK01.MAT"), matgen::MakeMat(scaled));
  EXPECT_EQ(std::filesystem::last_write_time(Dir.Path() / "TEX/FLOOR01.MAT"), floorTime);

  // Every pixel; a colour the palette lacks, dithered.
  MatImage shifted = Wall;
  for (unsigned char& index : shifted.Pixels) index = static_cast<unsigned char>((index + 1) % 16);
  Dir.Write("TEX/WALLS/WALL01.MAT", matgen::MakeMat(Wall));
  Dir.Write("edit/WALLS/WALL01.png", EditedPng(shifted, 0, shifted.Pixels[0]));
  run = RunMatkit(Dir.Path(),
                  {"import", "-f", "-o", Native("TEX/WALLS"), Native("edit/WALLS/WALL01.png")});
  EXPECT_EQ(run.Output, Joined({Converted("edit/WALLS/WALL01.png", "TEX/WALLS/WALL01.MAT") +
                                OnBase("every pixel changed")}));
  Dir.Write("TEX/WALLS/WALL01.MAT", matgen::MakeMat(Wall));
  Dir.Write("edit/WALLS/WALL01.png", EditedPng(Wall, 31, 0, Bytes{1, 2, 3}));
  run = RunMatkit(Dir.Path(), {"import", "-f", "--dither", "-o", Native("TEX/WALLS"),
                               Native("edit/WALLS/WALL01.png")});
  EXPECT_TRUE(run.Output.starts_with(Converted("edit/WALLS/WALL01.png", "TEX/WALLS/WALL01.MAT") +
                                     " (palette " + BaseFound() +
                                     "; 1 pixel changed; 1 pixel dithered, largest difference "))
      << run.Output;
  // How far the colour was from the palette's, not nothing.
  EXPECT_EQ(run.Output.find("largest difference 0.0)"), std::string::npos) << run.Output;
}

// An exported PNG file records its texture's palette name: a copy of it
// imported as a new texture names that palette too, and info says what the
// file records.
TEST_F(ShippedPack, ACopiedImageKeepsThePacksPalette) {
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"export", "-r", "--format", "png", "-o", "edit", "TEX"}).ExitCode, 0);
  std::filesystem::copy_file(Dir.Path() / "edit/WALLS/WALL01.png",
                             Dir.Path() / "edit/WALLS/WALL10.png");
  RunResult run = RunMatkit(Dir.Path(), {"info", "-s", Native("edit/WALLS/WALL10.png")});
  EXPECT_EQ(run.Output, Joined({Native("edit/WALLS/WALL10.png") +
                                ": an indexed PNG file (4 bits), 8 x 4, 16 entries; it records "
                                "rows bottom-up, palette \"base\": import maps it onto a "
                                "texture's palette, or --own-palette keeps its own"}));
  run = RunMatkit(Dir.Path(), {"import", "-r", "-u", "-o", "TEX", "edit"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL10.MAT"), matgen::MakeMat(Wall));
  EXPECT_NE(run.Output.find(Converted("edit/WALLS/WALL10.png", "TEX/WALLS/WALL10.MAT") +
                            " (new, on base (" + BaseFound() + "))"),
            std::string::npos)
      << run.Output;
  // A copy whose editor dropped the PNG file's texts (as Pillow does): a
  // texture of its own colours, and the line names the palette file of
  // those colours and the option that names it.
  Dir.MakeDirectory("copies");
  const Bytes indices(Wall.Pixels.rbegin(), Wall.Pixels.rend());  // any order will do
  Dir.Write("copies/WALL11.png", MakePng({.Width = Wall.Width,
                                          .Height = Wall.Height,
                                          .Type = SPNG_COLOR_TYPE_INDEXED,
                                          .Samples = indices,
                                          .Palette = matgen::SamplePalette(16)}));
  run = RunMatkit(Dir.Path(), {"import", "-o", Native("TEX/WALLS"), Native("copies/WALL11.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("copies/WALL11.png", "TEX/WALLS/WALL11.MAT") +
                                " (new, its own 16 colours, those of " +
                                Native(Target().Windows ? "TEX/pal/BASE.PAL" : "TEX/PAL/BASE.PAL") +
                                ": --palette-name BASE names it)"}));
  // The palette it records is not found from the new place: said, nothing written.
  run = RunMatkit(Dir.Path(), {"import", "-o", "elsewhere", Native("edit/WALLS/WALL10.png")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find("it records the palette of the texture it was exported from: "
                            "palette \"base\" not found"),
            std::string::npos)
      << run.Errors;
  EXPECT_FALSE(Dir.Exists("elsewhere/WALL10.png"));
}

// A new texture is stored bottom-up whatever the editor's format, unless
// --rows asks for the other order; one replaced keeps its own.
TEST_F(ShippedPack, NewTexturesGetOneRowOrder) {
  Dir.MakeDirectory("edit");
  Dir.Write("edit/new.png", EditedPng(Wall, 0, Wall.Pixels[0]));
  Dir.Write("edit/new.bmp", EditedBmp(Wall));
  for (const char* image : {"edit/new.png", "edit/new.bmp"}) {
    SCOPED_TRACE(image);
    std::filesystem::remove(Dir.Path() / "TEX/new.MAT");
    RunResult run =
        RunMatkit(Dir.Path(), {"import", "--palette-name", "base", "-o", "TEX", Native(image)});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(Dir.Read("TEX/new.MAT"), matgen::MakeMat(Wall));
  }
  MatImage topDown = Wall;
  topDown.Height = static_cast<std::uint32_t>(-static_cast<std::int32_t>(Wall.Height));
  for (std::size_t row = 0; row < Wall.Height; ++row) {
    std::copy_n(
        Wall.Pixels.begin() + static_cast<std::ptrdiff_t>(row * Wall.Width), Wall.Width,
        topDown.Pixels.begin() + static_cast<std::ptrdiff_t>((Wall.Height - 1 - row) * Wall.Width));
  }
  RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "--rows", "top-down", "--palette-name",
                                         "base", "-o", "TEX", Native("edit/new.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/new.MAT"), matgen::MakeMat(Wall)) << "replaced: its own order";
  std::filesystem::remove(Dir.Path() / "TEX/new.MAT");
  run = RunMatkit(Dir.Path(), {"import", "--rows", "top-down", "--palette-name", "base", "-o",
                               "TEX", Native("edit/new.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/new.MAT"), matgen::MakeMat(topDown));
}

// A re-run makes again each image whose palette file was edited since it
// was written, or that was written with other options; the others stay as
// they are.
TEST_F(ShippedPack, ReRunsSeeThePaletteFileAndTheOptions) {
  Bytes edited = matgen::SamplePalette(16);
  edited[3] ^= 0x55;  // entry 1
  const auto age = [this](const std::string& folder, int seconds) {
    for (const auto& [name, bytes] : Snapshot(folder)) Touch(folder + "/" + name, seconds);
  };
  const auto changed = [this](const std::string& folder,
                              const std::map<std::string, Bytes>& before) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Snapshot(folder)) {
      if (before.at(name) != bytes) names.push_back(name);
    }
    return names;
  };
  struct Case {
    std::vector<std::string> Run;
    std::string Images;
  };
  for (const Case& c : {Case{{"export", "-r", "-u", "-o", "edit", "TEX"}, "edit"},
                        Case{{"gallery", "-r", "-o", "gal", "TEX"}, "gal/images"}}) {
    SCOPED_TRACE(c.Run.front());
    Dir.Write("TEX/PAL/BASE.PAL", matgen::MakePaletteFile(matgen::SamplePalette(16)));
    age("TEX", -7200);
    ASSERT_EQ(RunMatkit(Dir.Path(), c.Run).ExitCode, 0);
    age(c.Images, -3600);
    std::map<std::string, Bytes> before = Snapshot(c.Images);
    Dir.Write("TEX/PAL/BASE.PAL", matgen::MakePaletteFile(edited));
    RunResult run = RunMatkit(Dir.Path(), c.Run);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const bool gallery = c.Images != "edit";
    EXPECT_EQ(changed(c.Images, before),
              (std::vector<std::string>{gallery ? "BRICK/BRICK01.png" : "WALLS/BRICK/BRICK01.bmp",
                                        gallery ? "WALLS/WALL01.png" : "WALLS/WALL01.bmp"}))
        << run.Output;
    EXPECT_NE(run.Errors.find("2 converted, 1 up to date"), std::string::npos) << run.Errors;
    run = RunMatkit(Dir.Path(), c.Run);
    EXPECT_NE(run.Errors.find("0 converted, 3 up to date"), std::string::npos) << run.Errors;
  }

  // The gallery's images made again the other way up, once.
  std::map<std::string, Bytes> before = Snapshot("gal/images");
  RunResult run = RunMatkit(Dir.Path(), {"gallery", "-r", "--flip", "-o", "gal", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  // The images, and the bundle of their indices.
  EXPECT_EQ(changed("gal/images", before).size(), 4U) << run.Output;
  run = RunMatkit(Dir.Path(), {"gallery", "-r", "--flip", "-o", "gal", "TEX"});
  EXPECT_NE(run.Errors.find("0 converted, 3 up to date"), std::string::npos) << run.Errors;

  // Another palette file of that name, older than every image, found first.
  Dir.MakeDirectory("other");
  Dir.Write("other/base.pal", matgen::MakePaletteFile(matgen::SamplePalette(16)));
  Touch("other/base.pal", -86400);
  before = Snapshot("gal/images");
  run = RunMatkit(Dir.Path(),
                  {"gallery", "-r", "--flip", "--palette-dir", "other", "-o", "gal", "TEX"});
  EXPECT_EQ(changed("gal/images", before),
            (std::vector<std::string>{"BRICK/BRICK01.png", "WALLS/WALL01.png"}))
      << run.Output;
}

// The README's loop run as it stands on the pack leaves every texture as it
// was; an edit of one pixel changes that pixel alone.
TEST_F(ShippedPack, TheReadmeLoopLeavesThePackAsItWas) {
  const std::vector<std::vector<std::string>> loop = ReadmeBlock("## The modder's loop");
  ASSERT_GE(loop.size(), 2U);
  std::filesystem::rename(Dir.Path() / "TEX", Dir.Path() / "textures");
  const std::map<std::string, Bytes> shipped = Snapshot("textures");
  for (const std::vector<std::string>& command : loop) {
    const RunResult run = RunMatkit(Dir.Path(), command);
    EXPECT_EQ(run.ExitCode, 0) << command.front() << ": " << run.Errors;
  }
  EXPECT_EQ(Snapshot("textures"), shipped);

  const std::vector<std::string>& import = loop[1];
  ASSERT_EQ(import.front(), "import");
  Dir.Write("edit/WALLS/WALL01.png", EditedPng(Wall, 9, 0));
  const RunResult run = RunMatkit(Dir.Path(), import);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  std::map<std::string, Bytes> expected = shipped;
  MatImage painted = Wall;
  painted.Pixels[9] = 0;
  expected.at("WALLS/WALL01.MAT") = matgen::MakeMat(painted);
  EXPECT_EQ(Snapshot("textures"), expected) << run.Output;
}

}  // namespace
}  // namespace testing_support

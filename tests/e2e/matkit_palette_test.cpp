// matkit palette, the palette formats every palette option reads, and the
// lookup of shared palette folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;
using matgen::Text;
using matgen::operator+;

// Where Debian's gimp-data keeps the palettes GIMP ships.
const char* const GimpPalettes = "/usr/share/gimp/2.0/palettes";

class MatkitPalette : public MatkitFolder {};

// Each format, written from a texture's palette and read back by import
// (--palette) and info: the same entries; and a MAT palette file taken
// through GIMP's format back to a MAT palette file: the same bytes.
TEST_F(MatkitPalette, EachFormatWrittenReadsBackToTheSameEntries) {
  for (const std::uint32_t colours : {1u, 2u, 17u, 256u}) {
    SCOPED_TRACE(std::to_string(colours) + " colours");
    const matgen::MatImage image = Write("tex.mat", 5, 3, colours);
    for (const char* format : {"gpl", "jasc", "act", "pal", "png"}) {
      SCOPED_TRACE(format);
      std::filesystem::remove_all(Dir / "out");
      std::filesystem::remove_all(Dir / "back");
      RunResult run =
          RunMatkit(Dir.Path(), {"palette", "--format", format, "-o", "out", "tex.mat"});
      ASSERT_EQ(run.ExitCode, 0) << run.Errors;
      const std::string written = FilesIn(Dir / "out").front();
      EXPECT_EQ(written.substr(0, 4), "tex.");
      // Onto that palette, the texture's own BMP file comes back as it was.
      std::filesystem::remove(Dir / "tex.bmp");
      ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "tex.mat"}).ExitCode, 0);
      run = RunMatkit(Dir.Path(), {"import", "-q", "--exact", "--palette", Native("out/" + written),
                                   "-o", "back", "tex.bmp"});
      ASSERT_EQ(run.ExitCode, 0) << run.Errors;
      EXPECT_EQ(Dir.Read("back/tex.mat"), matgen::MakeMat(image));
      run = RunMatkit(Dir.Path(), {"info", Native("out/" + written)});
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      EXPECT_NE(run.Output.find(", " + std::to_string(colours) + " entries"), std::string::npos)
          << run.Output;
    }
  }
  const Bytes original = matgen::MakePaletteFile(matgen::SamplePalette(77));
  Dir.Write("game.pal", original);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"palette", "-q", "game.pal"}).ExitCode, 0);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"palette", "-q", "--format", "pal", "-o", "again", "game.gpl"})
                .ExitCode,
            0);
  EXPECT_EQ(Dir.Read("again/game.pal"), original);
  const Bytes bytes = Dir.Read("game.gpl");
  const std::string gimp(bytes.begin(), bytes.end());
  EXPECT_TRUE(gimp.starts_with("GIMP Palette\nName: game\nColumns: 16\n")) << gimp;
}

// Files no one here wrote, told by their content whatever their names.
TEST_F(MatkitPalette, PaletteFilesAreToldByTheirContent) {
  const Bytes act = matgen::SamplePalette(256);
  Bytes actWithCount = matgen::SamplePalette(5);
  actWithCount.resize(768, 0);
  actWithCount = actWithCount + Bytes{0, 5, 0xFF, 0xFF};
  const struct {
    const char* Name;
    Bytes File;
    std::string Line;
  } cases[] = {
      {"jasc.pal", Text("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n"),
       "a JASC palette, 3 entries"},
      {"mat.pal", matgen::MakePaletteFile(matgen::SamplePalette(9)),
       "a MAT palette file, 9 entries"},
      {"gimp.txt", Text("GIMP Palette\nName: x\n#\n  1   2   3\tone\n4 5 6\n"),
       "a GIMP palette, 2 entries"},
      {"plain.act", act, "a Photoshop colour table, 256 entries"},
      {"counted.act", actWithCount, "a Photoshop colour table, 5 entries"},
      {"image.bmp",
       MakeBmp(
           {.Width = 2, .Height = 1, .Palette = matgen::SamplePalette(6), .Data = {0, 5, 0, 0}}),
       "an 8-bit BMP file, 2 x 1, 6 entries: import maps it onto a texture's palette, or "
       "--own-palette keeps its own"},
      // An image of no palette is no palette file, nor a problem: what import
      // does with it.
      {"rgb.bmp", MakeBmp({.Width = 2, .Height = 1, .Bits = 24, .Data = {1, 2, 3, 4, 5, 6, 0, 0}}),
       "a 24-bit BMP file, 2 x 1, no palette: import maps its colours onto a texture's palette"},
  };
  for (const auto& c : cases) {
    Dir.Write(c.Name, c.File);
    const RunResult run = RunMatkit(Dir.Path(), {"info", c.Name});
    EXPECT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Output << run.Errors;
    EXPECT_EQ(run.Output, Joined({std::string(c.Name) + ": " + c.Line}));
  }
  // Refused: a count that is not what the file holds, a line of no entry,
  // more entries than a MAT file's indices reach.
  Dir.Write("wrong.pal", Text("JASC-PAL\r\n0100\r\n4\r\n255 0 0\r\n"));
  Dir.Write("bad.gpl", Text("GIMP Palette\n1 2 3\nred\n"));
  std::string many = "GIMP Palette\n";
  for (int i = 0; i < 300; ++i) many += "1 2 3\n";
  Dir.Write("many.gpl", Text(many));
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"wrong.pal", "it says 4 entries and holds 1"},
           {"bad.gpl", "line 3 is no red, green, blue entry"},
           {"many.gpl",
            "a palette of 300 entries, more than the 256 a MAT file's indices reach"}}) {
    const RunResult run = RunMatkit(Dir.Path(), {"palette", "--show", name});
    EXPECT_EQ(run.ExitCode, 1) << name;
    EXPECT_EQ(run.Errors, Joined({Problem(name, text)}));
  }
}

// Every palette GIMP ships reads with as many entries as its file lists;
// those of more than 256 are refused with their count.
TEST_F(MatkitPalette, EveryPaletteGimpShipsReads) {
  ASSERT_TRUE(std::filesystem::is_directory(GimpPalettes))
      << GimpPalettes << " is missing: scripts/setup installs gimp-data";
  std::size_t read = 0;
  const std::regex entry(R"(^\s*\d+\s+\d+\s+\d+)");
  for (const auto& file : std::filesystem::directory_iterator(GimpPalettes)) {
    if (file.path().extension() != ".gpl") continue;
    std::ifstream in(file.path());
    std::size_t entries = 0;
    for (std::string line; std::getline(in, line);) entries += std::regex_search(line, entry);
    const RunResult run = RunMatkit(Dir.Path(), {"info", file.path().string()});
    SCOPED_TRACE(file.path().string());
    if (entries > 256) {
      EXPECT_NE(run.Output.find("a palette of " + std::to_string(entries) + " entries"),
                std::string::npos)
          << run.Output;
      continue;
    }
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output, Joined({file.path().string() + ": a GIMP palette, " +
                                  std::to_string(entries) + " entries"}));
    ++read;
  }
  EXPECT_GT(read, 30u);
}

// A palette made in GIMP becomes pal/NAME.pal for the game: corvane converts
// with it.
TEST_F(MatkitPalette, CorvaneConvertsWithAPaletteMadeFromGimpsFile) {
  std::string gpl = "GIMP Palette\nName: sea\nColumns: 16\n#\n";
  for (int i = 0; i < 8; ++i) {
    gpl += std::to_string(i * 30) + " " + std::to_string(255 - i * 30) + " 128\tentry\n";
  }
  Dir.Write("sea.gpl", Text(gpl));
  ASSERT_EQ(RunMatkit(Dir.Path(), {"palette", "--format", "pal", "-o", "pal", "sea.gpl"}).ExitCode,
            0);
  const matgen::MatImage image = Write("wave.mat", 8, 2, 8, "sea");
  const RunResult run = RunProgram(Dir.Path(), {"wave.mat", "wave.bmp"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  Bytes palette;
  for (int i = 0; i < 8; ++i) {
    palette.insert(palette.end(), {static_cast<unsigned char>(i * 30),
                                   static_cast<unsigned char>(255 - i * 30), 128});
  }
  EXPECT_EQ(Dir.Read("wave.bmp"), matgen::ExpectedBmp(image, palette));
}

// The palette command's files are named after the palette: a named one
// written once however many textures name it; --show lists the entries.
TEST_F(MatkitPalette, APaletteIsWrittenOnceUnderItsName) {
  Dir.MakeDirectory("pack/pal");
  Dir.Write("pack/pal/metal.pal", matgen::MakePaletteFile(matgen::SamplePalette(4)));
  Write("pack/a.mat", 2, 2, 4, "metal");
  Write("pack/b.mat", 2, 2, 4, "metal");
  Write("pack/own.mat", 2, 2, 3);
  RunResult run = RunMatkit(Dir.Path(), {"palette", "-o", "gimp", "pack"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, Joined({Converted("pack/a.mat", "gimp/metal.gpl"),
                                Converted("pack/own.mat", "gimp/own.gpl")}));
  EXPECT_EQ(FilesIn(Dir / "gimp"), (std::vector<std::string>{"metal.gpl", "own.gpl"}));

  const Bytes repeated = matgen::SamplePalette(3) + Bytes{0, 11, 255};  // entry 3 as entry 0
  Dir.Write("r.pal", matgen::MakePaletteFile(repeated));
  run = RunMatkit(Dir.Path(), {"palette", "--show", "r.pal"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output,
            Joined({"r.pal: a MAT palette file, 4 entries", "  index  hex      red green  blue",
                    "      0  #000BFF    0    11   255", "      1  #7F3080  127    48   128",
                    "      2  #FF5500  255    85     0",
                    "      3  #000BFF    0    11   255  the colour of entry 0",
                    "1 entry repeats the colour of an earlier one"}));
}

// Where a palette file is looked for, whatever the command and however the
// texture is named: --palette-dir first, beside the MAT file, its pal, the
// pal of each folder above it within the working folder, then the working
// folder and its pal (the tests' ceiling stops the climb there).
TEST_F(MatkitPalette, PaletteFilesAreFoundInSharedFoldersUpToTheRoot) {
  Dir.MakeDirectory("game/walls/brick/pal");
  Dir.MakeDirectory("game/walls/pal");
  Dir.MakeDirectory("game/pal");
  Dir.MakeDirectory("pal");
  Dir.MakeDirectory("mine");
  Write("game/walls/brick/x.mat", 2, 2, 4, "granite");
  const Bytes palette = matgen::MakePaletteFile(matgen::SamplePalette(4));
  const struct {
    const char* Place;  // where granite.pal is; "" for nowhere
    const char* From;   // the working folder, below the test's
    std::vector<std::string> Arguments;
    std::string Found;  // the palette file found, "" for none
  } cases[] = {
      {"game/walls/brick", "", {"game/walls"}, "game/walls/brick/granite.pal"},
      {"game/walls/brick/pal", "", {"game/walls"}, "game/walls/brick/pal/granite.pal"},
      {"game/walls/pal", "", {"game/walls"}, "game/walls/pal/granite.pal"},
      {"game/pal", "", {"-r", "game"}, "game/pal/granite.pal"},
      // However the texture is named: above the PATH argument, one file, from inside.
      {"game/pal", "", {"game/walls"}, "game/pal/granite.pal"},
      {"game/pal", "", {"game/walls/brick/x.mat"}, "game/pal/granite.pal"},
      {"game/pal", "game/walls/brick", {"x.mat"}, "../../pal/granite.pal"},
      {"pal", "", {"game/walls"}, "pal/granite.pal"},
      {"pal", "game", {"walls"}, "../pal/granite.pal"},
      {"mine", "", {"--palette-dir", "mine", "game/walls"}, "mine/granite.pal"},
      {"", "", {"game/walls"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Place) + " from " + c.From);
    for (const char* place : {"game/walls/brick", "game/walls/brick/pal", "game/walls/pal",
                              "game/pal", "pal", "mine"}) {
      std::filesystem::remove(Dir / (std::string(place) + "/granite.pal"));
    }
    if (*c.Place != 0) Dir.Write(std::string(c.Place) + "/granite.pal", palette);
    std::vector<std::string> arguments{"info", "-s", "-r"};
    for (const std::string& argument : c.Arguments) {
      if (argument != "-r")
        arguments.push_back(argument == "mine" || argument.starts_with("-") ? argument
                                                                            : Native(argument));
    }
    const RunResult run = RunMatkit((Dir.Path() / c.From).string(), arguments);
    if (c.Found.empty()) {
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_NE(run.Output.find("not found (looked in " + Native("game/walls/brick") + ", " +
                                Native("game/walls/brick/pal") + ", " + Native("game/walls/pal") +
                                ", " + Native("game/pal") +
                                ", pal, .): "
                                "--palette-dir DIR looks in DIR first"),
                std::string::npos)
          << run.Output;
    } else {
      EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
      EXPECT_NE(run.Output.find("in " + Native(c.Found) + ", 4 colours"), std::string::npos)
          << run.Output;
    }
  }
  // Every place in order, --palette-dir first.
  std::filesystem::remove(Dir / "mine/granite.pal");
  const RunResult run =
      RunMatkit(Dir.Path(), {"export", "-n", "--palette-dir", "mine", "-r", "game"});
  EXPECT_NE(run.Errors.find("(looked in mine, " + Native("game/walls/brick") + ", " +
                            Native("game/walls/brick/pal") + ", " + Native("game/walls/pal") +
                            ", " + Native("game/pal") + ", pal, .)"),
            std::string::npos)
      << run.Errors;
}

// The climb to the palettes above a texture never enters a folder that
// others may write or another user owns, nor one MATKIT_CEILING names:
// what such a folder holds is anyone's, not the pack's. A pack unpacked
// below one takes the working folder's palette; a palette found away from
// the texture's own folder is named on its line.
TEST_F(MatkitPalette, TheClimbStopsBelowAFolderOfAnyone) {
  Dir.MakeDirectory("pal");
  Dir.MakeDirectory("shared/pal");
  Dir.MakeDirectory("shared/pack/tex");
  Write("shared/pack/tex/x.mat", 2, 2, 4, "base");
  Dir.Write("pal/base.pal", matgen::MakePaletteFile(matgen::SamplePalette(4)));  // the game's
  Dir.Write("shared/pal/base.pal", matgen::MakePaletteFile(matgen::SamplePalette(8)));  // anyone's
  const std::filesystem::path shared = Dir / "shared";
  std::string ceiling = shared.string();
  if (Target().Windows) {
    std::replace(ceiling.begin(), ceiling.end(), '/', '\\');
    ceiling = "Z:" + ceiling;
  }
  const struct {
    const char* Label;
    std::filesystem::perms Mode;
    bool OtherOwner;      // the folder belongs to another user (as root only)
    const char* Ceiling;  // MATKIT_CEILING, "" for none
    bool ClimbsInto;      // the stranger's palette is found
  } cases[] = {
      {"a folder of ours", std::filesystem::perms(0755), false, "", true},
      {"written by all, sticky as /tmp", std::filesystem::perms(01777), false, "", false},
      {"written by all", std::filesystem::perms(0777), false, "", false},
      {"another user's", std::filesystem::perms(0755), true, "", false},
      {"a ceiling", std::filesystem::perms(0755), false, ceiling.c_str(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const bool byRights = c.Mode != std::filesystem::perms(0755) || c.OtherOwner;
    if (byRights && Target().Windows) continue;  // a folder's rights are no such bits there
    if (c.OtherOwner && ::geteuid() != 0) continue;
    std::filesystem::permissions(shared, c.Mode);
    ASSERT_EQ(::chown(shared.c_str(), c.OtherOwner ? 65534 : ::geteuid(), ::getegid()), 0);
    const RunResult run = RunMatkit(Dir.Path(), {"export", "-n", Native("shared/pack/tex/x.mat")},
                                    {.Ceiling = c.Ceiling});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string used = c.ClimbsInto ? "shared/pal/base.pal" : "pal/base.pal";
    EXPECT_EQ(run.Output, Joined({Converted("shared/pack/tex/x.mat", "shared/pack/tex/x.bmp") +
                                  " (palette " + Native(used) + ")"}));
  }
  std::filesystem::permissions(shared, std::filesystem::perms(0755));
  ASSERT_EQ(::chown(shared.c_str(), ::geteuid(), ::getegid()), 0);
}

// A palette file that cannot be read (a pipe, /proc/self/mem) is named as
// the palette file in the message; a folder given as a palette is said to
// be one.
TEST_F(MatkitPalette, APaletteThatCannotBeReadIsNamed) {
  Dir.MakeDirectory("pal");
  Write("tex.mat", 2, 2, 4);
  Dir.MakeDirectory("shades");
  const RunResult shown = RunMatkit(Dir.Path(), {"palette", "--show", "shades"});
  EXPECT_EQ(shown.ExitCode, 1);
  EXPECT_EQ(shown.Errors, Joined({Problem("shades", "a folder, not a palette file")}));
  matgen::WriteFile(
      (Dir.Path() / "tex.bmp").string(),
      matgen::ExpectedStandardBmp(matgen::SampleImage(2, 2, 4), matgen::SamplePalette(4)));
  const RunResult imported =
      RunMatkit(Dir.Path(), {"import", "--palette", "shades", "-o", "out", "tex.bmp"});
  EXPECT_EQ(imported.ExitCode, 1);
  EXPECT_EQ(imported.Errors, Joined({Problem("tex.bmp", "shades: a folder, not a palette file"),
                                     "0 converted, 1 failed"}));
  if (Target().Windows) return;  // neither pipes nor /proc there
  ASSERT_EQ(::mkfifo((Dir.Path() / "pal/pipe.pal").c_str(), 0600), 0);
  std::filesystem::create_symlink("/proc/self/mem", Dir.Path() / "pal/mem.pal");
  for (const char* name : {"pipe", "mem"}) {
    SCOPED_TRACE(name);
    Dir.Write(std::string(name) + ".mat", matgen::MakeMat({2, 1, {}, name, {0, 0}}));
    const RunResult info = RunMatkit(Dir.Path(), {"info", "-s", std::string(name) + ".mat"});
    EXPECT_EQ(info.ExitCode, 1);
    const std::string start =
        std::string(name) + ".mat: problem: palette file pal/" + name + ".pal: ";
    EXPECT_EQ(info.Output.substr(0, start.size()), start) << info.Output;
  }
}

}  // namespace
}  // namespace testing_support

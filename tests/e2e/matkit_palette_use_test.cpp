// Reserved entries and the key colour of a palette: given on the command
// line, or kept beside the palette file in its sidecar (BASE.PAL.json), on
// a pack laid out as games ship them.
#include <gtest/gtest.h>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;

// Black, white, red, green, blue, grey, a glowing red and the key magenta.
const Bytes BasePalette = {0, 0, 0,   255, 255, 255, 200, 0,  0,  0,   200, 0,
                           0, 0, 200, 128, 128, 128, 250, 60, 60, 255, 0,   255};
constexpr unsigned char Glow = 6;
constexpr unsigned char Key = 7;

// One row: the glowing red exactly, a red near it, the key exactly, a
// colour near the key, grey, and a see-through pixel.
Bytes EditedRow() {
  return {250, 60, 60,  255, 240, 70,  70,  255, 255, 0, 255, 255,
          235, 30, 235, 255, 128, 128, 128, 255, 9,   9, 9,   0};
}

class PaletteUse : public MatkitFolder {
 protected:
  void SetUp() override {
    Dir.MakeDirectory("TEX/PAL");
    Dir.MakeDirectory("TEX/WALLS");
    Dir.Write("TEX/PAL/BASE.PAL", matgen::MakePaletteFile(BasePalette));
    Dir.Write("TEX/WALLS/EDIT.PNG",
              MakePng({6, 1, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, false, EditedRow(), {}, {}}));
  }

  // The pixels of the texture an import with `options` writes.
  RunResult Import(std::vector<std::string> options) {
    std::vector<std::string> arguments{"import", "-f", "--palette-name", "BASE"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(Native("TEX/WALLS/EDIT.PNG"));
    return RunMatkit(Dir.Path(), arguments);
  }
  Bytes Texture(const Bytes& pixels) { return matgen::MakeMat({6, 1, {}, "BASE", pixels}); }
};

// The sidecar's reserved entries take only their own colours: the near red
// goes to red and the near magenta elsewhere, the glowing red and the key
// keep theirs, and the see-through pixel becomes the key; --reserve
// replaces the sidecar's ranges, "none" reserves nothing.
TEST_F(PaletteUse, ReservedEntriesKeepOnlyTheirOwnColours) {
  const struct {
    const char* Rule;
    const char* Sidecar;  // nullptr: none
    std::vector<std::string> Options;
    Bytes Pixels;
    std::string Note;
  } cases[] = {
      {"no sidecar", nullptr, {}, {Glow, Glow, Key, Key, 5, 0}, ""},
      {"the sidecar's",
       R"({"reserve": "6-7", "transparent": 7, "comment": "lava"})",
       {},
       {Glow, 2, Key, 4, 5, Key},
       "; 2 pixels of reserved entries' own colours kept"},
      {"--reserve over the sidecar's",
       R"({"reserve": "6-7"})",
       {"--reserve", "6"},
       {Glow, 2, Key, Key, 5, 0},
       ""},
      {"--reserve none",
       R"({"reserve": "6-7"})",
       {"--reserve", "none"},
       {Glow, Glow, Key, Key, 5, 0},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rule);
    if (c.Sidecar) {
      Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(c.Sidecar));
    } else {
      std::filesystem::remove(Dir.Path() / "TEX/PAL/BASE.PAL.json");
    }
    const RunResult run = Import(c.Options);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(Dir.Read("TEX/WALLS/EDIT.mat"), Texture(c.Pixels));
    EXPECT_NE(run.Output.find(c.Note), std::string::npos) << run.Output;
  }
  // info tells what the sidecar says.
  Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(R"({"reserve": "6-7", "transparent": 7})"));
  const RunResult info = RunMatkit(Dir.Path(), {"info", Native("TEX/WALLS/EDIT.mat")});
  EXPECT_NE(info.Output.find("  sidecar  reserved 6-7, transparent 7"), std::string::npos)
      << info.Output;
}

// A sidecar that is no such record, or that leaves no entry free, fails the
// texture with its reason and writes nothing; ranges that are none are a
// usage error.
TEST_F(PaletteUse, AnUnusableSidecarOrRangeIsRefused) {
  // Windows names the palette file as it was looked for, in any case.
  const std::string sidecar =
      Target().Windows ? "TEX\\pal\\BASE.pal.json" : "TEX/PAL/BASE.PAL.json";
  const struct {
    const char* Sidecar;
    std::vector<std::string> Options;
    int Exit;
    std::string Error;
  } cases[] = {
      {"[1, 2]", {}, 1, "palette file sidecar " + sidecar + ": not a JSON object"},
      {R"({"reserve": 7})", {}, 1, "\"reserve\" is not a text of entry ranges"},
      {R"({"reserve": "300"})", {}, 1, "\"300\" is no entry range"},
      {R"({"transparent": 256})", {}, 1, "\"transparent\" is not an entry, 0 to 255"},
      {R"({"transparent": 9})", {}, 1, "transparent index 9 is beyond the palette's 8 entries"},
      {R"({"reserve": "0-7"})", {}, 1, "every entry of the palette is reserved (0-7)"},
      {"{}", {"--reserve", "0-255"}, 1, "every entry of the palette is reserved (0-255)"},
      {"{}", {"--reserve", "9-3"}, 2, "matkit: --reserve: \"9-3\" is no entry range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sidecar);
    Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(c.Sidecar));
    const RunResult run = Import(c.Options);
    EXPECT_EQ(run.ExitCode, c.Exit);
    EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
    EXPECT_FALSE(Dir.Exists("TEX/WALLS/EDIT.mat"));
  }
}

// The data of the first chunk `type` of a PNG file; empty where it has none.
Bytes PngChunk(const Bytes& png, const std::string& type) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type) {
      return Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  return {};
}

// The key colour's entry is see-through in a PNG export (the sidecar's, or
// --transparent-index), and the image comes back onto its texture byte for
// byte; a BMP file, which has no such entry, is written with a warning;
// the gallery's images show it see-through.
TEST_F(PaletteUse, TheKeyColourIsSeeThroughInPngFilesAndComesBack) {
  const Bytes texture = matgen::MakeMat({4, 2, {}, "BASE", {0, Key, 2, Key, Glow, 1, Key, 3}});
  Dir.Write("TEX/WALLS/KEYED.MAT", texture);
  Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(R"({"transparent": 7})"));
  const Bytes keyed = {255, 255, 255, 255, 255, 255, 255, 0};
  const struct {
    std::vector<std::string> Options;
    Bytes Alphas;
  } cases[] = {{{}, keyed}, {{"--transparent-index", "2"}, {255, 255, 0}}};
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"export", "-f", "--format", "png"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    arguments.push_back(Native("TEX/WALLS/KEYED.MAT"));
    const RunResult run = RunMatkit(Dir.Path(), arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(PngChunk(Dir.Read("TEX/WALLS/KEYED.PNG"), "tRNS"), c.Alphas);
  }
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"export", "-f", "--format", "png", Native("TEX/WALLS/KEYED.MAT")})
          .ExitCode,
      0);
  const RunResult back = RunMatkit(Dir.Path(), {"import", "-f", Native("TEX/WALLS/KEYED.PNG")});
  EXPECT_EQ(back.ExitCode, 0) << back.Errors;
  EXPECT_EQ(back.Errors.find("transparent (alpha below half)"), std::string::npos) << back.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/KEYED.MAT"), texture);

  // A key colour the run asks for, beyond this palette: the texture is
  // written without one, with a warning, and the summary counts it.
  const RunResult beyond =
      RunMatkit(Dir.Path(), {"export", "-o", "beyond", "--format", "png", "--transparent-index",
                             "200", Native("TEX/WALLS/KEYED.MAT")});
  EXPECT_EQ(beyond.ExitCode, 0) << beyond.Errors;
  EXPECT_NE(beyond.Errors.find(Problem("TEX/WALLS/KEYED.MAT",
                                       "warning: transparent index 200 is beyond the palette's")),
            std::string::npos)
      << beyond.Errors;
  EXPECT_NE(beyond.Errors.find("1 converted, 1 without a key colour"), std::string::npos)
      << beyond.Errors;
  EXPECT_TRUE(Dir.Exists("beyond/KEYED.png"));

  const RunResult bmp = RunMatkit(
      Dir.Path(), {"export", "-f", "--transparent-index", "7", Native("TEX/WALLS/KEYED.MAT")});
  EXPECT_EQ(bmp.ExitCode, 0) << bmp.Errors;
  EXPECT_NE(
      bmp.Errors.find("a BMP file has no see-through entry: index 7 is written as its colour"),
      std::string::npos)
      << bmp.Errors;

  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", Native("TEX/WALLS/KEYED.MAT")}).ExitCode,
      0);
  EXPECT_EQ(PngChunk(Dir.Read("g/images/WALLS/KEYED.png"), "tRNS"), keyed);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// Four colours of the base palette in another order: 2 red, 0 black,
// 5 grey, 1 white; and a colour it lacks, near the glowing red.
const Bytes OwnColours = {200, 0, 0, 0, 0, 0, 128, 128, 128, 255, 255, 255, 240, 70, 70};

class Remap : public PaletteUse {
 protected:
  // A texture of its own colours, top row first.
  Bytes Own(const Bytes& pixels) {
    return matgen::MakeMat({4, static_cast<std::uint32_t>(-1), OwnColours, "", pixels});
  }
  Bytes Named(const Bytes& pixels) {
    return matgen::MakeMat({4, static_cast<std::uint32_t>(-1), {}, "BASE", pixels});
  }
};

// Textures move onto the palette file: each colour finds its index there,
// one it lacks goes to the nearest free entry, the texture names the
// palette (or carries it), keeps its row order, and over itself only with
// -f; --share moves nothing and --exact refuses what would move.
TEST_F(Remap, TexturesMoveOntoAPaletteKeepingTheirColours) {
  const Bytes exact = Own({0, 1, 2, 3});
  const Bytes near = Own({0, 1, 4, 3});
  Dir.Write("TEX/WALLS/EXACT.MAT", exact);
  Dir.Write("TEX/WALLS/NEAR.MAT", near);
  Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(R"({"reserve": "6"})"));
  const auto remap = [&](std::vector<std::string> options, const std::string& texture) {
    std::vector<std::string> arguments{"remap"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(Native("TEX/WALLS/" + texture));
    return RunMatkit(Dir.Path(), arguments);
  };

  RunResult run = remap({"--palette-name", "BASE"}, "EXACT.MAT");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find("exists, kept (--force replaces it)"), std::string::npos);
  EXPECT_EQ(Dir.Read("TEX/WALLS/EXACT.MAT"), exact);

  run = remap({"-f", "--share", "--palette-name", "BASE"}, "NEAR.MAT");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find("1 pixel of colours the palette lacks (largest difference "),
            std::string::npos)
      << run.Errors;
  EXPECT_NE(run.Errors.find("--share moves none"), std::string::npos) << run.Errors;
  run = remap({"-f", "--exact", "--palette-name", "BASE"}, "NEAR.MAT");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(Dir.Read("TEX/WALLS/NEAR.MAT"), near);
  // --share makes a texture name the palette: carrying its colours instead
  // is no such thing.
  run = remap({"-f", "--share", "--own-palette", "--palette-name", "BASE"}, "NEAR.MAT");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Errors, Joined({"matkit: --share makes textures name a palette file: it takes "
                                "--palette-name, and not --own-palette"}));
  EXPECT_EQ(Dir.Read("TEX/WALLS/NEAR.MAT"), near);

  run = remap({"-o", "MOVED", "--own-palette", "--palette-name", "BASE"}, "NEAR.MAT");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("MOVED/NEAR.mat"),
            matgen::MakeMat({4, static_cast<std::uint32_t>(-1), BasePalette, "", {2, 0, 2, 1}}));
  EXPECT_NE(run.Output.find("1 pixel moved to the nearest colour, largest difference"),
            std::string::npos)
      << run.Output;
  EXPECT_EQ(Dir.Read("TEX/WALLS/NEAR.MAT"), near);

  // Carried, the palette brings its sidecar: a key colour beyond it is
  // refused, and nothing written.
  Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(R"({"transparent": 200})"));
  run = remap({"-o", "KEYED", "--own-palette", "--palette-name", "BASE"}, "NEAR.MAT");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find("transparent index 200 is beyond the palette's"), std::string::npos)
      << run.Errors;
  EXPECT_FALSE(Dir.Exists("KEYED/NEAR.mat"));
  Dir.Write("TEX/PAL/BASE.PAL.json", matgen::Text(R"({"reserve": "6"})"));

  run = remap({"-f", "--share", "--palette-name", "BASE"}, "EXACT.MAT");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/EXACT.MAT"), Named({2, 0, 5, 1}));
  run = remap({"-f", "--reserve", "none", "--palette-name", "BASE"}, "NEAR.MAT");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("TEX/WALLS/NEAR.MAT"), Named({2, 0, Glow, 1}));
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// The names of palettes match whatever their letter case: "Base" and
// "base" of other colours are palettes of one name that differ; and a
// texture that cannot be read fails the run.
TEST_F(PaletteUse, UsageFoldsNamesAndFailsOnABrokenTexture) {
  Dir.MakeDirectory("TEX/A/PAL");
  Dir.MakeDirectory("TEX/B/PAL");
  Dir.Write("TEX/A/PAL/Base.pal", matgen::MakePaletteFile(matgen::SamplePalette(4)));
  Dir.Write("TEX/B/PAL/base.pal", matgen::MakePaletteFile(matgen::SamplePalette(5)));
  Dir.Write("TEX/A/X.MAT", matgen::MakeMat({1, 1, {}, "Base", {0}}));
  Dir.Write("TEX/B/Y.MAT", matgen::MakeMat({1, 1, {}, "base", {0}}));
  RunResult run = RunMatkit(Dir.Path(), {"palette", "--usage", "-r", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Output.find("\"Base\": palettes of this name differ: "), std::string::npos)
      << run.Output;
  Dir.Write("TEX/BROKEN.MAT", matgen::Text("not a texture"));
  run = RunMatkit(Dir.Path(), {"palette", "--usage", "-r", "TEX"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find(Native("TEX/BROKEN.MAT") + ": not a MAT file"), std::string::npos)
      << run.Errors;
}

// Which textures use which palette, on a pack as games ship it: a shared
// palette two folders up, one name in two folders with other colours (and
// in a third with the same), own palettes alike and not, a name found
// nowhere; in lines and in JSON.
TEST_F(PaletteUse, UsageTellsWhichTexturesUseWhichPalette) {
  Dir.MakeDirectory("TEX/A/PAL");
  Dir.MakeDirectory("TEX/B/PAL");
  Dir.MakeDirectory("TEX/C/PAL");
  Dir.Write("TEX/WALLS/ONE.MAT", matgen::MakeMat({2, 1, {}, "BASE", {0, 1}}));
  Dir.Write("TEX/WALLS/TWO.MAT", matgen::MakeMat({2, 1, {}, "BASE", {1, 5}}));
  const Bytes four = {1, 1, 1, 2, 2, 2, 1, 1, 1, 3, 3, 3};  // entry 2 repeats entry 0
  Dir.Write("TEX/OWN1.MAT", matgen::MakeMat({2, 1, four, "", {0, 3}}));
  Dir.Write("TEX/OWN2.MAT", matgen::MakeMat({2, 1, four, "", {0, 0}}));
  Dir.Write("TEX/OWN3.MAT", matgen::MakeMat({1, 1, {9, 9, 9}, "", {0}}));
  Dir.Write("TEX/A/PAL/STONE.PAL", matgen::MakePaletteFile(matgen::SamplePalette(4)));
  Dir.Write("TEX/B/PAL/STONE.PAL", matgen::MakePaletteFile(matgen::SamplePalette(5)));
  Dir.Write("TEX/C/PAL/STONE.PAL", matgen::MakePaletteFile(matgen::SamplePalette(4)));
  for (const char* folder : {"A", "B", "C"}) {
    Dir.Write(std::string("TEX/") + folder + "/S.MAT", matgen::MakeMat({1, 1, {}, "STONE", {0}}));
  }
  Dir.Write("TEX/A/LOST.MAT", matgen::MakeMat({1, 1, {}, "LAVA", {0}}));

  const RunResult run = RunMatkit(Dir.Path(), {"palette", "--usage", "-r", "TEX"});
  EXPECT_EQ(run.ExitCode, 1);  // a palette is missing
  // A palette file is named as the disk spells it; on Windows, whose names
  // match in any case, its folder as it was looked for.
  const auto palette = [&](const std::string& folder, const std::string& name) {
    return Target().Windows ? Native(folder) + "\\pal\\" + name + ".PAL"
                            : folder + "/PAL/" + name + ".PAL";
  };
  const auto base = palette("TEX", "BASE");
  EXPECT_EQ(run.Output,
            Joined({"own colours (4 colours, as in " + Native("TEX/OWN1.MAT") + "): 2 textures",
                    "  entries used by none: 1-2", "  entries of one colour: 0 2",
                    "own colours (1 colours, as in " + Native("TEX/OWN3.MAT") + "): 1 texture",
                    "  entries used by none: none",
                    palette("TEX/A", "STONE") + " (\"STONE\", 4 colours): 1 texture",
                    "  entries used by none: 1-3",
                    palette("TEX/B", "STONE") + " (\"STONE\", 5 colours): 1 texture",
                    "  entries used by none: 1-4",
                    palette("TEX/C", "STONE") + " (\"STONE\", 4 colours): 1 texture",
                    "  entries used by none: 1-3", base + " (\"BASE\", 8 colours): 2 textures",
                    "  entries used by none: 2-4,6-7",
                    "\"STONE\": palettes of this name differ: " + palette("TEX/A", "STONE") + ", " +
                        palette("TEX/B", "STONE") + ", " + palette("TEX/C", "STONE"),
                    "\"LAVA\": not found, named by 1 texture"}));
  EXPECT_NE(run.Errors.find(Native("TEX/A/LOST.MAT") + ": palette \"LAVA\" not found"),
            std::string::npos)
      << run.Errors;

  const RunResult json = RunMatkit(Dir.Path(), {"palette", "--usage", "--json", "-r", "TEX"});
  EXPECT_EQ(json.ExitCode, 1);
  for (const std::string& part :
       {std::string("\"repeated\": [\n        [\n          0,\n          2\n        ]\n      ]"),
        std::string("\"unused\": \"2-4,6-7\""), std::string("\"name\": \"LAVA\"")}) {
    EXPECT_NE(json.Output.find(part), std::string::npos) << part << "\n" << json.Output;
  }
}

// One key colour for a pack of 2-, 16- and 256-colour textures: those
// whose palette holds the index get it, the others are written without
// one, each said and counted; a file that fails leaves no folder made for
// it.
TEST_F(PaletteUse, ARunsKeyColourHoldsForThePalettesThatHaveIt) {
  for (const char* folder : {"PACK/FONT", "PACK/SPRITES", "PACK/WALLS", "PACK/BROKEN"}) {
    Dir.MakeDirectory(folder);
  }
  Write("PACK/FONT/A.MAT", 4, 2, 2);
  Write("PACK/SPRITES/B.MAT", 4, 2, 16);
  Write("PACK/WALLS/C.MAT", 4, 2, 256);
  Dir.Write("PACK/BROKEN/D.MAT", matgen::Text("not a texture"));
  const RunResult run = RunMatkit(Dir.Path(), {"export", "-r", "--format", "png",
                                               "--transparent-index", "255", "-o", "out", "PACK"});
  EXPECT_EQ(run.ExitCode, 1);
  for (const char* texture : {"PACK/FONT/A.MAT", "PACK/SPRITES/B.MAT"}) {
    EXPECT_NE(run.Errors.find(Problem(texture, "warning: transparent index 255 is beyond")),
              std::string::npos)
        << run.Errors;
  }
  EXPECT_NE(run.Errors.find("3 converted, 1 failed, 2 without a key colour"), std::string::npos)
      << run.Errors;
  EXPECT_EQ(FilesIn(Dir / "out"),
            (std::vector<std::string>{"FONT", "FONT/A.png", "SPRITES", "SPRITES/B.png", "WALLS",
                                      "WALLS/C.png"}));
}

}  // namespace
}  // namespace testing_support

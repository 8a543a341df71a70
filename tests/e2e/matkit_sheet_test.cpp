// Sheets on a pack laid out as old games ship them: upper-case names, a
// palette file two folders above its textures, textures of their own
// colours, 1 to 256 pixels wide, one stored top-down; and the sheets as
// strangers may hand them over.
#include <gtest/gtest.h>
#include <spng.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/iff_fixtures.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace iff_fixtures;

// The MAT file with its rows stored top-down: a negative height in INFO.
Bytes TopDown(const MatImage& image) {
  Bytes mat = matgen::MakeMat(image);
  const auto info = std::search(mat.begin(), mat.end(), std::begin("INFO"), std::end("INFO") - 1);
  const Bytes height =
      LittleEndian32(static_cast<std::uint32_t>(-static_cast<std::int32_t>(image.Height)));
  std::copy(height.begin(), height.end(), info + 12);
  return mat;
}

// The palette file found by the NAME "base", as the lines name it: as it is
// spelled on disk, or on Windows, whose names match whatever their case, as
// it was looked for.
std::string BaseFound() {
  return Native(Target().Windows ? "TEX/pal/base.pal" : "TEX/PAL/BASE.PAL");
}

// A sheet's pixels as an editor holds them: red, green, blue, alpha.
struct Rgba {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  Bytes Pixels;
};

Rgba Decoded(const Bytes& png) {
  spng_ctx* context = spng_ctx_new(0);
  spng_set_png_buffer(context, png.data(), png.size());
  spng_ihdr header{};
  spng_get_ihdr(context, &header);
  Rgba image{header.width, header.height, Bytes(std::size_t{4} * header.width * header.height)};
  EXPECT_EQ(spng_decode_image(context, image.Pixels.data(), image.Pixels.size(), SPNG_FMT_RGBA8, 0),
            0);
  spng_ctx_free(context);
  return image;
}

// The image saved again as RGB, its texts dropped, as Pillow saves it.
Bytes SavedAsRgb(const Rgba& image) {
  Bytes rgb;
  for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
    rgb.insert(rgb.end(), image.Pixels.begin() + static_cast<std::ptrdiff_t>(i),
               image.Pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  return MakePng({.Width = image.Width,
                  .Height = image.Height,
                  .Type = SPNG_COLOR_TYPE_TRUECOLOR,
                  .Samples = rgb});
}

class SheetPack : public MatkitFolder {
 protected:
  void SetUp() override {
    Dir.MakeDirectory("TEX/PAL");
    Dir.MakeDirectory("TEX/WALLS/BRICK");
    Dir.Write("TEX/PAL/BASE.PAL", matgen::MakePaletteFile(matgen::SamplePalette(32)));
    Write("TEX/WALLS/BRICK/BRICK01.MAT", 5, 3, 16, "base");
    Write("TEX/WALLS/POLE.MAT", 1, 7, 2, "base");
    Write("TEX/WALLS/WIDE.MAT", 256, 2, 16, "base");
    Dir.Write("TEX/WALLS/DOWN.MAT", TopDown(matgen::SampleImage(6, 4, 16, "base")));
    Write("TEX/SKY.MAT", 8, 8, 40);
    Write("TEX/SKY2.MAT", 3, 2, 40);  // the same colours as SKY.MAT
    Write("TEX/FLOOR.MAT", 4, 4, 256);
  }

  std::map<std::string, Bytes> Snapshot(const std::string& folder = "TEX") const {
    return FilesWithBytes(Dir, folder);
  }
};

// Every texture on a sheet of its palette, and back byte for byte from the
// sheets named, from their sidecars, and from the folder that holds them.
TEST_F(SheetPack, ThePackComesBackByteForByte) {
  const auto before = Snapshot();
  RunResult run = RunMatkit(Dir.Path(), {"sheet", "-r", "-o", Native("edit/pack.png"), "TEX"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(
      run.Output,
      Joined(
          {"1 texture -> " + Native("edit/pack-FLOOR.png") + " (4 x 4, own colours of FLOOR.MAT)",
           "2 textures -> " + Native("edit/pack-SKY.png") + " (8 x 11, own colours of SKY.MAT)",
           "4 textures -> " + Native("edit/pack-base.png") + " (256 x 14, palette " + BaseFound() +
               ")"}));
  EXPECT_EQ(run.Errors, Joined({"3 sheets written"}));
  const std::vector<std::vector<std::string>> imports{
      {"import", "-f", Native("edit/pack-FLOOR.png"), Native("edit/pack-SKY.png"),
       Native("edit/pack-base.png")},
      {"import", "-f", Native("edit/pack-FLOOR.sheet.json"), Native("edit/pack-SKY.sheet.json"),
       Native("edit/pack-base.sheet.json")},
      {"import", "-r", "-f", "edit"}};
  for (const auto& arguments : imports) {
    run = RunMatkit(Dir.Path(), arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, Joined({"7 converted (0 changed)"}));
    EXPECT_NE(run.Output.find(Converted("edit/pack-base.png", "TEX/WALLS/DOWN.MAT") + " (palette " +
                              BaseFound() + "; unchanged)"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(Snapshot(), before);
  }
}

// The README's sheet commands as they stand, on the pack as textures/:
// the walls come back as they were.
TEST_F(SheetPack, TheReadmeSheetBlockLeavesTheWallsAsTheyWere) {
  const auto commands = ReadmeBlock("To edit a set of textures together");
  ASSERT_EQ(commands.size(), 2U);
  EXPECT_EQ(commands[0].front(), "sheet");
  std::filesystem::rename(Dir.Path() / "TEX/WALLS", Dir.Path() / "TEX/walls");
  std::filesystem::rename(Dir.Path() / "TEX", Dir.Path() / "textures");
  const auto before = Snapshot("textures");
  for (const auto& command : commands) {
    const RunResult run = RunMatkit(Dir.Path(), command);
    EXPECT_EQ(run.ExitCode, 0) << command.front() << ": " << run.Errors;
  }
  EXPECT_EQ(Snapshot("textures"), before);
  EXPECT_TRUE(Dir.Exists("edit/walls.png"));
  EXPECT_TRUE(Dir.Exists("edit/walls.sheet.json"));
}

// A sheet among a gallery's paths stands above its tiles, its picture
// copied, each texture outlined under its tile's name; a gallery made
// without it drops the copy.
TEST_F(SheetPack, TheGalleryShowsASheet) {
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"sheet", "-q", "-r", "-o", Native("edit/pack.png"), "TEX"}).ExitCode,
      0);
  RunResult run = RunMatkit(
      Dir.Path(), {"gallery", "-q", "-r", "-o", "shown", "TEX", Native("edit/pack-base.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("shown/images/edit/pack-base.png"), Dir.Read("edit/pack-base.png"));
  const std::string page = TextOf(Dir.Read("shown/index.html"));
  for (const char* texture : {"TEX/WALLS/DOWN.MAT", "TEX/WALLS/BRICK/BRICK01.MAT"}) {
    EXPECT_NE(page.find("title=\"" + Native(texture) + "\""), std::string::npos) << texture;
  }
  run = RunMatkit(Dir.Path(), {"gallery", "-q", "-r", "-o", "shown", "TEX"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_FALSE(Dir.Exists("shown/images/edit"));  // with the folder it leaves empty
}

class SheetEdits : public SheetPack {
 protected:
  void SetUp() override {
    SheetPack::SetUp();
    ASSERT_EQ(RunMatkit(Dir.Path(), {"sheet", "-r", "-o", Native("edit/pack.png"), "TEX"}).ExitCode,
              0);
    Sheet = Decoded(Dir.Read("edit/pack-base.png"));
    const Bytes sidecar = Dir.Read("edit/pack-base.sheet.json");
    const nlohmann::json layout = nlohmann::json::parse(sidecar.begin(), sidecar.end());
    for (const auto& texture : layout["textures"]) {
      Places[texture["path"].get<std::string>()] = {texture["x"], texture["y"]};
    }
  }

  // Paints the sheet's pixel at `x`, `y` in entry `entry` of BASE.PAL.
  void Paint(std::uint32_t x, std::uint32_t y, std::size_t entry) {
    const Bytes palette = matgen::SamplePalette(32);
    std::copy_n(palette.begin() + static_cast<std::ptrdiff_t>(3 * entry), 3,
                Sheet.Pixels.begin() + 4 * (std::ptrdiff_t{y} * Sheet.Width + x));
  }

  Rgba Sheet;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> Places;
};

// An RGB save without the sheet's texts: the painted texture changes and
// says so, the others are unchanged; a painted gap is said and ignored.
TEST_F(SheetEdits, AnEditorsSaveChangesThePaintedTextureAlone) {
  const auto [x, y] = Places.at("WALLS/WIDE.MAT");
  Paint(x + 3, y + 1, 20);  // the wide texture's top row: its last row stored
  Paint(x, y + 2, 21);      // the gap below it
  Dir.Write("edit/pack-base.png", SavedAsRgb(Sheet));
  // -n says the same, and writes nothing.
  const auto before = Snapshot();
  const RunResult dry = RunMatkit(Dir.Path(), {"import", "-n", "-f", Native("edit/pack-base.png")});
  EXPECT_EQ(dry.ExitCode, 0) << dry.Errors;
  EXPECT_NE(dry.Output.find("; 1 pixel changed)"), std::string::npos) << dry.Output;
  EXPECT_EQ(Snapshot(), before);
  const RunResult run = RunMatkit(Dir.Path(), {"import", "-f", Native("edit/pack-base.png")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors,
            Joined({Problem("edit/pack-base.png",
                            "warning: its gaps hold 1 pixel of another colour than the gap's, "
                            "which no texture takes"),
                    "4 converted (1 changed)"}));
  EXPECT_NE(run.Output.find(Converted("edit/pack-base.png", "TEX/WALLS/WIDE.MAT") + " (palette " +
                            BaseFound() + "; 1 pixel changed)"),
            std::string::npos)
      << run.Output;
  MatImage wide = matgen::SampleImage(256, 2, 16, "base");
  wide.Pixels[3] = 20;  // stored bottom-up: the top row is the first stored
  EXPECT_EQ(Dir.Read("TEX/WALLS/WIDE.MAT"), matgen::MakeMat(wide));
}

// A texture whose size changed since is refused, the others go on; a
// sheet cut to another size is refused whole.
TEST_F(SheetEdits, ASheetThatNoLongerFitsIsRefused) {
  Write("TEX/WALLS/POLE.MAT", 2, 7, 2, "base");
  const auto before = Snapshot();
  RunResult run = RunMatkit(Dir.Path(), {"import", "-f", Native("edit/pack-base.png")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(
      run.Errors,
      Joined({Problem("edit/pack-base.png", Native("TEX/WALLS/POLE.MAT") +
                                                ": its size is not the texture's (2 x 7 -> 1 x 7): "
                                                "the sheet no longer fits it"),
              "3 converted (0 changed), 1 failed"}));
  EXPECT_EQ(Snapshot(), before);

  Rgba narrower{Sheet.Width - 1, Sheet.Height, {}};
  for (std::uint32_t row = 0; row < Sheet.Height; ++row) {
    const auto from = Sheet.Pixels.begin() + 4 * std::ptrdiff_t{row} * Sheet.Width;
    narrower.Pixels.insert(narrower.Pixels.end(), from, from + 4 * narrower.Width);
  }
  Dir.Write("edit/pack-base.png", SavedAsRgb(narrower));
  run = RunMatkit(Dir.Path(), {"import", "-f", Native("edit/pack-base.png")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors, Joined({Problem("edit/pack-base.png",
                                        "the sheet is 255 x 14, its layout 256 x 14: it no "
                                        "longer fits its layout"),
                                "0 converted, 1 failed"}));
  EXPECT_EQ(Snapshot(), before);
}

// A sheet found among edits whose sidecar is gone is refused, not made
// into a texture of its own.
TEST_F(SheetEdits, AWalkedSheetWithoutItsSidecarIsNoTexture) {
  std::filesystem::remove(Dir.Path() / "edit/pack-base.sheet.json");
  const RunResult run = RunMatkit(Dir.Path(), {"import", "-f", "-o", "TEX", "edit"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Errors.find(Problem("edit/pack-base.png",
                                    "a sheet of many textures (matkit sheet), whose sidecar is "
                                    "not beside it: matkit import naming it alone brings them "
                                    "back")),
            std::string::npos)
      << run.Errors;
  EXPECT_FALSE(Dir.Exists("TEX/pack-base.mat"));
}

// A layout no matkit wrote: every path a plain one below its root, every
// place on the sheet, only MAT files that are there replaced; nothing is
// written or made for any of them.
TEST_F(SheetEdits, AStrangersLayoutWritesNothingAstray) {
  Dir.Write("TEX/NOTES.MAT", Bytes{'h', 'i', '\n'});
  const auto before = Snapshot();
  const std::string good =
      R"({"path":"WALLS/POLE.MAT","x":0,"y":0,"width":1,"height":7,"rows":"bottom-up"})";
  const auto layout = [&](const std::string& root, const std::string& textures,
                          const std::string& image = "stranger.png") {
    return R"({"matkit sheet":1,"image":")" + image +
           R"(","width":256,"height":14,"gap":null,"palette":null,"root":")" + root +
           R"(","textures":[)" + textures + "]}";
  };
  const auto place = [](const std::string& path, int x, int width) {
    return R"({"path":")" + path + R"(","x":)" + std::to_string(x) + R"(,"y":0,"width":)" +
           std::to_string(width) + R"(,"height":2,"rows":"bottom-up"})";
  };
  struct Case {
    std::string Layout;
    std::string Error;
  };
  const std::vector<Case> cases{
      {"not json", "its sheet layout is not JSON"},
      {R"({"matkit sheet":2})", "its sheet layout is of another version"},
      {layout("../TEX", place("../OUT.MAT", 0, 1)),
       R"(its sheet layout names "../OUT.MAT", which is no MAT file's path below its root)"},
      {layout("../TEX", place("/tmp/OUT.MAT", 0, 1)),
       R"(its sheet layout names "/tmp/OUT.MAT", which is no MAT file's path below its root)"},
      {layout("../TEX", place("WALLS\\\\POLE.MAT", 0, 1)),
       R"(its sheet layout names "WALLS\\POLE.MAT", which is no MAT file's path below its root)"},
      {layout("../TEX", place("NOTES.TXT", 0, 1)),
       R"(its sheet layout names "NOTES.TXT", which is no MAT file's path below its root)"},
      {layout("/etc", good), R"(its sheet layout has a "root" that is no relative path)"},
      {layout("../TEX", good, "../stranger.png"),
       "its sheet layout names no PNG file beside it as its image"},
      {layout("../TEX", place("WALLS/WIDE.MAT", 250, 10)),
       R"(its sheet layout "width" is not a number from 1 to 6)"},
      {layout("../TEX", good + "," + good), R"(its sheet layout names "WALLS/POLE.MAT" twice)"},
      {layout("../TEX", place("NEW/NEW.MAT", 0, 1)),
       Native("TEX/NEW/NEW.MAT") +
           " is not there: a sheet brings back only the textures it was made of"},
      {layout("../TEX", place("NOTES.MAT", 0, 1)), Native("TEX/NOTES.MAT") + ": "},
  };
  Dir.Write("edit/stranger.png", SavedAsRgb(Sheet));
  for (const Case& test : cases) {
    Dir.Write("edit/stranger.sheet.json", Bytes(test.Layout.begin(), test.Layout.end()));
    for (const char* named : {"edit/stranger.png", "edit/stranger.sheet.json"}) {
      const RunResult run = RunMatkit(Dir.Path(), {"import", "-f", Native(named)});
      EXPECT_EQ(run.ExitCode, 1) << test.Layout;
      // (Named by the file named, or by the sheet for a texture's refusal.)
      EXPECT_NE(run.Errors.find(test.Error), std::string::npos) << test.Layout << "\n"
                                                                << run.Errors;
      EXPECT_EQ(Snapshot(), before) << test.Layout;
      EXPECT_FALSE(Dir.Exists("OUT.MAT"));
      EXPECT_FALSE(Dir.Exists("TEX/NEW"));
    }
  }
}

}  // namespace
}  // namespace testing_support

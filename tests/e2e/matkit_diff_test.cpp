// matkit diff on two packs laid out as games ship them: every kind of
// difference a texture can have, each told on its own line, in lines and in
// JSON, with diff's exit codes.
#include <gtest/gtest.h>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;

class Diff : public MatkitFolder {
 protected:
  void Both(const std::string& name, const Bytes& before, const Bytes& after) {
    Dir.Write("OLD/" + name, before);
    Dir.Write("NEW/" + name, after);
  }
};

const Bytes Four = {0, 0, 0, 255, 255, 255, 200, 0, 0, 0, 200, 0};

Bytes Texture(std::uint32_t width, std::uint32_t height, const Bytes& palette, const Bytes& pixels,
              const std::string& name = "") {
  return matgen::MakeMat({width, height, name.empty() ? palette : Bytes{}, name, pixels});
}

TEST_F(Diff, EachDifferenceOfATextureIsToldOnItsLine) {
  Dir.MakeDirectory("OLD/TEX/PAL");
  Dir.MakeDirectory("NEW/TEX/PAL");
  Dir.Write("OLD/TEX/PAL/BASE.PAL", matgen::MakePaletteFile(Four));
  Bytes edited = Four;
  edited[3] = 250;  // entry 1
  Dir.Write("NEW/TEX/PAL/BASE.PAL", matgen::MakePaletteFile(edited));
  Dir.Write("OLD/TEX/PAL/STONE.PAL", matgen::MakePaletteFile(Four));
  Dir.Write("NEW/TEX/PAL/STONE.PAL", matgen::MakePaletteFile(Four));
  const Bytes pixels = {0, 1, 2, 3, 3, 2, 1, 0};
  Both("TEX/SAME.MAT", Texture(4, 2, Four, pixels), Texture(4, 2, Four, pixels));
  Bytes painted = pixels;
  painted[5] = 0;  // x 1 of the second row stored: the top one, y 0
  Both("TEX/PIXEL.MAT", Texture(4, 2, Four, pixels), Texture(4, 2, Four, painted));
  Bytes recoloured = Four;
  recoloured[9] = 9;  // entry 3
  Both("TEX/ENTRY.MAT", Texture(4, 2, Four, pixels), Texture(4, 2, recoloured, pixels));
  Both("TEX/FILE.MAT", Texture(4, 2, {}, pixels, "BASE"), Texture(4, 2, {}, pixels, "BASE"));
  Both("TEX/NAME.MAT", Texture(4, 2, {}, pixels, "BASE"), Texture(4, 2, {}, pixels, "STONE"));
  Both("TEX/SIZE.MAT", Texture(4, 2, Four, pixels), Texture(2, 2, Four, {0, 1, 2, 3}));
  // The same picture stored top row first.
  Both("TEX/ROWS.MAT", Texture(4, 2, Four, pixels),
       Texture(4, static_cast<std::uint32_t>(-2), Four, {3, 2, 1, 0, 0, 1, 2, 3}));
  Dir.Write("OLD/TEX/GONE.MAT", Texture(1, 1, Four, {0}));
  Dir.Write("NEW/TEX/ADDED.MAT", Texture(1, 1, Four, {0}));
  Dir.Write("OLD/TEX/CASE.MAT", Texture(1, 1, Four, {0}));
  Dir.Write("NEW/TEX/case.mat", Texture(1, 1, Four, {0}));

  RunResult run = RunMatkit(Dir.Path(), {"diff", "-r", "-s", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 1) << run.Errors;
  const auto at = [](const std::string& name) { return Native("TEX/" + name); };
  EXPECT_EQ(
      run.Output,
      Joined({at("ADDED.MAT") + ": only in NEW", at("CASE.MAT") + ": identical",
              at("ENTRY.MAT") + ": palette changed: entries 3",
              at("FILE.MAT") + ": palette changed: entries 1", at("GONE.MAT") + ": only in OLD",
              at("NAME.MAT") + ": palette name BASE -> STONE",
              at("PIXEL.MAT") + ": 1 pixel changed (x 1-1, y 0-0)",
              at("ROWS.MAT") + ": row order bottom-up -> top-down", at("SAME.MAT") + ": identical",
              at("SIZE.MAT") + ": size 4 x 2 -> 2 x 2"}));
  EXPECT_EQ(run.Errors, Joined({"8 compared, 6 differ, 1 only in OLD, 1 only in NEW"}));

  const RunResult json = RunMatkit(Dir.Path(), {"diff", "--json", "-r", "OLD", "NEW"});
  EXPECT_EQ(json.ExitCode, 1);
  for (const std::string& part :
       {std::string("\"status\": \"only-b\""), std::string("\"palette_entries_changed\": \"3\""),
        std::string("\"pixels_changed\": 1")}) {
    EXPECT_NE(json.Output.find(part), std::string::npos) << part;
  }

  // Two files; the exit status alone; a broken one is trouble.
  EXPECT_EQ(RunMatkit(Dir.Path(), {"diff", Native("OLD/TEX/SAME.MAT"), Native("NEW/TEX/SAME.MAT")})
                .Output,
            "");
  run = RunMatkit(Dir.Path(), {"diff", "-q", "-r", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output + run.Errors, "");
  Dir.Write("NEW/TEX/SAME.MAT", matgen::Text("junk"));
  run = RunMatkit(Dir.Path(), {"diff", Native("OLD/TEX/SAME.MAT"), Native("NEW/TEX/SAME.MAT")});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Errors, Joined({Problem("NEW/TEX/SAME.MAT", "not a MAT file (no BITM entry)")}));
  EXPECT_EQ(RunMatkit(Dir.Path(), {"diff", "OLD", Native("NEW/TEX/PIXEL.MAT")}).ExitCode, 2);
}

}  // namespace
}  // namespace testing_support

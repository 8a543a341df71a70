// matkit info: what it says of MAT files, for people and for scripts.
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

// Text info of a file whose palette file is missing, and the FORM mark on
// forms alone.
TEST_F(Matkit, InfoTellsAMissingPaletteFileAndMarksForms) {
  Write("lost.mat", 4, 2, 16, "gone");
  const RunResult info = RunMatkit(Dir.Path(), {"info", "lost.mat"});
  EXPECT_EQ(info.ExitCode, 1);
  const std::string text = info.Output;
  for (const std::string line :
       {"  palette  palette \"gone\" not found (looked in ., pal): --palette-dir DIR looks in DIR "
        "first",
        "  entry    BITM (FORM) at 0,", "  entry    INFO at 12, length 8",
        "  entry    PAL  (FORM) at 28,", "  entry    NAME at 40,",
        "  problem  palette \"gone\" not found (looked in ., pal): --palette-dir DIR looks in DIR "
        "first"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("NAME (FORM)"), std::string::npos);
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
  // Every folder, up to the ceiling the tests set (the folder their own
  // folders are made in).
  EXPECT_EQ(files[2]["palette"]["looked_in"], nlohmann::json::array({".", "pal"}));
  EXPECT_EQ(files[3]["palette"]["file"], Native("pal/wood.pal"));
  EXPECT_EQ(files[3]["palette"]["colours"], 8);
  EXPECT_EQ(files[3]["problems"].size(), 0u);

  const RunResult brief = RunMatkit(Dir.Path(), {"info", "--short", "."});
  EXPECT_EQ(brief.ExitCode, 1);
  EXPECT_EQ(brief.Output,
            Joined({Native("./inside.mat") + ": 4 x 2, internal, 16 colours",
                    Native("./junk.mat") + ": problem: not a MAT file (no BITM entry)",
                    Native("./lost.mat") +
                        ": problem: palette \"gone\" not found (looked in ., pal): --palette-dir "
                        "DIR looks in DIR first",
                    Native("./named.mat") + ": 4 x 2, \"wood\" in " + Native("pal/wood.pal") +
                        ", 8 colours"}));

  const RunResult text = RunMatkit(Dir.Path(), {"info", "inside.mat"});
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_TRUE(text.Output.starts_with(Native("inside.mat") + ": MAT file, ")) << text.Output;
  EXPECT_EQ(RunMatkit(Dir.Path(), {"info", "lost.mat"}).ExitCode, 1);

  // A NAME that is not UTF-8 stands exactly beside its text, in hex. (On
  // Windows a NAME is text of the system's code page, Windows-1252 here:
  // "café", as matkit takes it there.)
  Write("latin.mat", 4, 2, 16, "caf\xE9");
  const nlohmann::json latin =
      nlohmann::json::parse(RunMatkit(Dir.Path(), {"info", "--json", "latin.mat"}).Output);
  const bool windows = Target().Windows;
  EXPECT_EQ(latin[0]["palette"]["name"], windows ? "caf\xC3\xA9" : "caf\xEF\xBF\xBD");
  EXPECT_EQ(latin[0]["palette"]["name_hex"], windows ? "636166c3a9" : "636166e9");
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

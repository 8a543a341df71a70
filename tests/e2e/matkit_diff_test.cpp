// matkit diff on two packs laid out as games ship them: every kind of
// difference a texture can have, each told on its own line, in lines and in
// JSON, with diff's exit codes.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "formats/pixels/picture.h"
#include "formats/png/png_reader.h"
#include "support/byte_source.h"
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
  // Two textures whose palette file alone changed: told once, with it.
  Both("TEX/FILE.MAT", Texture(4, 2, {}, pixels, "BASE"), Texture(4, 2, {}, pixels, "BASE"));
  Both("TEX/FILE2.MAT", Texture(4, 2, {}, pixels, "BASE"), Texture(4, 2, {}, pixels, "BASE"));
  Both("TEX/NAME.MAT", Texture(4, 2, {}, pixels, "BASE"), Texture(4, 2, {}, pixels, "STONE"));
  Both("TEX/SIZE.MAT", Texture(4, 2, Four, pixels), Texture(2, 2, Four, {0, 1, 2, 3}));
  // The same picture stored top row first.
  Both("TEX/ROWS.MAT", Texture(4, 2, Four, pixels),
       Texture(4, static_cast<std::uint32_t>(-2), Four, {3, 2, 1, 0, 0, 1, 2, 3}));
  Dir.Write("OLD/TEX/GONE.MAT", Texture(1, 1, Four, {0}));
  Dir.Write("NEW/TEX/ADDED.MAT", Texture(1, 1, Four, {0}));
  Dir.Write("OLD/TEX/CASE.MAT", Texture(1, 1, Four, {0}));
  Dir.Write("NEW/TEX/case.mat", Texture(1, 1, Four, {0}));

  RunResult run = RunMatkit(Dir.Path(), {"diff", "-r", "-s", "-v", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 1) << run.Errors;
  const auto at = [](const std::string& name) { return Native("TEX/" + name); };
  EXPECT_EQ(
      run.Output,
      Joined({at("ADDED.MAT") + ": only in NEW", at("CASE.MAT") + ": identical",
              at("ENTRY.MAT") + ": palette changed: entry 3", at("GONE.MAT") + ": only in OLD",
              at("NAME.MAT") + ": palette name BASE -> STONE",
              at("PIXEL.MAT") + ": 1 pixel changed (x 1-1, y 0-0)",
              at("ROWS.MAT") + ": row order bottom-up -> top-down", at("SAME.MAT") + ": identical",
              at("SIZE.MAT") + ": size 4 x 2 -> 2 x 2",
              // (named as the disk spells it; on Windows its folder as looked for)
              at(Target().Windows ? "pal/BASE.PAL" : "PAL/BASE.PAL") +
                  ": entry 1 changed; 2 textures name it",
              "  " + at("FILE.MAT"), "  " + at("FILE2.MAT")}));
  EXPECT_EQ(run.Errors, Joined({"9 compared, 7 differ, 1 only in OLD, 1 only in NEW"}));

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

// The indices of a PNG file the page shows, top row first, and its palette.
formats::Picture ShownPicture(const Bytes& png) {
  support::MemoryBytes bytes(png);
  formats::Result<formats::Picture> read = formats::ReadPng(bytes, 1 << 20);
  EXPECT_TRUE(read.Ok()) << (read.Ok() ? "" : read.Error().Text);
  if (!read.Ok()) return {};
  if (read->Height > 0) formats::ReverseRows(*read);
  return *read;
}

// The page's table of tiles, by the name each shows.
std::map<std::string, nlohmann::json> TilesOf(const std::string& page) {
  const std::string start = "<script type=\"application/json\" id=\"entries\">";
  const std::size_t from = page.find(start) + start.size();
  std::map<std::string, nlohmann::json> tiles;
  for (const nlohmann::json& tile :
       nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from))) {
    tiles[tile["name"].get<std::string>()] = tile;
  }
  return tiles;
}

// Two textures of one side whose paths differ only in letter case are
// named, never one of them dropped: which is meant is not known (trouble).
TEST_F(Diff, TwoSpellingsOfOneTextureAreNamed) {
  if (!Target().CaseSensitiveNames) return;  // one file, there
  Dir.MakeDirectory("OLD");
  Dir.MakeDirectory("NEW");
  Both("WALL.MAT", Texture(2, 1, Four, {0, 1}), Texture(2, 1, Four, {0, 1}));
  Dir.Write("OLD/wall.mat", Texture(2, 1, Four, {3, 3}));
  Both("same.mat", Texture(2, 1, Four, {1, 1}), Texture(2, 1, Four, {1, 1}));
  RunResult run = RunMatkit(Dir.Path(), {"diff", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, Joined({Problem("WALL.MAT",
                                        "could be OLD/WALL.MAT and OLD/wall.mat, which differ only "
                                        "in letter case: keep one"),
                                "1 compared, 0 differ, 1 spelled twice in letter case"}));
  run = RunMatkit(Dir.Path(), {"diff", "--json", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 2);
  const nlohmann::json files = nlohmann::json::parse(run.Output);
  ASSERT_EQ(files.size(), 2U) << run.Output;
  EXPECT_EQ(files[1]["status"], "ambiguous");
  EXPECT_EQ(files[1]["alike"], nlohmann::json::array({"OLD/WALL.MAT", "OLD/wall.mat"}));
}

// Indices beyond a palette read as black entries added to it; two files
// of one palette whose pixels reach beyond it to other heights have the same
// palette all the same, and only their pixels differ.
TEST_F(Diff, EntriesAddedForIndicesBeyondThePaletteAreNoChangeOfIt) {
  Dir.MakeDirectory("OLD");
  Dir.MakeDirectory("NEW");
  Both("beyond.mat", Texture(2, 1, Four, {0, 9}), Texture(2, 1, Four, {0, 6}));
  const RunResult run = RunMatkit(Dir.Path(), {"diff", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 1) << run.Errors;
  EXPECT_EQ(run.Output, Joined({"beyond.mat: 1 pixel changed (x 1-1, y 0-0)"}));
}

// Two large textures and a page of them, in too little memory at each step
// of the way: the run says "out of memory" and exits 2, never aborts.
TEST_F(Diff, APageInTooLittleMemoryIsTroubleNotACrash) {
  if (!Target().OwnAddressSpace) return;
  const std::uint32_t side = 3162;
  Bytes one(std::size_t{side} * side);
  for (std::size_t i = 0; i < one.size(); ++i) one[i] = static_cast<unsigned char>(i % 251);
  Bytes other = one;
  for (std::size_t i = 0; i < other.size(); i += 7) other[i] = 0;
  Dir.Write("a.mat", Texture(side, side, Four, one));
  Dir.Write("b.mat", Texture(side, side, Four, other));
  for (std::size_t megabytes = 20; megabytes <= 60; megabytes += 5) {
    SCOPED_TRACE(megabytes);
    std::filesystem::remove_all(Dir / "page");
    const RunResult run = RunMatkit(Dir.Path(), {"diff", "--html", "page", "a.mat", "b.mat"},
                                    {.AddressSpaceLimit = megabytes << 20});
    EXPECT_TRUE(run.ExitCode == 1 || run.ExitCode == 2) << run.ExitCode << ": " << run.Errors;
    if (run.ExitCode == 2) {
      EXPECT_NE(run.Errors.find(": out of memory"), std::string::npos) << run.Errors;
    }
  }
}

// diff's exit status is diff's: 1 where anything differs, however little
// (a texture only added, a palette one entry longer), 0 where nothing does,
// 2 for trouble (a page that cannot be written); and --json names which
// side a lone texture is on.
TEST_F(Diff, EachKindOfDifferenceSetsTheExitStatus) {
  Bytes longer = Four;
  longer.insert(longer.end(), {7, 7, 7});
  const Bytes named = Texture(2, 1, {}, {0, 1}, "base");
  const struct {
    const char* Label;
    std::vector<std::pair<std::string, Bytes>> Old, New;
    int ExitCode;
    const char* Status;  // of the one texture in --json
  } cases[] = {
      {"the same",
       {{"a.mat", Texture(2, 1, Four, {0, 1})}},
       {{"a.mat", Texture(2, 1, Four, {0, 1})}},
       0,
       nullptr},
      {"one added",
       {{"a.mat", Texture(2, 1, Four, {0, 1})}},
       {{"a.mat", Texture(2, 1, Four, {0, 1})}, {"b.mat", Texture(1, 1, Four, {0})}},
       1,
       "only-b"},
      {"one gone",
       {{"a.mat", Texture(2, 1, Four, {0, 1})}, {"b.mat", Texture(1, 1, Four, {0})}},
       {{"a.mat", Texture(2, 1, Four, {0, 1})}},
       1,
       "only-a"},
      {"a palette one entry longer",
       {{"a.mat", Texture(2, 1, Four, {0, 1})}},
       {{"a.mat", Texture(2, 1, longer, {0, 1})}},
       1,
       "different"},
      // Files of the same bytes are compared by the palette files they find.
      {"the same bytes, the same palette file",
       {{"a.mat", named}, {"pal/base.pal", matgen::MakePaletteFile(Four)}},
       {{"a.mat", named}, {"pal/base.pal", matgen::MakePaletteFile(Four)}},
       0,
       nullptr},
      {"the same bytes, a palette file one entry longer",
       {{"a.mat", named}, {"pal/base.pal", matgen::MakePaletteFile(Four)}},
       {{"a.mat", named}, {"pal/base.pal", matgen::MakePaletteFile(longer)}},
       1,
       "different"},
      {"the same bytes, the palette file gone",
       {{"a.mat", named}, {"pal/base.pal", matgen::MakePaletteFile(Four)}},
       {{"a.mat", named}},
       2,
       "broken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::filesystem::remove_all(Dir / "OLD");
    std::filesystem::remove_all(Dir / "NEW");
    Dir.MakeDirectory("OLD");
    Dir.MakeDirectory("NEW");
    Dir.MakeDirectory("OLD/pal");
    Dir.MakeDirectory("NEW/pal");
    for (const auto& [name, bytes] : c.Old) Dir.Write("OLD/" + name, bytes);
    for (const auto& [name, bytes] : c.New) Dir.Write("NEW/" + name, bytes);
    RunResult run = RunMatkit(Dir.Path(), {"diff", "-r", "OLD", "NEW"});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output << run.Errors;
    if (std::string(c.Label) == "a palette one entry longer") {
      EXPECT_EQ(run.Output, Joined({"a.mat: palette changed: entry 4"}));
    }
    if (std::string(c.Label) == "the same bytes, a palette file one entry longer") {
      EXPECT_EQ(run.Output,
                Joined({Native("pal/base.pal") + ": entry 4 changed; 1 texture names it"}));
    }
    if (std::string(c.Label) == "the same bytes, the palette file gone") {
      EXPECT_NE(run.Errors.find(Native("NEW/a.mat") + ": palette \"base\" not found"),
                std::string::npos)
          << run.Errors;
    }
    run = RunMatkit(Dir.Path(), {"diff", "-r", "--json", "OLD", "NEW"});
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    if (c.Status == nullptr) continue;
    bool found = false;
    for (const nlohmann::json& file : nlohmann::json::parse(run.Output)) {
      if (file["status"] == "identical") continue;
      EXPECT_EQ(file["status"], c.Status) << file.dump();
      found = true;
    }
    EXPECT_TRUE(found) << run.Output;
  }
  // A page whose images folder is a file: trouble, exit 2.
  Dir.MakeDirectory("page");
  Dir.Write("page/images", matgen::Text("a file"));
  Dir.Write("NEW/a.mat", Texture(2, 1, Four, {1, 1}));
  const RunResult run = RunMatkit(Dir.Path(), {"diff", "-r", "--html", "page", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 2) << run.Errors;
}

// The page of --html holds the textures that differ: before, after and the
// changed pixels in red over a faded before; one on one side only; one that
// cannot be read, with why. A later run removes the images it no longer shows.
TEST_F(Diff, TheHtmlPageShowsEachTextureThatDiffers) {
  const Bytes pixels = {0, 1, 2, 3, 3, 2, 1, 0};  // bottom row first
  Bytes painted = pixels;
  painted[1] = 3;  // x 1 of the bottom row: y 1
  painted[6] = 3;  // x 2 of the top row: y 0
  Bytes recoloured = Four;
  recoloured[3] = 7;  // entry 1
  Dir.MakeDirectory("OLD/TEX");
  Dir.MakeDirectory("NEW/tex");
  Dir.MakeDirectory("NEW/TEX");
  Dir.Write("OLD/TEX/WALL.MAT", Texture(4, 2, Four, pixels));
  Dir.Write("NEW/tex/wall.mat", Texture(4, 2, recoloured, painted));
  Both("TEX/SAME.MAT", Texture(4, 2, Four, pixels), Texture(4, 2, Four, pixels));
  Dir.Write("OLD/TEX/GONE.MAT", Texture(1, 1, Four, {2}));
  Both("TEX/BAD.MAT", Texture(1, 1, Four, {0}), matgen::Text("junk"));

  RunResult run = RunMatkit(Dir.Path(), {"diff", "-r", "--html", "PAGE", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 2) << run.Errors;  // BAD.MAT cannot be read
  EXPECT_NE(run.Errors.find("the page: " + Native("PAGE/index.html")), std::string::npos)
      << run.Errors;
  const std::string page = TextOf(Dir.Read("PAGE/index.html"));
  EXPECT_NE(page.find("<title>3 of 4 textures differ</title>"), std::string::npos);
  std::map<std::string, nlohmann::json> tiles = TilesOf(page);
  const auto at = [](const std::string& name) { return Native("TEX/" + name); };
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles.count(at("SAME.MAT")), 0u);
  EXPECT_EQ(tiles[at("BAD.MAT")]["reason"], "not a MAT file (no BITM entry)");
  EXPECT_EQ(tiles[at("BAD.MAT")]["change"], "cannot be read in NEW");
  EXPECT_EQ(tiles[at("GONE.MAT")]["change"], "only in OLD");
  EXPECT_EQ(
      ShownPicture(Dir.Read("PAGE/" + tiles[at("GONE.MAT")]["image"].get<std::string>())).Indices,
      Bytes{2});

  nlohmann::json& wall = tiles[at("WALL.MAT")];
  EXPECT_EQ(wall["change"], "palette changed: entry 1; 2 pixels changed (x 1-2, y 0-1)");
  EXPECT_EQ(wall["changed"], "1");
  const formats::Picture before =
      ShownPicture(Dir.Read("PAGE/" + wall["before"].get<std::string>()));
  const formats::Picture after = ShownPicture(Dir.Read("PAGE/" + wall["image"].get<std::string>()));
  const formats::Picture changes =
      ShownPicture(Dir.Read("PAGE/" + wall["changes"].get<std::string>()));
  EXPECT_EQ(before.Indices, (Bytes{3, 2, 1, 0, 0, 1, 2, 3}));
  EXPECT_EQ(before.Palette, Four);
  EXPECT_EQ(after.Indices, (Bytes{3, 2, 3, 0, 0, 3, 2, 3}));
  EXPECT_EQ(after.Palette, recoloured);
  ASSERT_EQ(changes.Indices.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t entry = changes.Indices[i];
    const Bytes colour(changes.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                       changes.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3));
    const bool changed = i == 2 || i == 5;
    EXPECT_EQ(colour == (Bytes{255, 0, 0}), changed) << i;
    if (!changed) {
      EXPECT_EQ(colour[0], colour[1]) << i;  // a grey
    }
  }

  // Edits undone: the page shows what still differs, and the wall's images go.
  Dir.Write("NEW/tex/wall.mat", Texture(4, 2, Four, pixels));
  run = RunMatkit(Dir.Path(), {"diff", "-r", "--html", "PAGE", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 2) << run.Errors;
  EXPECT_EQ(TilesOf(TextOf(Dir.Read("PAGE/index.html"))).count(at("WALL.MAT")), 0u);
  for (const char* image : {"before", "image", "changes"}) {
    EXPECT_FALSE(Dir.Exists("PAGE/" + wall[image].get<std::string>())) << image;
  }

  // A page that is not matkit's is never written over, nor anything beside it.
  Dir.MakeDirectory("MINE");
  Dir.Write("MINE/index.html", matgen::Text("<p>my notes</p>"));
  run = RunMatkit(Dir.Path(), {"diff", "-r", "--html", "MINE", "OLD", "NEW"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors,
            Joined({Problem("MINE/index.html",
                            "is not a file matkit wrote there, as its record would prove: "
                            "nothing written (remove it, or choose another folder)")}));
  EXPECT_EQ(FilesIn(Dir.Path() / "MINE"), std::vector<std::string>{"index.html"});
}

}  // namespace
}  // namespace testing_support

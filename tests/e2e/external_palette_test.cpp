// MAT files whose palette lies in a separate palette file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/program_runner.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace testing_support::iff_fixtures;

MatImage NamedPaletteImage(const std::string& paletteName) {
  return matgen::SampleImage(8, 4, 16, paletteName);
}

std::string ConvertedOutput(const std::string& paletteText, std::size_t size) {
  return Banner() + Lines(ProgressLines(paletteText + "...", size));
}

class ExternalPalette : public ::testing::Test {
 protected:
  RunResult Convert(const MatImage& image) {
    Dir.Write("tex.mat", matgen::MakeMat(image));
    return RunProgram(Dir.Path(), {"tex.mat", "tex.bmp"});
  }

  // A palette file of `count` entries, distinct for each `seed`.
  Bytes WritePalette(const std::string& path, std::uint32_t count, unsigned char seed = 0) {
    Bytes triplets = matgen::SamplePalette(count);
    for (unsigned char& byte : triplets) byte = static_cast<unsigned char>(byte + seed);
    Dir.Write(path, matgen::MakePaletteFile(triplets));
    return triplets;
  }

  TempDir Dir;
};

TEST_F(ExternalPalette, FoundInTheWorkingDirectoryFirstThenInPal) {
  const MatImage image = NamedPaletteImage("wood");
  Dir.MakeDirectory("pal");
  const Bytes inPal = WritePalette("pal/wood.pal", 256, 1);
  RunResult run = Convert(image);
  Bytes expected = matgen::ExpectedBmp(image, inPal);
  EXPECT_EQ(run.Output, ConvertedOutput("pal\\wood.pal", expected.size()));
  EXPECT_EQ(Dir.Read("tex.bmp"), expected);

  const Bytes here = WritePalette("wood.pal", 16, 2);
  run = Convert(image);
  expected = matgen::ExpectedBmp(image, here);
  EXPECT_EQ(run.Output, ConvertedOutput("wood.pal", expected.size()));
  EXPECT_EQ(Dir.Read("tex.bmp"), expected);
  EXPECT_EQ(run.ExitCode, 0);
}

TEST_F(ExternalPalette, MissingPaletteFileSkipsTheConversionAndTouchesNoTarget) {
  for (const bool targetExists : {false, true}) {
    if (targetExists) Dir.Write("tex.bmp", Text("keep"));
    const RunResult run = Convert(NamedPaletteImage("wood"));
    EXPECT_EQ(run.Output, Banner() + Lines({"Can't find file pal\\wood.pal !"}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(Dir.Exists("tex.bmp"), targetExists);
    if (targetExists) {
      EXPECT_EQ(Dir.Read("tex.bmp"), Text("keep"));
    }
  }
}

TEST_F(ExternalPalette, CandidatesAreCutToSixteenCharacters) {
  // Sixteen characters without NUL: the first candidate is the bare name.
  const MatImage sixteen = NamedPaletteImage("abcdefghijklmnop");
  const Bytes triplets = WritePalette("abcdefghijklmnop", 4);
  RunResult run = Convert(sixteen);
  EXPECT_EQ(run.Output,
            ConvertedOutput("abcdefghijklmnop", matgen::ExpectedBmp(sixteen, triplets).size()));

  // Nine characters, only in pal: "pal\ninechars.pal" is cut and not found.
  Dir.MakeDirectory("pal");
  WritePalette("pal/ninechars.pal", 4);
  run = Convert(NamedPaletteImage("ninechars"));
  EXPECT_EQ(run.Output, Banner() + Lines({"Can't find file pal\\ninechars.pa !"}));

  // Eight characters still fit in pal.
  WritePalette("pal/eightchr.pal", 4);
  run = Convert(NamedPaletteImage("eightchr"));
  EXPECT_EQ(run.Output.find("Writing PAL: pal\\eightchr.pal...\r\n"), Banner().size());
}

TEST_F(ExternalPalette, NamesMatchWhateverTheirCaseButTheExactSpellingWins) {
  const MatImage image = NamedPaletteImage("wood");
  Dir.MakeDirectory("Pal");
  if (Target().CaseSensitiveNames) Dir.MakeDirectory("PAL");  // a second spelling, empty
  const Bytes upper = WritePalette("Pal/WOOD.PAL", 8, 3);
  RunResult run = Convert(image);
  EXPECT_EQ(run.Output, ConvertedOutput("pal\\wood.pal", matgen::ExpectedBmp(image, upper).size()));
  EXPECT_EQ(Dir.Read("tex.bmp"), matgen::ExpectedBmp(image, upper));

  const Bytes mixed = WritePalette("Wood.pal", 8, 4);
  run = Convert(image);
  EXPECT_EQ(run.Output, ConvertedOutput("wood.pal", matgen::ExpectedBmp(image, mixed).size()));
  EXPECT_EQ(Dir.Read("tex.bmp"), matgen::ExpectedBmp(image, mixed));

  // An exact spelling wins wherever it is found, where file names tell
  // letter cases apart; where they do not, Wood.pal is the name asked for.
  Dir.MakeDirectory("pal");
  const Bytes exactInPal = WritePalette("pal/wood.pal", 8, 6);
  run = Convert(image);
  const bool inPal = Target().CaseSensitiveNames;
  const Bytes& chosen = inPal ? exactInPal : mixed;
  EXPECT_EQ(run.Output, ConvertedOutput(inPal ? "pal\\wood.pal" : "wood.pal",
                                        matgen::ExpectedBmp(image, chosen).size()));
  EXPECT_EQ(Dir.Read("tex.bmp"), matgen::ExpectedBmp(image, chosen));

  const Bytes exact = WritePalette("wood.pal", 8, 5);
  Convert(image);
  EXPECT_EQ(Dir.Read("tex.bmp"), matgen::ExpectedBmp(image, exact));
}

TEST_F(ExternalPalette, ANameWithASeparatorIsNeverLookedUp) {
  Dir.MakeDirectory("pal/sub");
  WritePalette("pal/sub/x.pal", 4);
  WritePalette("outside.pal", 4);
  const std::vector<std::string> names{"sub/x", "../outside", (Dir.Path() / "outside").string(),
                                       "sub\\x"};
  for (const std::string& name : names) {
    const RunResult run = Convert(NamedPaletteImage(name));
    const std::string first = (name + ".pal").substr(0, 16);
    EXPECT_EQ(run.Output,
              Banner() + Lines({"Can't find file " + ("pal\\" + first).substr(0, 16) + " !"}))
        << name;
    EXPECT_FALSE(Dir.Exists("tex.bmp"));
  }
}

TEST_F(ExternalPalette, NameChunkWithoutNulOrWithANegativeLength) {
  const Bytes pixels = Chunk("PXLS", {1, 2});
  const Bytes info = Chunk("INFO", LittleEndian32(2) + LittleEndian32(1));
  const Bytes wood = WritePalette("wood.pal", 2, 6);
  RunResult run = Convert(NamedPaletteImage("x"));  // makes tex.mat; replaced below
  Dir.Write("tex.mat", Form("BITM", info + Form("PAL ", Chunk("NAME", Text("wood"))) + pixels));
  run = RunProgram(Dir.Path(), {"tex.mat", "tex.bmp"});
  EXPECT_EQ(run.Output, ConvertedOutput("wood.pal", 54 + 8 + 2));

  // A negative length reads nothing: the candidate is ".pal".
  WritePalette(".pal", 2);
  Dir.Write("tex.mat",
            Form("BITM",
                 info + pixels + Form("PAL ", ChunkWithLength("NAME", 0xFFFFFFFEu, Text("wood")))));
  run = RunProgram(Dir.Path(), {"tex.mat", "tex.bmp"});
  EXPECT_EQ(run.Output, ConvertedOutput(".pal", 54 + 8 + 2));
}

TEST_F(ExternalPalette, ThePaletteFileIsOnlyReadAndNeverOverwritten) {
  const MatImage image = NamedPaletteImage("wood");
  const Bytes triplets = WritePalette("wood.pal", 4);
  const Bytes paletteFile = Dir.Read("wood.pal");
  ASSERT_EQ(::chmod((Dir / "wood.pal").c_str(), 0444), 0);
  RunResult run = Convert(image);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Dir.Read("tex.bmp"), matgen::ExpectedBmp(image, triplets));

  ASSERT_EQ(::chmod((Dir / "wood.pal").c_str(), 0644), 0);
  run = RunProgram(Dir.Path(), {"tex.mat", "./wood.pal"});
  EXPECT_EQ(run.Output,
            Banner() + Lines({"Target file ./wood.pal is the palette file, not overwritten!"}));
  EXPECT_EQ(Dir.Read("wood.pal"), paletteFile);
}

TEST_F(ExternalPalette, APaletteFileWithoutCmapConvertsNothing) {
  Dir.Write("wood.pal", Form("PAL ", Chunk("DATA", Bytes(6, 1))));
  Dir.Write("tex.bmp", Text("keep"));
  const RunResult run = Convert(NamedPaletteImage("wood"));
  EXPECT_EQ(run.Output, Banner() + Lines({"No CMAP entry in palette file wood.pal !"}));
  EXPECT_EQ(Dir.Read("tex.bmp"), Text("keep"));
}

TEST_F(ExternalPalette, APaletteCutShortEndsTheRunWithTheEntriesBeforeIt) {
  Dir.Write("wood.pal", Form("PAL ", ChunkWithLength("CMAP", 9, Bytes{1, 2, 3, 4, 5, 6, 7})));
  const RunResult run = Convert(NamedPaletteImage("wood"));
  EXPECT_EQ(run.Output, Banner() + Lines({"Writing PAL: wood.pal..."}) +
                            Report("EInOutError", "Read beyond end of file."));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(Dir.Read("tex.bmp"), Bytes(54, 0) + Bytes({3, 2, 1, 0, 6, 5, 4, 0}));
}

// One batch whose palette names are spelled in other cases than the files:
// every lookup after the first is answered from what the run already knows
// of the directories, and must give what a fresh look at them gives, also
// for a file the batch itself has just written.
TEST_F(ExternalPalette, LookupsThroughoutABatchFindWhatAFreshLookFinds) {
  if (!Target().CaseSensitiveNames) GTEST_SKIP() << "names match whatever their case anyway";
  Dir.MakeDirectory("PAL");
  Dir.MakeDirectory("pal");
  const Bytes upperHere = WritePalette("WOOD.pal", 4, 1);
  const Bytes folderInOtherCase = WritePalette("PAL/Moss.pal", 5, 2);
  WritePalette("STONE.pal", 6, 3);
  const Bytes exactInPal = WritePalette("pal/stone.pal", 7, 4);
  const Bytes firstInByteOrder = WritePalette("ROCK.pal", 8, 5);
  WritePalette("Rock.pal", 9, 6);
  WritePalette("rOCK.pal", 10, 7);
  const struct {
    const char* Source;
    const char* PaletteName;
    std::vector<std::string> Lines;
    Bytes Palette;
  } cases[] = {
      {"1wood.mat", "wood", {"Writing PAL: wood.pal..."}, upperHere},
      {"2moss.mat", "moss", {"Writing PAL: pal\\moss.pal..."}, folderInOtherCase},
      {"3stone.mat", "stone", {"Writing PAL: pal\\stone.pal..."}, exactInPal},
      {"4rock.mat", "rock", {"Writing PAL: rock.pal..."}, firstInByteOrder},
      {"abcdefghijkl.mat", "", {"Writing PAL: internal pal..."}, {}},
      // Its first candidate, cut to 16 characters, is the target just written.
      {"zz.mat", "ABCDEFGHIJKL.BMP", {"No CMAP entry in palette file ABCDEFGHIJKL.BMP !"}, {}},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    const MatImage image = NamedPaletteImage(c.PaletteName);  // "": the palette inside
    Dir.Write(c.Source, matgen::MakeMat(image));
    const std::string source = c.Source;
    const std::string target = source.substr(0, source.size() - 4) + ".bmp";
    if (!expected.empty()) expected.push_back("");
    expected.push_back(source + " -> " + target);
    expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
    if (c.Lines.size() == 1 && c.Lines[0].starts_with("Writing")) {
      const Bytes bmp = matgen::ExpectedBmp(image, c.Palette.empty() ? image.Palette : c.Palette);
      const std::vector<std::string> progress = ProgressLines("", bmp.size());
      expected.insert(expected.end(), progress.begin() + 1, progress.end());
    }
  }
  expected.insert(expected.end(), {"", "5 files converted."});
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  EXPECT_EQ(run.Output, Banner() + Lines(expected));
  EXPECT_EQ(Dir.Read("1wood.bmp"), matgen::ExpectedBmp(NamedPaletteImage("wood"), upperHere));
  EXPECT_EQ(Dir.Read("4rock.bmp"),
            matgen::ExpectedBmp(NamedPaletteImage("rock"), firstInByteOrder));
  EXPECT_FALSE(Dir.Exists("zz.bmp"));
}

// Where names can lead to devices or other drives, a palette name that does
// is never looked up; elsewhere it is a file name like any other.
TEST_F(ExternalPalette, DeviceAndDriveNamesAreLookedUpOnlyWhereTheyAreFileNames) {
  for (const std::string name : {"CON", "aux.x", "COM1", "lpt9", "nul", "C:x"}) {
    const Bytes triplets = WritePalette(name + ".pal", 4);
    const MatImage image = NamedPaletteImage(name);
    const RunResult run = Convert(image);
    if (Target().DeviceNames) {
      EXPECT_EQ(run.Output, Banner() + Lines({"Can't find file pal\\" + name + ".pal !"})) << name;
      EXPECT_FALSE(Dir.Exists("tex.bmp")) << name;
    } else {
      EXPECT_EQ(run.Output,
                ConvertedOutput(name + ".pal", matgen::ExpectedBmp(image, triplets).size()))
          << name;
    }
    EXPECT_EQ(run.ExitCode, 0);
    std::filesystem::remove(Dir / "tex.bmp");
  }
}

// A palette name holds 8-bit characters: on Windows those of the ANSI code
// page (here Latin-1's a with diaeresis, 0xE4), found however the file
// system spells the file, and shown as the MAT file holds them.
TEST_F(ExternalPalette, ANameOfEightBitCharactersIsFoundAndShownAsItStands) {
  const std::string name = "h\xE4user";
  const Bytes triplets = WritePalette(name + ".pal", 4);
  WritePalette("h\xC3\xA4user.pal", 4);  // the same name in UTF-8, as Windows names it here
  const MatImage image = NamedPaletteImage(name);
  const RunResult run = Convert(image);
  EXPECT_EQ(run.Output,
            ConvertedOutput(name + ".pal", matgen::ExpectedBmp(image, triplets).size()));
  EXPECT_EQ(Dir.Read("tex.bmp"), matgen::ExpectedBmp(image, triplets));
}

}  // namespace
}  // namespace testing_support

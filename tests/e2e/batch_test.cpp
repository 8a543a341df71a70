// The batch mode: one pattern, every matching file converted.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/program_runner.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace testing_support::iff_fixtures;

// Builds small image files in a temporary directory, runs the program on them with a name pattern
// and compares its output, its exit code and the files it leaves. Expected output is put together
// in steps: Block gives the lines of one converted file, Join sets empty lines between blocks and
// adds the count, and Lines turns the result into text behind Banner. Where an error ends the run,
// Report takes the place of the count. The input files must be on disk before RunProgram is
// called, and Target() picks the expectation or skips the test where platforms differ.
MatImage Image(std::uint32_t width, std::uint32_t height, const std::string& paletteName = "") {
  return matgen::SampleImage(width, height, 16, paletteName);
}

// The lines of one converted file's block.
std::vector<std::string> Block(const std::string& arrow, std::size_t size,
                               const std::string& palette = "internal pal...") {
  // The arrow line comes before the progress lines. A file that fails has no full set of progress
  // lines, so tests write its block by hand.
  std::vector<std::string> lines{arrow};
  const std::vector<std::string> progress = ProgressLines(palette, size);
  lines.insert(lines.end(), progress.begin(), progress.end());
  return lines;
}

// An empty line stands between blocks and once more before the closing line, but not before the
// first block: blocks A and B give A, "", B, "", closing. An empty list would still give an empty
// line and the closing, so the case without files does not use this function.
std::vector<std::string> Join(std::vector<std::vector<std::string>> blocks,
                              const std::string& closing) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) lines.push_back("");
    lines.insert(lines.end(), blocks[i].begin(), blocks[i].end());
  }
  lines.push_back("");
  lines.push_back(closing);
  return lines;
}

// The size of a converted Image(4, 2): 54 header bytes, 16 palette entries of 4 bytes and 8 pixels
// of one byte, 126 in all. Other dimensions or palettes need their own size.
const std::size_t SmallBmp = 54 + 16 * 4 + 4 * 2;

// GoogleTest constructs the fixture anew for each test, so a test starts with its own Dir and must
// write all the files it needs.
class Batch : public ::testing::Test {
 protected:
  TempDir Dir;
};

// The directory folder.mat fits "*.mat" by name but does not count as a file. Finding nothing
// prints neither arrow nor count and still exits with 0.
TEST_F(Batch, NoMatchOrOnlyDirectoriesIsNoFilesFound) {
  Dir.MakeDirectory("folder.mat");
  for (const char* pattern : {"*.mat", "*.xyz", "missing.mat", "nodir/*.mat"}) {
    const RunResult run = RunProgram(Dir.Path(), {pattern});
    EXPECT_EQ(run.Output, Banner() + Lines({"No files found!"})) << pattern;
    EXPECT_EQ(run.ExitCode, 0);
  }
}

TEST_F(Batch, BlocksAreSeparatedByAnEmptyLineAndFailuresAreNotCounted) {
  Dir.Write("a.mat", matgen::MakeMat(Image(4, 2)));
  // This source is opened and rejected, so its arrow line appears although no target results. The
  // count is therefore 1 of 2, and the exit code stays 0.
  Dir.Write("b.mat", Text("just text"));
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  EXPECT_EQ(run.Output,
            Banner() + Lines(Join({Block("a.mat -> a.bmp", SmallBmp),
                                   {"b.mat -> b.bmp", "not a MAT file or wrong type of MAT"}},
                                  "1 files converted.")));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(Dir.Exists("a.bmp"));
  EXPECT_FALSE(Dir.Exists("b.bmp"));
}

TEST_F(Batch, AnErrorEndsTheRunWithoutTheCount) {
  // The length is odd, and rounding 0x7FFFFFFF up to an even number passes the largest signed
  // 32-bit value.
  Dir.Write("a.mat", matgen::Form("BITM", matgen::ChunkWithLength("INFO", 0x7FFFFFFF, {})));
  // A valid file that sorts after the failing one: the missing b.bmp shows that the run stopped
  // instead of going on to the next file.
  Dir.Write("b.mat", matgen::MakeMat(Image(4, 2)));
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  EXPECT_EQ(run.Output,
            Banner() + Lines({"a.mat -> a.bmp"}) + Report("EIntOverflow", "Integer overflow."));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(Dir.Exists("b.bmp"));
}

// The cut is made by length, not at a dot: "readme" loses "adme" and becomes re.bmp, while "abc",
// shorter than four characters, leaves nothing in front of ".bmp".
TEST_F(Batch, TargetNamesReplaceTheLastFourCharacters) {
  const Bytes mat = matgen::MakeMat(Image(4, 2));
  for (const char* name : {"a.mat", "readme", "abc", ".hidden.mat"}) Dir.Write(name, mat);
  const RunResult run = RunProgram(Dir.Path(), {"*"});
  EXPECT_EQ(run.Output, Banner() + Lines(Join({Block(".hidden.mat -> .hidden.bmp", SmallBmp),
                                               Block("a.mat -> a.bmp", SmallBmp),
                                               Block("abc -> .bmp", SmallBmp),
                                               Block("readme -> re.bmp", SmallBmp)},
                                              "4 files converted.")));
  // The four sources hold the same bytes, so one expected BMP serves for all targets.
  for (const char* target : {".hidden.bmp", "a.bmp", ".bmp", "re.bmp"}) {
    EXPECT_EQ(Dir.Read(target), matgen::ExpectedBmp(Image(4, 2), matgen::SamplePalette(16)))
        << target;
  }
}

TEST_F(Batch, MatchingIgnoresCaseAndTheOrderIsByName) {
  const Bytes mat = matgen::MakeMat(Image(4, 2));
  // The order expected is by character value, capitals first: 'F', 'W', 'w'. These names tell it
  // from an order that ignores case, which would put wall.mat before WALL2.MAT because '.' is
  // lower than '2'.
  for (const char* name : {"wall.mat", "WALL2.MAT", "Floor.Mat", "note.txt"}) Dir.Write(name, mat);
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  EXPECT_EQ(run.Output, Banner() + Lines(Join({Block("Floor.Mat -> Floor.bmp", SmallBmp),
                                               Block("WALL2.MAT -> WALL2.bmp", SmallBmp),
                                               Block("wall.mat -> wall.bmp", SmallBmp)},
                                              "3 files converted.")));
}

TEST_F(Batch, APatternWithADirectoryOpensTheFilesWhereTheyWereFound) {
  Dir.MakeDirectory("textures");
  Dir.Write("textures/brick.mat", matgen::MakeMat(Image(4, 2)));
  // A decoy that is no MAT file. If the directory were dropped when the source is opened, this one
  // would be read and the conversion would fail.
  Dir.Write("brick.mat", Text("another file of the same name"));
  const RunResult run = RunProgram(Dir.Path(), {"textures/*.mat"});
  // The arrow line keeps the directory of the source but not for the target, which is written to
  // the working directory.
  EXPECT_EQ(run.Output, Banner() + Lines(Join({Block("textures/brick.mat -> brick.bmp", SmallBmp)},
                                              "1 files converted.")));
  EXPECT_TRUE(Dir.Exists("brick.bmp"));
  EXPECT_FALSE(Dir.Exists("textures/brick.bmp"));
}

TEST_F(Batch, ASingleNameWithoutWildcardsConvertsThatFile) {
  Dir.Write("one.mat", matgen::MakeMat(Image(4, 2)));
  Dir.Write("two.mat", matgen::MakeMat(Image(4, 2)));
  // One argument is enough for batch mode, even without wildcards: the arrow line and the count
  // are printed as for a pattern.
  const RunResult run = RunProgram(Dir.Path(), {"one.mat"});
  EXPECT_EQ(run.Output,
            Banner() + Lines(Join({Block("one.mat -> one.bmp", SmallBmp)}, "1 files converted.")));
  EXPECT_FALSE(Dir.Exists("two.bmp"));
}

TEST_F(Batch, AMixedFolderGivesTheRightFilesAndCount) {
  const MatImage internal = Image(8, 8);
  const MatImage external = Image(6, 2, "stone");
  const MatImage missing = Image(2, 2, "nowhere");
  Dir.Write("a_internal.mat", matgen::MakeMat(internal));
  Dir.Write("b_external.mat", matgen::MakeMat(external));
  Dir.Write("c_missing.mat", matgen::MakeMat(missing));
  // The target name worked out for this file is its own name. It is rejected as a source before
  // anything is written, which the last check of the test confirms byte by byte.
  Dir.Write("d_picture.bmp", Text("BM") + Bytes(60, 0));
  Dir.Write("e_notes.txt", Text("These are notes on the textures.\n"));
  // Neither directory gets a block in the output, although the pattern is meant to take in
  // everything with a dot.
  Dir.MakeDirectory("f_folder");
  Dir.MakeDirectory("pal");
  // The palette file has 200 entries, more than the 16 of the image, so the BMP holds 800 palette
  // bytes instead of 64. That is why sizes here come from the expected BMPs.
  const Bytes stone = matgen::SamplePalette(200);
  Dir.Write("pal/stone.pal", matgen::MakePaletteFile(stone));

  const RunResult run = RunProgram(Dir.Path(), {"*.*"});
  const Bytes internalBmp = matgen::ExpectedBmp(internal, internal.Palette);
  const Bytes externalBmp = matgen::ExpectedBmp(external, stone);
  EXPECT_EQ(
      run.Output,
      Banner() +
          Lines(Join(
              {Block("a_internal.mat -> a_internal.bmp", internalBmp.size()),
               Block("b_external.mat -> b_external.bmp", externalBmp.size(), "pal\\stone.pal..."),
               {"c_missing.mat -> c_missing.bmp", "Can't find file pal\\nowhere.pal !"},
               {"d_picture.bmp -> d_picture.bmp", "not a MAT file or wrong type of MAT"},
               {"e_notes.txt -> e_notes.bmp", "not a MAT file or wrong type of MAT"}},
              "2 files converted.")));
  EXPECT_EQ(Dir.Read("a_internal.bmp"), internalBmp);
  EXPECT_EQ(Dir.Read("b_external.bmp"), externalBmp);
  EXPECT_FALSE(Dir.Exists("c_missing.bmp"));
  EXPECT_FALSE(Dir.Exists("e_notes.bmp"));
  EXPECT_EQ(Dir.Read("d_picture.bmp"), Text("BM") + Bytes(60, 0));
}

// '*' and '?' are legal in file names on POSIX systems: such a file that the
// search finds converts like any other.
TEST_F(Batch, NamesHoldingWildcardCharactersConvertLikeAnyOther) {
  if (Target().Windows) GTEST_SKIP() << "no file name holds '*' or '?' on Windows";
  const Bytes mat = matgen::MakeMat(Image(4, 2));
  for (const char* name : {"a.mat", "b?.mat", "c*.mat"}) Dir.Write(name, mat);
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  EXPECT_EQ(run.Output, Banner() + Lines(Join({Block("a.mat -> a.bmp", SmallBmp),
                                               Block("b?.mat -> b?.bmp", SmallBmp),
                                               Block("c*.mat -> c*.bmp", SmallBmp)},
                                              "3 files converted.")));
  // All three sources are the same bytes, so equal targets show that each found name was opened
  // and written literally.
  EXPECT_EQ(Dir.Read("b?.bmp"), Dir.Read("a.bmp"));
  EXPECT_EQ(Dir.Read("c*.bmp"), Dir.Read("a.bmp"));
}

// A name without wildcards converts that file alone, also where another
// file has the same name in another case.
TEST_F(Batch, ANameWithoutWildcardsIsThatFileAloneWhateverElseMatchesItsCase) {
  if (!Target().CaseSensitiveNames) GTEST_SKIP() << "names that differ only in case are one";
  const Bytes mat = matgen::MakeMat(Image(4, 2));
  Dir.Write("one.mat", mat);
  Dir.Write("ONE.MAT", mat);
  const RunResult run = RunProgram(Dir.Path(), {"one.mat"});
  EXPECT_EQ(run.Output,
            Banner() + Lines(Join({Block("one.mat -> one.bmp", SmallBmp)}, "1 files converted.")));
  // ONE.bmp is the name that converting ONE.MAT would have given.
  EXPECT_FALSE(Dir.Exists("ONE.bmp"));
}

// Only files on disk are read: where AUX.MAT names a device, the batch ends
// on it with "File access denied" instead of waiting for the device for ever.
TEST_F(Batch, AFileNameThatNamesADeviceIsNeverRead) {
  const Bytes mat = matgen::MakeMat(Image(4, 2));
  for (const char* name : {"a.mat", "aux.mat", "com1.mat"}) Dir.Write(name, mat);
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  if (Target().DeviceNames) {
    // Join is not used because it would add a count. The empty line and the arrow of aux.mat are
    // already printed when opening it fails, and com1.mat, later in name order, is not reached.
    EXPECT_EQ(run.Output, Banner() + Lines(Block("a.mat -> a.bmp", SmallBmp)) +
                              Lines({"", "aux.mat -> aux.bmp"}) +
                              Report("EInOutError", "File access denied."));
    EXPECT_EQ(run.ExitCode, 1);
  } else {
    EXPECT_EQ(run.Output, Banner() + Lines(Join({Block("a.mat -> a.bmp", SmallBmp),
                                                 Block("aux.mat -> aux.bmp", SmallBmp),
                                                 Block("com1.mat -> com1.bmp", SmallBmp)},
                                                "3 files converted.")));
    EXPECT_EQ(run.ExitCode, 0);
  }
}

// A name with characters that the ANSI code page of Windows cannot show
// converts like any other; the lines show it as that code page shows it.
// The batch picks its targets' names from the files it finds: a link that
// an archive planted beside a texture is never written through, whether it
// leads to a file or nowhere yet, and ends the run as any target that
// cannot be opened does. A target the user names is a link followed.
TEST_F(Batch, ATargetThatIsALinkIsNeverWrittenThrough) {
  if (Target().Windows) GTEST_SKIP() << "links need rights Windows users rarely have";
  Dir.MakeDirectory("pack");
  Dir.Write("pack/wall.mat", matgen::MakeMat(Image(4, 2)));
  Dir.Write("victim", Text("keep"));
  // Both paths are relative to the link's own directory, pack. The first leads to a file that
  // exists, the second to one that a write through the link would create.
  for (const char* leadsTo : {"../victim", "../made.bmp"}) {
    // This removes the link, not what it leads to. On the first pass there is nothing to remove,
    // which is no error; on the second, create_symlink would throw if the name were still taken.
    std::filesystem::remove(Dir.Path() / "pack/wall.bmp");
    std::filesystem::create_symlink(leadsTo, Dir.Path() / "pack/wall.bmp");
    const RunResult run = RunProgram(Dir / "pack", {"*.mat"});
    EXPECT_EQ(run.Output, Banner() + Lines({"wall.mat -> wall.bmp"}) +
                              Report("EInOutError", "File access denied."))
        << leadsTo;
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Dir.Read("victim"), Text("keep"));
    EXPECT_FALSE(Dir.Exists("made.bmp"));
    // The link itself must survive too, neither deleted nor replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.Path() / "pack/wall.bmp"));
  }
  // The loop leaves wall.bmp leading to ../made.bmp. With the target given by name the link is
  // followed, so the result appears as made.bmp.
  const RunResult named = RunProgram(Dir / "pack", {"wall.mat", "wall.bmp"});
  EXPECT_EQ(named.ExitCode, 0);
  EXPECT_EQ(Dir.Read("made.bmp"), matgen::ExpectedBmp(Image(4, 2), Image(4, 2).Palette));
}

TEST_F(Batch, NamesOutsideTheCodePageConvertLikeAnyOther) {
  const std::string umbrellaSnowman = "\xE2\x98\x82\xE2\x98\x83";  // U+2602 U+2603
  // Two characters become two question marks, although they take six bytes in UTF-8.
  const std::string shown = Target().NamesShownInAnsiCodePage ? "??" : umbrellaSnowman;
  const Bytes mat = matgen::MakeMat(Image(4, 2));
  for (const std::string& name : {std::string("a"), umbrellaSnowman}) Dir.Write(name + ".mat", mat);
  // In name order as the lines show the names.
  std::vector<std::vector<std::string>> blocks{
      Block("a.mat -> a.bmp", SmallBmp), Block(shown + ".mat -> " + shown + ".bmp", SmallBmp)};
  if (shown < "a") std::swap(blocks[0], blocks[1]);
  const RunResult run = RunProgram(Dir.Path(), {"*.mat"});
  EXPECT_EQ(run.Output, Banner() + Lines(Join(blocks, "2 files converted.")));
  // The target on disk has the real name even where the output shows question marks.
  EXPECT_EQ(Dir.Read(umbrellaSnowman + ".bmp"), Dir.Read("a.bmp"));
}

}  // namespace
}  // namespace testing_support

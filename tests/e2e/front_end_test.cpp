// The program's front end as a user meets it: banner, modes, usage, the
// existence test and the report that ends a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;

// Compared as part of the whole output, so the leading spaces of the second line count, and the
// doubled backslash stands for a single one.
const std::string Usage =
    Lines({"Usage: Corvane <.mat file> <.bmp file>",
           "    or Corvane <.mat file> filename can contain wildcard characters",
           "PAL files must be located in the same directory or a sub-directory Pal\\"});

// No palette name is passed, which is why the runs that convert it are expected to report
// "internal pal...".
matgen::MatImage SmallImage() { return matgen::SampleImage(4, 2, 4); }

// Fits only a source that carries its own palette; bmpSize is the size of the complete expected
// BMP file, not of its pixels.
std::string ConversionLines(std::size_t bmpSize) {
  return Lines(ProgressLines("internal pal...", bmpSize));
}

TEST(FrontEnd, WrongNumberOfArgumentsPrintsTheUsage) {
  TempDir dir;
  // Counts of 0, 3 and 4 fall outside the two valid modes. The pair of empty strings counts as 0,
  // because empty arguments are skipped; on a failure it shows up as size 2.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"a", "b", "c"}, {"a", "b", "c", "d"}, {"", ""}}) {
    const RunResult run = RunProgram(dir.Path(), arguments);
    EXPECT_EQ(run.Output, Banner() + Usage) << arguments.size();
    EXPECT_EQ(run.ExitCode, 0);
  }
}

TEST(FrontEnd, MissingSourceOrDirectoryIsFileNotFound) {
  TempDir dir;
  // The name fits a source, but it is a directory, so a test for mere existence would wrongly
  // accept it.
  dir.MakeDirectory("folder.mat");
  const std::string longName(1000, 'x');  // longer than any file name may be
  for (const std::string& source : std::vector<std::string>{
           "absent.mat", "folder.mat", "nodir/x.mat", "absent*.mat", longName}) {
    const RunResult run = RunProgram(dir.Path(), {source, "out.bmp"});
    EXPECT_EQ(run.Output, Banner() + Lines({"File not found!"})) << source;
    // A missing source ends with 0, unlike a source that is found but cannot be opened, which ends
    // with 1.
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_FALSE(dir.Exists("out.bmp"));
  }
}

TEST(FrontEnd, TwoArgumentsConvertTheSourceIntoTheTargetNameAsGiven) {
  TempDir dir;
  const matgen::MatImage image = SmallImage();
  dir.Write("tex.mat", matgen::MakeMat(image));
  // Empty arguments are not counted.
  const RunResult run = RunProgram(dir.Path(), {"", "tex.mat", "", "out"});
  const Bytes expected = matgen::ExpectedBmp(image, image.Palette);
  EXPECT_EQ(run.Output, Banner() + ConversionLines(expected.size()));
  EXPECT_EQ(run.ExitCode, 0);
  // The target stays "out": no .bmp extension is added to it.
  EXPECT_EQ(dir.Read("out"), expected);
}

TEST(FrontEnd, WildcardSourceThatMatchesPassesTheTestAndTheOpenRefusesIt) {
  TempDir dir;
  dir.Write("tex.mat", matgen::MakeMat(SmallImage()));
  // The pattern matches tex.mat, so "File not found!" is not printed; with a target given, the
  // pattern itself is then opened as a file name, and that fails.
  const RunResult run = RunProgram(dir.Path(), {"t?x.mat", "out.bmp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, Banner() + Report("EInOutError", "I/O error 123."));
  EXPECT_FALSE(dir.Exists("out.bmp"));
}

TEST(FrontEnd, ASourceOfAnyTimestampIsFound) {
  TempDir dir;
  const matgen::MatImage image = SmallImage();
  // The second value is beyond 4,294,967,295, the largest an unsigned 32-bit count of seconds can
  // hold.
  for (const time_t when : {time_t{0}, time_t{7'500'000'000}}) {  // 1970 and 2207
    // Written before the times are set, since writing afterwards would replace the modification
    // time with the current one.
    dir.Write("old.mat", matgen::MakeMat(image));
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "old.mat").c_str(), times, 0), 0);
    const RunResult run = RunProgram(dir.Path(), {"old.mat", "old.bmp"});
    EXPECT_EQ(run.Output,
              Banner() + ConversionLines(matgen::ExpectedBmp(image, image.Palette).size()));
  }
}

TEST(FrontEnd, AReadOnlySourceConverts) {
  TempDir dir;
  const matgen::MatImage image = SmallImage();
  dir.Write("ro.mat", matgen::MakeMat(image));
  ASSERT_EQ(::chmod((dir / "ro.mat").c_str(), 0444), 0);
  // Unprivileged: the system's administrator may write any file, and a
  // source opened for writing would go unnoticed.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  // The directory was opened to everyone because this run has to create ro.bmp in it.
  const RunResult run = RunProgram(dir.Path(), {"ro.mat", "ro.bmp"}, {.Unprivileged = true});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(dir.Read("ro.bmp"), matgen::ExpectedBmp(image, image.Palette));
}

// Started with standard output closed: a file the program opens must not
// take its place, or the program's lines would land in it.
TEST(FrontEnd, AClosedStandardOutputNeverReachesAFile) {
  TempDir dir;
  const matgen::MatImage image = SmallImage();
  const matgen::MatImage named = matgen::SampleImage(4, 2, 4, "wood");
  dir.Write("tex.mat", matgen::MakeMat(image));
  dir.Write("wood.mat", matgen::MakeMat(named));
  // wood.pal holds the colours of the unnamed image, so wood.bmp is checked below against
  // image.Palette, not named.Palette.
  const Bytes palette = matgen::MakePaletteFile(image.Palette);
  dir.Write("wood.pal", palette);
  // POSIX gives a newly opened file the lowest free descriptor, which here would be 1, standard
  // output's own number.
  RunResult run = RunProgram(dir.Path(), {"tex.mat", "one.bmp"}, {.StandardOutputClosed = true});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(dir.Read("one.bmp"), matgen::ExpectedBmp(image, image.Palette));
  // The wildcard run converts both sources and also needs wood.pal, so more files could take the
  // free descriptor than in the first run.
  run = RunProgram(dir.Path(), {"*.mat"}, {.StandardOutputClosed = true});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(dir.Read("tex.bmp"), matgen::ExpectedBmp(image, image.Palette));
  EXPECT_EQ(dir.Read("wood.bmp"), matgen::ExpectedBmp(named, image.Palette));
  // Catches progress lines that ended up in the palette file, which should only be read.
  EXPECT_EQ(dir.Read("wood.pal"), palette);
}

}  // namespace
}  // namespace testing_support

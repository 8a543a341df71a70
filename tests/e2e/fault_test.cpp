// Permission and disk faults, and two writers on one target: each ends in
// the error it must and leaves the files in the documented state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;
using matgen::operator+;

const std::string AccessDenied = Report("EInOutError", "File access denied.");

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);  // open to the unprivileged runs
    Image = matgen::SampleImage(4, 2, 4);
    Dir.Write("tex.mat", matgen::MakeMat(Image));
  }

  TempDir Dir;
  matgen::MatImage Image;
};

TEST_F(Faults, ASourceThatCannotBeReadIsAccessDenied) {
  ASSERT_EQ(::chmod((Dir / "tex.mat").c_str(), 0), 0);
  const RunResult run = RunProgram(Dir.Path(), {"tex.mat", "out.bmp"}, {.Unprivileged = true});
  EXPECT_EQ(run.Output, Banner() + AccessDenied);
  EXPECT_EQ(run.ExitCode, 1);
}

TEST_F(Faults, ATargetThatCannotBeWrittenIsAccessDenied) {
  Dir.MakeDirectory("readonly");
  Dir.Write("readonly/old.bmp", matgen::Text("old"));
  ASSERT_EQ(::chmod((Dir / "readonly/old.bmp").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((Dir / "readonly").c_str(), 0555), 0);
  Dir.MakeDirectory("folder.bmp");
  ASSERT_EQ(::mkfifo((Dir / "fifo.bmp").c_str(), 0644), 0);
  // Only files on disk are targets: not a folder, a FIFO or a device.
  const struct {
    const char* Target;
    bool Unprivileged;
  } cases[] = {{"readonly/new.bmp", true},
               {"readonly/old.bmp", true},
               {"folder.bmp", false},
               {"fifo.bmp", false},
               {"/dev/null", false}};
  for (const auto& c : cases) {
    const RunResult run =
        RunProgram(Dir.Path(), {"tex.mat", c.Target}, {.Unprivileged = c.Unprivileged});
    EXPECT_EQ(run.Output, Banner() + AccessDenied) << c.Target;
    EXPECT_EQ(run.ExitCode, 1);
  }
  EXPECT_FALSE(Dir.Exists("readonly/new.bmp"));
  EXPECT_EQ(Dir.Read("readonly/old.bmp"), matgen::Text("old"));
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "folder.bmp"));
}

// The disk filling up: the file-size limit stops the target part way.
TEST_F(Faults, RunningOutOfSpaceKeepsWhatWasWritten) {
  const Bytes bmp = matgen::ExpectedBmp(Image, Image.Palette);
  const Bytes reserved(54, 0);
  const std::string TooLarge =
      Report("EInOutError", "I/O error " + std::to_string(Target().FileTooLargeError) + ".");
  const struct {
    long Limit;
    std::vector<std::string> Lines;
    std::string Report;
    Bytes Target;
  } cases[] = {
      // A palette entry written in part: the system took only some bytes.
      {56,
       {"Writing PAL: internal pal..."},
       Report("EInOutError", "Disk full."),
       reserved + Bytes(bmp.begin() + 54, bmp.begin() + 56)},
      // The second entry refused outright: the system's own error number.
      {58,
       {"Writing PAL: internal pal..."},
       TooLarge,
       reserved + Bytes(bmp.begin() + 54, bmp.begin() + 58)},
      // The pixels refused outright, and taken in part.
      {70,
       {"Writing PAL: internal pal...", "Writing Pixels..."},
       TooLarge,
       reserved + Bytes(bmp.begin() + 54, bmp.begin() + 70)},
      {72,
       {"Writing PAL: internal pal...", "Writing Pixels..."},
       Report("EInOutError", "Disk full."),
       reserved + Bytes(bmp.begin() + 54, bmp.begin() + 72)},
  };
  for (const auto& c : cases) {
    const RunResult run =
        RunProgram(Dir.Path(), {"tex.mat", "out.bmp"}, {.FileSizeLimit = c.Limit});
    EXPECT_EQ(run.Output, Banner() + Lines(c.Lines) + c.Report) << c.Limit;
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Dir.Read("out.bmp"), c.Target) << c.Limit;
  }
}

// Large pixel data is copied in one go, and still ends as the 64 KiB pieces
// of a copy loop would: stopped inside a piece it is "Disk full", stopped
// between two pieces it is the system's error, cut short it is a read past
// the end, and the target holds every byte that arrived.
TEST_F(Faults, ALargeCopyStopsAsItsPiecesWould) {
  const matgen::MatImage image = matgen::SampleImage(1100, 1000, 256);
  const Bytes bmp = matgen::ExpectedBmp(image, image.Palette);
  const long pixelStart = 54 + 1024;
  Bytes source = matgen::MakeMat(image);
  Dir.Write("big.mat", source);
  Dir.Write("cut.mat", Bytes(source.begin(), source.end() - 50'000));
  const std::string pieces = "Writing PAL: internal pal...\r\nWriting Pixels...\r\n";
  const struct {
    const char* Source;
    long Limit;
    std::string Report;
    long Kept;  // bytes of the expected BMP the target holds after its headers
  } cases[] = {
      {"big.mat", pixelStart + 3 * 65'536 + 100, Report("EInOutError", "Disk full."),
       3 * 65'536 + 100 + 1024},
      {"big.mat", pixelStart + 5 * 65'536,
       Report("EInOutError", "I/O error " + std::to_string(Target().FileTooLargeError) + "."),
       5 * 65'536 + 1024},
      {"cut.mat", -1, Report("EInOutError", "Read beyond end of file."), 1024 + 1'100'000 - 50'000},
  };
  for (const auto& c : cases) {
    const RunResult run = RunProgram(Dir.Path(), {c.Source, "out.bmp"}, {.FileSizeLimit = c.Limit});
    EXPECT_EQ(run.Output, Banner() + pieces + c.Report) << c.Limit;
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Dir.Read("out.bmp"),
              Bytes(54, 0) + Bytes(bmp.begin() + 54, bmp.begin() + 54 + c.Kept))
        << c.Limit;
  }
}

// A source on another file system, where the system may not copy between
// the files itself and the program moves the bytes: the same file, and the
// same faults.
TEST_F(Faults, ASourceOnAnotherFileSystemConvertsTheSame) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  const TempDir elsewhere("/dev/shm");
  const matgen::MatImage image = matgen::SampleImage(300, 300, 256);  // more than one copy piece
  elsewhere.Write("big.mat", matgen::MakeMat(image));
  const Bytes bmp = matgen::ExpectedBmp(image, image.Palette);
  RunResult run = RunProgram(Dir.Path(), {elsewhere / "big.mat", "out.bmp"});
  EXPECT_EQ(run.Output, Banner() + Lines(ProgressLines("internal pal...", bmp.size())));
  EXPECT_EQ(Dir.Read("out.bmp"), bmp);

  const long limit = 54 + 1024 + 70'000;  // inside the second piece of pixels
  run = RunProgram(Dir.Path(), {elsewhere / "big.mat", "out.bmp"}, {.FileSizeLimit = limit});
  EXPECT_EQ(run.Output, Banner() + Lines({"Writing PAL: internal pal...", "Writing Pixels..."}) +
                            Report("EInOutError", "Disk full."));
  EXPECT_EQ(Dir.Read("out.bmp"), Bytes(54, 0) + Bytes(bmp.begin() + 54, bmp.begin() + limit));
}

// Two programs converting into one target at once: one of them may meet
// the sharing conflict, and the target is always one whole BMP file. How
// often they meet depends on the machine; that a writer meets a held target
// at all is certain in Conversion.ATargetAnotherProgramHoldsOpenIsASharingConflict.
TEST_F(Faults, TwoWritersNeverInterleaveTheirBytes) {
  matgen::MatImage first = matgen::SampleImage(3000, 3000, 256);
  matgen::MatImage second = first;
  for (unsigned char& pixel : second.Pixels) pixel = static_cast<unsigned char>(255 - pixel);
  Dir.Write("first.mat", matgen::MakeMat(first));
  Dir.Write("second.mat", matgen::MakeMat(second));
  const Bytes firstBmp = matgen::ExpectedBmp(first, first.Palette);
  const Bytes secondBmp = matgen::ExpectedBmp(second, second.Palette);
  const std::string done = Banner() + Lines(ProgressLines("internal pal...", firstBmp.size()));
  const std::string sharing = Report("EInOutError", "I/O error 32.");

  for (int round = 0; round < 20; ++round) {
    RunningProgram a(Dir.Path(), {"first.mat", "out.bmp"});
    RunningProgram b(Dir.Path(), {"second.mat", "out.bmp"});
    const RunResult resultA = a.Wait();
    const RunResult resultB = b.Wait();
    const Bytes target = Dir.Read("out.bmp");
    for (const RunResult* result : {&resultA, &resultB}) {
      const bool refused = result->ExitCode == 1 && result->Output.ends_with(sharing);
      EXPECT_TRUE(result->Output == done || refused) << result->Output;
    }
    if (resultA.ExitCode == 1) {
      EXPECT_EQ(target, secondBmp);
    } else if (resultB.ExitCode == 1) {
      EXPECT_EQ(target, firstBmp);
    } else {
      EXPECT_TRUE(target == firstBmp || target == secondBmp);
    }
    EXPECT_FALSE(resultA.ExitCode == 1 && resultB.ExitCode == 1);
  }
}

}  // namespace
}  // namespace testing_support

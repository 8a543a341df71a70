// A matkit run as a whole, whatever its command: usage errors and help, the
// summary line, the workers, and standard output that cannot be written.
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

// A path that yields no file is a mistake of the command line, not a
// silent success: exit 2, with what would help.
TEST_F(Matkit, APathThatYieldsNoFileIsAUsageError) {
  Dir.MakeDirectory("pack/walls");
  Dir.MakeDirectory("pack/floors");
  Dir.MakeDirectory("empty");
  Write("pack/walls/a.mat", 4, 2, 4);
  Write("pack/floors/b.mat", 4, 2, 4);
  const struct {
    std::vector<std::string> Arguments;
    std::string Line;
  } cases[] = {
      {{"export", "pack"}, Problem("pack", "holds no MAT files; 2 in its subfolders: add -r")},
      {{"export", "-r", "empty"}, Problem("empty", "holds no MAT files")},
      {{"import", "pack"}, Problem("pack", "holds no BMP or PNG files")},
      {{"info", "empty"}, Problem("empty", "holds no MAT files")},
      {{"gallery", "-o", "g", "empty"}, Problem("empty", "holds no MAT files")},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.Line;
    EXPECT_EQ(run.Errors, Joined({c.Line}));
    EXPECT_EQ(run.Output, "");
  }
  EXPECT_FALSE(Dir.Exists("g"));
  EXPECT_EQ(RunMatkit(Dir.Path(), {"-q", "-r", "pack"}).ExitCode, 0);
}

// One summary line ends every run, with the counts that are not 0; -q
// leaves it out, failures or not.
TEST_F(Matkit, OneSummaryLineEndsTheRun) {
  Write("a.mat", 4, 2, 4);
  Write("b.mat", 4, 2, 4);
  EXPECT_EQ(RunMatkit(Dir.Path(), {"a.mat", "b.mat"}).Errors, Joined({"2 converted"}));
  Dir.Write("c.mat", Text("junk"));
  const RunResult mixed = RunMatkit(Dir.Path(), {"a.mat", "c.mat"});
  EXPECT_EQ(mixed.Errors, Joined({Problem("a.mat", "a.bmp exists, kept (--force replaces it)"),
                                  Problem("c.mat", "not a MAT file (no BITM entry)"),
                                  "0 converted, 1 failed, 1 kept"}));
  const RunResult quiet = RunMatkit(Dir.Path(), {"-q", "-f", "a.mat", "c.mat"});
  EXPECT_EQ(quiet.ExitCode, 1);
  EXPECT_EQ(quiet.Errors, Joined({Problem("c.mat", "not a MAT file (no BITM entry)")}));
}

// Where standard output is the product, losing it fails the run: one line on
// standard error says why, and the exit code is 1.
TEST_F(Matkit, StandardOutputThatCannotBeWrittenFailsTheRun) {
  if (Target().Windows) GTEST_SKIP() << "no /dev/full there";
  Write("a.mat", 4, 2, 4);
  const std::vector<std::vector<std::string>> runs = {
      {"info", "--json", "a.mat"}, {"info", "a.mat"}, {"export", "a.mat"}};
  for (const auto& arguments : runs) {
    const RunResult run = RunMatkit(Dir.Path(), arguments, {.StandardOutputTo = "/dev/full"});
    EXPECT_EQ(run.ExitCode, 1) << arguments[0];
    EXPECT_TRUE(run.Errors.ends_with(Joined({"matkit: standard output: No space left on device"})))
        << arguments[0] << run.Errors;
  }
  // Nothing to write, nothing lost.
  EXPECT_EQ(
      RunMatkit(Dir.Path(), {"-q", "-f", "a.mat"}, {.StandardOutputTo = "/dev/full"}).ExitCode, 0);
  // Into a regular file the lines go in pieces of 64 KiB, the last at the
  // end of the run: a file that takes only part of a listing under a piece
  // (200 descriptions of 278 bytes, against a limit of 50,000 bytes) fails
  // too.
  Dir.Write("listing.txt", {});
  const std::string listing = (Dir.Path() / "listing.txt").string();
  std::vector<std::string> described{"info"};
  described.insert(described.end(), 200, "a.mat");
  const RunResult cut = RunMatkit(Dir.Path(), described,
                                  {.FileSizeLimit = 50'000, .StandardOutputTo = listing.c_str()});
  EXPECT_EQ(cut.ExitCode, 1);
  EXPECT_TRUE(cut.Errors.ends_with(Joined({"matkit: standard output: File too large"})))
      << cut.Errors;
}

// Workers the system cannot start (its memory runs out first) end no run:
// it goes on with those that started, and every file is accounted for,
// converted or, where the memory left ran out for it, said so.
TEST_F(Matkit, TheRunGoesOnWithTheWorkersThatStarted) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  for (int i = 0; i < 100; ++i) Write(std::to_string(i).append(".mat"), 4, 2, 4);
  const RunResult run =
      RunMatkit(Dir.Path(), {"-j", "100", "."}, {.AddressSpaceLimit = 300u << 20});
  ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << run.ExitCode << run.Errors;
  std::vector<std::string> lines;
  std::istringstream errors(run.Errors);
  for (std::string line; std::getline(errors, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  const auto converted =
      static_cast<std::size_t>(std::count(run.Output.begin(), run.Output.end(), '\n'));
  const std::size_t failed = lines.size() - 1;
  for (std::size_t i = 0; i < failed; ++i) {
    EXPECT_TRUE(lines[i].ends_with(": out of memory")) << lines[i];
  }
  EXPECT_EQ(converted + failed, 100u);
  EXPECT_GT(converted, 0u);
  EXPECT_EQ(lines.back(), std::to_string(converted) + " converted" +
                              (failed > 0 ? ", " + std::to_string(failed) + " failed" : ""));
  EXPECT_EQ(FilesIn(Dir.Path()).size(), 100u + converted);
}

TEST_F(Matkit, ParallelRunsGiveTheSameFilesAndLines) {
  Dir.MakeDirectory("tex");
  for (int i = 0; i < 40; ++i) {
    Write("tex/t" + std::to_string(100 + i) + ".mat", static_cast<std::uint32_t>(3 + i), 5,
          static_cast<std::uint32_t>(1 + i * 6));
  }
  Dir.Write("tex/t120.mat", Text("broken"));
  std::vector<RunResult> runs;
  std::vector<std::vector<Bytes>> files;
  for (const char* tasks : {"1", "8"}) {
    std::filesystem::remove_all(Dir / "out");
    runs.push_back(RunMatkit(Dir.Path(), {"-j", tasks, "-o", "out", "tex"}));
    std::vector<Bytes> contents;
    for (const std::string& name : FilesIn(Dir / "out"))
      contents.push_back(Dir.Read("out/" + name));
    files.push_back(contents);
  }
  EXPECT_EQ(runs[0].ExitCode, 1);
  EXPECT_EQ(runs[0].Output, runs[1].Output);
  EXPECT_EQ(runs[0].Errors, runs[1].Errors);
  EXPECT_EQ(files[0].size(), 39u);  // all but the broken one
  EXPECT_EQ(files[0], files[1]);
}

// More than 100 files into a pipe: no progress line, which is for terminals.
TEST_F(Matkit, NoProgressLineInAPipe) {
  Dir.MakeDirectory("many");
  const Bytes mat = matgen::MakeMat(matgen::SampleImage(2, 2, 2));
  for (int i = 0; i < 120; ++i) Dir.Write("many/m" + std::to_string(1000 + i) + ".mat", mat);
  const RunResult run = RunMatkit(Dir.Path(), {"many"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 120);
  EXPECT_EQ(run.Errors, Joined({"120 converted"}));
  EXPECT_EQ(FilesIn(Dir / "many").size(), 240u);
}

TEST_F(Matkit, UsageErrorsAndHelp) {
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
  } cases[] = {
      {{}, 2},
      {{"export"}, 2},
      {{"--bogus", "a.mat"}, 2},
      {{"missing.mat"}, 2},
      {{"-j", "0", "a.mat"}, 2},
      {{"--help"}, 0},
      {{"export", "--help"}, 0},
      {{"--version"}, 0},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << ::testing::PrintToString(c.Arguments);
    if (c.ExitCode == 0) {
      EXPECT_EQ(run.Errors, "");
      EXPECT_NE(run.Output, "");
    } else {
      EXPECT_EQ(run.Output, "");
      EXPECT_TRUE(run.Errors.starts_with("matkit: ")) << run.Errors;
    }
  }
  EXPECT_EQ(RunMatkit(Dir.Path(), {"--version"}).Output, Joined({"matkit 0.4.0"}));
}

// Usage errors in matkit's words, each pointing at the help that answers it.
TEST_F(Matkit, UsageErrorsSayWhatIsWrongAndWhichHelpToRead) {
  Write("a.mat", 4, 2, 4);
  const struct {
    std::vector<std::string> Arguments;
    std::string Error;
    std::string Help;
  } cases[] = {
      {{},
       "no command given (export, import, info, gallery, palette, remap, diff, sheet or watch)",
       "matkit"},
      {{"export"}, "no PATH given", "matkit export"},
      {{"-j", "0", "a.mat"},
       "--jobs: N must be a whole number of 1 or more, not 0",
       "matkit export"},
      {{"import", "-j", "many", "a.bmp"},
       "--jobs: N must be a whole number of 1 or more, not many",
       "matkit import"},
      {{"gallery", "a.mat", "-o"}, "--output needs a value (DIR)", "matkit gallery"},
      {{"info", "--bogus", "a.mat"}, "unknown option --bogus", "matkit info"},
      {{"export", "--format", "jpg", "a.mat"}, "--format: jpg is not bmp or png", "matkit export"},
      {{"palette"}, "no PATH given", "matkit palette"},
      {{"info", "--json", "-s", "a.mat"}, "--json and --short: one of them at most", "matkit info"},
      {{"remap", "-f", "a.mat", "--own-palette"},
       "one of --palette-name, --palette is needed",
       "matkit remap"},
      {{"imprt", "a.png"},
       "imprt is no command, nor a file or folder: did you mean import?",
       "matkit"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.Error;
    EXPECT_EQ(run.Errors, Joined({"matkit: " + c.Error, "matkit: try '" + c.Help + " --help'"}));
  }
  EXPECT_EQ(RunMatkit(Dir.Path(), {"-V"}).Output, Joined({"matkit 0.4.0"}));
  EXPECT_EQ(RunMatkit(Dir.Path(), {"help", "import"}).Output,
            RunMatkit(Dir.Path(), {"import", "--help"}).Output);
  const RunResult help = RunMatkit(Dir.Path(), {"help"});
  EXPECT_EQ(help.Output, RunMatkit(Dir.Path(), {"--help"}).Output);
  EXPECT_EQ(help.Output.find("REQUIRED"), std::string::npos);
  EXPECT_NE(RunMatkit(Dir.Path(), {"export", "--help"}).Output.find("Examples:"),
            std::string::npos);
  // The help speaks matkit's words, never the library's ("Excludes: ...").
  for (const char* command : {"export", "import", "info", "gallery", "palette"}) {
    EXPECT_EQ(RunMatkit(Dir.Path(), {command, "--help"}).Output.find("Excludes"), std::string::npos)
        << command;
  }
}

}  // namespace
}  // namespace testing_support

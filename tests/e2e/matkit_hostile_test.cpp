// matkit on hostile ground: names, devices, links, limits of memory and
// disk, and files of the wrong kind; nothing crashes and nothing is left
// half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/bmp_builder.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace testing_support::iff_fixtures;

using Matkit = MatkitFolder;

// A name that holds a terminal's escape sequences (set the title, clear the
// screen) reaches the terminal shown, never acted on.
TEST_F(Matkit, ControlCharactersInNamesAreShownNotSent) {
  Write("x.mat", 4, 2, 4, "\x1b]0;PWN\x07\x1b[2J");
  const std::string shown = "\\x1b]0;PWN\\x07\\x1b[2J";
  const RunResult run = RunMatkit(Dir.Path(), {"x.mat"});
  EXPECT_EQ(run.Errors,
            Joined({Problem("x.mat", "palette \"" + shown +
                                         "\" not found (looked in ., pal): --palette-dir DIR "
                                         "looks in DIR first"),
                    "0 converted, 1 failed"}));
  const RunResult info = RunMatkit(Dir.Path(), {"info", "x.mat"});
  EXPECT_NE(info.Output.find("  palette  palette \"" + shown + "\" not found"), std::string::npos)
      << info.Output;
  EXPECT_EQ(info.Output.find('\x1b'), std::string::npos);
  // The C1 controls too, the 8-bit CSI among them, as a stray byte or as
  // UTF-8. (Windows reads a name's bytes in its code page, where 0x9B is a
  // printable character.)
  if (Target().Windows) return;
  Write("y.mat", 4, 2, 4,
        "a\x9b"
        "1m\xc2\x9b"
        "2J\xc2\xa0");
  const RunResult c1 = RunMatkit(Dir.Path(), {"y.mat"});
  EXPECT_EQ(c1.Errors, Joined({Problem("y.mat",
                                       "palette \"a\\x9b1m\\xc2\\x9b2J\xc2\xa0\" not found "
                                       "(looked in ., pal): --palette-dir DIR looks in DIR "
                                       "first"),
                               "0 converted, 1 failed"}));
}

// Where CON names a device, CON.mat is no file to read (nor CON.bmp one to
// write): said so, with or without -f. Elsewhere it is a name like any other.
TEST_F(Matkit, AFileThatNamesADeviceIsRefused) {
  Write("CON.mat", 4, 2, 4);
  for (const char* force : {"-r", "-f"}) {
    const RunResult run = RunMatkit(Dir.Path(), {force, "CON.mat"});
    if (Target().DeviceNames) {
      EXPECT_EQ(run.ExitCode, 1) << force;
      EXPECT_EQ(run.Errors, Joined({Problem("CON.mat", "CON.mat names a device, not a file"),
                                    "0 converted, 1 failed"}))
          << force;
    } else {
      EXPECT_EQ(run.ExitCode, 0) << force << run.Errors;
    }
  }
  // Every command says the same of it.
  if (!Target().DeviceNames) return;
  const RunResult palette = RunMatkit(Dir.Path(), {"palette", "CON.mat"});
  EXPECT_EQ(palette.ExitCode, 1);
  EXPECT_EQ(palette.Errors, Joined({Problem("CON.mat", "CON.mat names a device, not a file"),
                                    "0 converted, 1 failed"}));
  const RunResult info = RunMatkit(Dir.Path(), {"info", "-s", "CON.mat"});
  EXPECT_EQ(info.ExitCode, 1);
  EXPECT_EQ(info.Output, Joined({"CON.mat: problem: CON.mat names a device, not a file"}));
}

// The memory a file costs is what its image needs, whatever its size on
// disk or the entries it holds: each run here has an address space of a few
// times the image, and succeeds.
TEST_F(Matkit, MemoryIsBoundedByTheImage) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 48u << 20;
  const MatImage big = Write("big.mat", 4000, 2500, 256);  // 10,000,000 pixels
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"-q", "-j", "1", "big.mat"}, {.AddressSpaceLimit = limit}).ExitCode,
      0);
  ASSERT_EQ(Dir.Read("big.bmp"), matgen::ExpectedStandardBmp(big, big.Palette));
  Dir.MakeDirectory("in");
  EXPECT_EQ(RunMatkit(Dir.Path(), {"import", "-q", "-j", "1", "-o", "in", "big.bmp"},
                      {.AddressSpaceLimit = limit})
                .ExitCode,
            0);
  EXPECT_EQ(Dir.Read("in/big.mat"), Dir.Read("big.mat"));

  // A 4 x 1 image in a file of 2 GiB (sparse: no disk taken).
  testing_support::TempDir sparse;
  sparse.Write(
      "padded.bmp",
      MakeBmp({.Width = 4, .Height = 1, .Palette = {0, 0, 0, 9, 9, 9}, .Data = {0, 1, 0, 1}}));
  std::filesystem::resize_file(sparse.Path() / "padded.bmp", (2ull << 30) + 100);
  EXPECT_EQ(RunMatkit(sparse.Path(), {"import", "-q", "padded.bmp"}, {.AddressSpaceLimit = limit})
                .ExitCode,
            0);

  // Five million empty entries: reported in the memory of a small file.
  Bytes chunks = matgen::Form("BITM", Bytes(8 * 5'000'000, 0));
  for (std::size_t at = 12; at < chunks.size(); at += 8) {
    std::copy_n("JUNK", 4, chunks.begin() + static_cast<std::ptrdiff_t>(at));
  }
  Dir.Write("chunks.mat", chunks);
  for (const char* json : {"--json", "-r"}) {
    const RunResult info =
        RunMatkit(Dir.Path(), {"info", json, "chunks.mat"}, {.AddressSpaceLimit = limit});
    EXPECT_EQ(info.ExitCode, 1) << json << info.Errors;
    EXPECT_NE(info.Output.find(json == std::string("--json") ? "\"entry_count\": 5000001"
                                                             : "  entries  and 4999001 more"),
              std::string::npos)
        << json;
  }
}

// A photograph of 2,250,000 distinct colours mapped onto a palette takes
// the memory of its image: what the search remembers has a fixed size.
TEST_F(Matkit, MillionsOfColoursMapInTheMemoryOfTheImage) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 64u << 20;
  constexpr std::int32_t side = 1500;
  Bytes rgba;
  rgba.reserve(4u * side * side);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(side * side); ++i) {
    rgba.insert(rgba.end(),
                {static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 8),
                 static_cast<unsigned char>(i), 255});
  }
  Dir.Write("photo.bmp", testing_support::MakeBmp({.Width = side,
                                                   .Height = side,
                                                   .Bits = 24,
                                                   .Data = testing_support::PackColours(
                                                       rgba, static_cast<std::size_t>(side), 24)}));
  Dir.MakeDirectory("pal");
  Dir.Write("pal/few.pal", matgen::MakePaletteFile(matgen::SamplePalette(16)));
  const RunResult run =
      RunMatkit(Dir.Path(), {"import", "-q", "--palette-name", "few", "photo.bmp"},
                {.AddressSpaceLimit = limit});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_TRUE(Dir.Exists("photo.mat"));
}

// A palette entry that claims 2 GB in a sparse file, inside the MAT file or
// in the palette file its NAME finds: the first 256 entries read, in the
// memory of a small file, and the claim told.
TEST_F(Matkit, APaletteThatClaimsGigabytesIsReadInTheMemoryOfItsEntries) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 48u << 20;
  constexpr std::uint32_t claim = 0x7FFFFF00;  // bytes: 715,827,797 entries
  const Bytes pixels = {0, 1, 2, 3};
  // INFO, then PXLS, then the PAL form last, its CMAP running to the end.
  const Bytes head = matgen::Chunk("INFO", matgen::LittleEndian32(2) + matgen::LittleEndian32(2)) +
                     matgen::Chunk("PXLS", pixels);
  const Bytes cmap = matgen::Text("CMAP") + matgen::BigEndian32(claim) + matgen::SamplePalette(4);
  const Bytes own =
      matgen::Text("FORM") +
      matgen::BigEndian32(4 + static_cast<std::uint32_t>(head.size()) + 12 + 8 + claim) +
      matgen::Text("BITM") + head + matgen::Text("FORM") + matgen::BigEndian32(4 + 8 + claim) +
      matgen::Text("PAL ") + cmap;
  Dir.Write("own.mat", own);
  std::filesystem::resize_file(Dir.Path() / "own.mat", own.size() - 12 + claim);
  Dir.MakeDirectory("pal");
  const Bytes file =
      matgen::Text("FORM") + matgen::BigEndian32(4 + 8 + claim) + matgen::Text("PAL ") + cmap;
  Dir.Write("pal/huge.pal", file);
  std::filesystem::resize_file(Dir.Path() / "pal/huge.pal", file.size() - 12 + claim);
  Dir.Write("named.mat", matgen::MakeMat({2, 2, {}, "huge", pixels}));
  const std::string warning =
      "warning: palette of 715827797 entries: the first 256 written, "
      "715827541 dropped";
  for (const char* name : {"own.mat", "named.mat"}) {
    SCOPED_TRACE(name);
    const RunResult run =
        RunMatkit(Dir.Path(), {"export", "-q", name}, {.AddressSpaceLimit = limit});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, Joined({Problem(name, warning)}));
  }
}

// A pack that ships a link to a folder out of it (extra ->
// ../mygame/textures): -r does not follow it, so nothing there is read or
// written; -v says which link was passed over.
TEST_F(Matkit, RecursionStaysInsideItsPath) {
  if (Target().Windows) GTEST_SKIP() << "links need privileges there";
  Dir.MakeDirectory("pack");
  Dir.MakeDirectory("mygame/textures");
  Write("pack/floor.mat", 4, 2, 8);
  Write("mygame/textures/wall.mat", 4, 2, 8);
  const Bytes mine = Dir.Read("mygame/textures/wall.mat");
  std::filesystem::create_directory_symlink("../mygame/textures", Dir.Path() / "pack/extra");
  const RunResult exported = RunMatkit(Dir.Path(), {"export", "-r", "-v", "pack"});
  EXPECT_EQ(exported.ExitCode, 0) << exported.Errors;
  EXPECT_EQ(exported.Errors,
            Joined({Problem("pack/extra", "a link to a folder, not followed"), "1 converted"}));
  EXPECT_FALSE(Dir.Exists("mygame/textures/wall.bmp"));
  Dir.Write("mygame/textures/wall.bmp",
            matgen::ExpectedStandardBmp(matgen::SampleImage(4, 2, 8), matgen::SamplePalette(8)));
  const RunResult imported = RunMatkit(Dir.Path(), {"import", "-q", "-r", "-f", "pack"});
  EXPECT_EQ(imported.ExitCode, 0) << imported.Errors;
  EXPECT_EQ(Dir.Read("mygame/textures/wall.mat"), mine);
  // Named on the command line, a link is followed.
  std::filesystem::remove(Dir.Path() / "mygame/textures/wall.bmp");
  EXPECT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "-r", "pack/extra"}).ExitCode, 0);
  EXPECT_TRUE(Dir.Exists("mygame/textures/wall.bmp"));
}

// Windows drops a folder name's trailing dots and spaces and takes NUL for a
// device: such an output folder is refused before anything is made, instead
// of made under another name and then not found.
TEST_F(Matkit, AnOutputFolderTheSystemWouldRenameIsRefused) {
  Write("wall.mat", 4, 2, 8);
  for (const std::string output : {"a ", "b...", "c/NUL"}) {
    SCOPED_TRACE(output);
    const RunResult run = RunMatkit(Dir.Path(), {"export", "-o", Native(output), "wall.mat"});
    if (!Target().Windows) {
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      continue;
    }
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Errors,
              Joined({Problem(output,
                              "no folder this system makes as spelled (a part ends in a "
                              "dot or a space, or names a device)")}));
  }
  if (Target().Windows) {
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"wall.mat"});
  }
}

// An image larger than the memory the program may take is imported all the
// same: its plain rows are copied from the file, never read whole.
TEST_F(Matkit, AnImageLargerThanTheMemoryAllowedIsNeverReadWhole) {
  if (!Target().OwnAddressSpace) GTEST_SKIP() << "the limit would be on another program";
  constexpr std::size_t limit = 48u << 20;
  Write("huge.mat", 8000, 6000, 256);  // 48,000,000 pixels: more than the limit
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"-q", "-j", "1", "huge.mat"}, {.AddressSpaceLimit = limit}).ExitCode,
      0);
  const RunResult run = RunMatkit(Dir.Path(), {"import", "-q", "-j", "1", "-o", "in", "huge.bmp"},
                                  {.AddressSpaceLimit = limit});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("in/huge.mat"), Dir.Read("huge.mat"));
}

// A file whose target name is its own (a MAT file named x.bmp exported, a
// BMP file named x.mat imported) is never replaced by itself, even forced.
TEST_F(Matkit, ASourceIsNeverItsOwnTarget) {
  Dir.Write("x.bmp", matgen::MakeMat(matgen::SampleImage(4, 2, 4)));
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-o", "out", "x.bmp"}).ExitCode, 0);
  Dir.Write("y.mat", Dir.Read("out/x.bmp"));
  const struct {
    const char* Command;
    const char* Name;
  } cases[] = {{"export", "x.bmp"}, {"import", "y.mat"}};
  for (const auto& c : cases) {
    const Bytes before = Dir.Read(c.Name);
    const RunResult run = RunMatkit(Dir.Path(), {c.Command, "-f", c.Name});
    EXPECT_EQ(run.ExitCode, 1) << c.Command;
    EXPECT_EQ(
        run.Errors,
        Joined({Problem(c.Name, "the target " + std::string(c.Name) + " is the source itself"),
                "0 converted, 1 failed"}));
    EXPECT_EQ(Dir.Read(c.Name), before) << c.Command;
  }
}

// A folder the program may not write into: the system's words, naming the
// file it refused.
TEST_F(Matkit, AFolderThatMayNotBeWrittenIsNamedInTheSystemsWords) {
  if (Target().Windows) GTEST_SKIP() << "file permissions are POSIX's";
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);  // open to the unprivileged run
  Write("a.mat", 4, 2, 4);
  Dir.MakeDirectory("readonly");
  ASSERT_EQ(::chmod((Dir / "readonly").c_str(), 0555), 0);
  const RunResult run = RunMatkit(Dir.Path(), {"-o", "readonly", "a.mat"}, {.Unprivileged = true});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors, Joined({Problem("a.mat", "cannot write readonly/a.bmp: Permission denied"),
                                "0 converted, 1 failed"}));
}

// -o naming a file: the folder cannot be made, said in words.
TEST_F(Matkit, AnOutputThatIsAFileIsNoFolder) {
  Write("a.mat", 4, 2, 4);
  Dir.Write("out", Text("a file"));
  const RunResult run = RunMatkit(Dir.Path(), {"-o", "out", "a.mat"});
  EXPECT_EQ(run.ExitCode, 1);
  // In the system's words: strerror's here; on Windows FormatMessage's, which
  // Wine words its own way.
  const std::string prefix =
      Problem("a.mat", "cannot make the folder of " + Native("out/a.bmp") + ": ");
  if (Target().Windows) {
    EXPECT_TRUE(run.Errors.starts_with(prefix)) << run.Errors;
    EXPECT_EQ(run.Errors.find("I/O error"), std::string::npos) << run.Errors;
  } else {
    EXPECT_EQ(run.Errors, Joined({prefix + "File exists", "0 converted, 1 failed"}));
  }
}

// A file of another kind is named as what it is, before any target is
// considered: not "tex6.mat exists, kept" for a GIF image.
TEST_F(Matkit, TheWrongKindOfFileIsNamed) {
  Dir.Write("tex6.png", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
  Dir.Write("tex6.gif", Text("GIF89a"));
  Dir.Write("tex6.mat", Text("kept"));
  const struct {
    std::vector<std::string> Arguments;
    std::string Line;
  } cases[] = {
      {{"import", "tex6.gif"}, Problem("tex6.gif", "a GIF image, not a BMP or PNG file")},
      {{"export", "tex6.png"}, Problem("tex6.png", "a PNG image, not a MAT file")},
      {{"info", "tex6.gif"}, "tex6.gif: a GIF image, not a MAT file"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunMatkit(Dir.Path(), c.Arguments);
    EXPECT_EQ(run.ExitCode, 1) << c.Line;
    EXPECT_NE((run.Output + run.Errors).find(c.Line), std::string::npos)
        << c.Line << "\n"
        << run.Output << run.Errors;
    EXPECT_EQ((run.Output + run.Errors).find("entry"), std::string::npos) << run.Output;
  }
  EXPECT_EQ(Dir.Read("tex6.mat"), Text("kept"));
}

// A failure while writing leaves nothing behind: no target, no part of one.
TEST_F(Matkit, AFailureAtTheDiskLimitLeavesNothingBehind) {
  Write("big.mat", 300, 300, 256);
  Dir.Write("kept.bmp", Text("old"));
  Write("kept.mat", 300, 300, 256);
  const RunResult run =
      RunMatkit(Dir.Path(), {"-f", "big.mat", "kept.mat"}, {.FileSizeLimit = 50'000});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"big.mat", "kept.bmp", "kept.mat"}));
  EXPECT_EQ(Dir.Read("kept.bmp"), Text("old"));
  // In the system's words for what stopped the write.
  if (!Target().Windows) {
    EXPECT_NE(run.Errors.find(Problem("big.mat", "cannot write big.bmp: File too large")),
              std::string::npos)
        << run.Errors;
  }
}

// A target folder that cannot be made is a problem of that file, never a
// crash, and the folders made on the way to it are removed again.
TEST_F(Matkit, AnOutputFolderThatCannotBeMadeLeavesNothingBehind) {
  Write("a.mat", 4, 2, 4);
  std::vector<std::string> outputs;
  if (Target().Windows) {
    outputs = {"Q:\\out", "Q:"};  // a drive that is not there
  } else {
    outputs = {"deep/er/" + std::string(300, 'x')};  // a name longer than any folder's
  }
  for (const std::string& output : outputs) {
    const RunResult run = RunMatkit(Dir.Path(), {"-o", output, "a.mat"});
    EXPECT_EQ(run.ExitCode, 1) << output;
    EXPECT_TRUE(run.Errors.starts_with(Problem("a.mat", "cannot make the folder of ")))
        << run.Errors;
    EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"a.mat"})) << output;
  }
}

// A file replaced keeps its mode, and its owner and group where the system
// lets the user give them (as editors save): export and import (remap
// alike) write a new file and rename it over the old one.
TEST_F(Matkit, AReplacedFileKeepsItsModeAndOwner) {
  if (Target().Windows) return;  // no such rights in a file there
  Write("other.mat", 4, 2, 16);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "other.mat"}).ExitCode, 0);
  const bool root = ::geteuid() == 0;
  const std::string bmp = Dir / "tex.bmp";
  const std::string mat = Dir / "tex.mat";
  for (const ::mode_t mode : {0444u, 0664u, 0600u}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(mat);
    std::filesystem::remove(bmp);
    Write("tex.mat", 4, 2, 4);
    ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "tex.mat"}).ExitCode, 0);
    for (const std::string& file : {bmp, mat}) {
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      if (root) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
      }
    }
    ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "-f", "tex.mat"}).ExitCode, 0);
    ASSERT_EQ(
        RunMatkit(Dir.Path(), {"import", "-q", "-f", "--to", "tex.mat", "other.bmp"}).ExitCode, 0);
    for (const std::string& file : {bmp, mat}) {
      struct stat status {};
      ASSERT_EQ(::stat(file.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, mode) << file;
      if (root) {
        EXPECT_EQ(status.st_uid, 65534u) << file;
        EXPECT_EQ(status.st_gid, 65534u) << file;
      }
    }
  }
}

// An interrupt (Ctrl+C, SIGTERM) at any moment of a run on many workers
// leaves no temporary file behind: every target is its old bytes or its new
// ones, whole. Interrupted at random moments, many times.
TEST_F(Matkit, AnInterruptLeavesNoTemporaryFile) {
  if (Target().Windows) return;  // no signals there: the console's events
  Dir.MakeDirectory("tex");
  for (int i = 0; i < 60; ++i) Write("tex/t" + std::to_string(i) + ".mat", 64, 64, 256);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "-q", "tex"}).ExitCode, 0);
  const std::map<std::string, Bytes> exported = [&] {
    std::map<std::string, Bytes> files;
    for (const std::string& name : FilesIn(Dir / "tex")) files[name] = Dir.Read("tex/" + name);
    return files;
  }();
  // Under Valgrind a run is slow: fewer of them.
  const int rounds = Target().OwnAddressSpace ? 40 : 6;
  std::mt19937 random(20270103);
  for (int round = 0; round < rounds; ++round) {
    const RunningProgram run(Dir.Path(), {"export", "-q", "-f", "-j", "8", "tex"},
                             {.Command = &MatkitCommand()});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    run.Signal(round % 2 == 0 ? SIGINT : SIGTERM);
  }
  // Waited for by now; the files as they were, and nothing else.
  EXPECT_EQ(FilesIn(Dir / "tex").size(), exported.size());
  for (const auto& [name, bytes] : exported) EXPECT_EQ(Dir.Read("tex/" + name), bytes) << name;
}

// An interrupt stops the run: the files under way are finished, and the
// lines of those replaced and a summary reach standard output and error
// however they are redirected (here pipes); the program then ends as the
// interrupt would. A second interrupt ends it at once. Either way no
// temporary file is left, and a gallery interrupted goes on where it was.
TEST_F(Matkit, AnInterruptIsToldAndTheGalleryGoesOn) {
  if (Target().Windows) return;  // no signals there: the console's events
  Dir.MakeDirectory("tex");
  const int total = 200;
  // Named in the order of the list: t100 to t299.
  const auto named = [](std::size_t i, const char* extension) {
    return Native("tex/t" + std::to_string(100 + i) + extension);
  };
  for (int i = 0; i < total; ++i) Write("tex/t" + std::to_string(100 + i) + ".mat", 64, 64, 256);
  std::mt19937 random(20270104);
  // Once the run has written a file of `folder` whose name ends so (or a
  // minute has passed): a moment inside the run, however slow its start.
  const auto firstWritten = [&](const std::string& folder, const char* ending) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(Dir / folder, error)) {
        if (entry.path().string().ends_with(ending)) return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  // Under Valgrind a run is slow: fewer of them.
  const bool fast = Target().OwnAddressSpace;
  int told = 0;
  for (int round = 0; round < (fast ? 12 : 4); ++round) {
    SCOPED_TRACE(round);
    const bool twice = round % 4 == 3;
    for (int i = 0; i < total; ++i) {
      std::filesystem::remove(Dir / ("tex/t" + std::to_string(100 + i) + ".bmp"));
    }
    RunningProgram run(Dir.Path(), {"export", "-j", "8", "tex"}, {.Command = &MatkitCommand()});
    firstWritten("tex", ".bmp");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
    run.Signal(SIGINT);
    if (twice) run.Signal(SIGINT);
    const RunResult result = run.Wait();
    std::vector<std::string> lines;
    std::istringstream output(result.Output);
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], named(i, ".mat") + " -> " + named(i, ".bmp"));
    }
    if (result.ExitCode == 0) {
      EXPECT_EQ(lines.size(), std::size_t{total});
    } else {
      EXPECT_EQ(result.ExitCode, 128 + SIGINT);
      const std::string summary = "interrupted: " + std::to_string(lines.size()) + " replaced, " +
                                  std::to_string(total - static_cast<int>(lines.size())) +
                                  " not started\n";
      // An interrupt after the last file: the run's own summary.
      const bool ended = lines.size() == std::size_t{total} &&
                         result.Errors == std::to_string(total) + " converted\n";
      if (!twice && !ended) {
        EXPECT_EQ(result.Errors, summary);
      }
      told += result.Errors == summary;
    }
    for (const std::string& name : FilesIn(Dir / "tex")) {
      EXPECT_TRUE(name.ends_with(".mat") || name.ends_with(".bmp")) << name;
    }
  }
  EXPECT_GT(told, 0) << "no round was interrupted";

  // Larger textures, for a gallery that takes a while.
  Dir.MakeDirectory("big");
  for (int i = 0; i < 60; ++i) Write("big/t" + std::to_string(100 + i) + ".mat", 256, 256, 256);
  int stopped = 0;  // rounds stopped with images written
  for (int round = 0; round < (fast ? 6 : 2); ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove_all(Dir / "g");
    RunningProgram run(Dir.Path(), {"gallery", "-q", "-j", "2", "-o", "g", "big"},
                       {.Command = &MatkitCommand()});
    firstWritten("g/images/big", ".png");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    run.Signal(SIGTERM);
    const int code = run.Wait().ExitCode;
    stopped += code == 128 + SIGTERM && std::filesystem::exists(Dir / "g/images") &&
               !std::filesystem::is_empty(Dir / "g/images");
    const RunResult again = RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", "big"});
    EXPECT_EQ(again.ExitCode, 0) << again.Errors;
  }
  EXPECT_GT(stopped, 0) << "no gallery was stopped half-way";
}

}  // namespace
}  // namespace testing_support

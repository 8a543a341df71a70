// matkit's targets are written whole or not at all: while the bytes are
// written nothing of them stands under any name, a file that appears in the
// meantime is kept, and a replacement leaves no temporary file behind.
#include "matkit/jobs/whole_target.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "matkit/jobs/problem_codes.h"
#include "platform/interrupts.h"
#include "platform/posix/test_hooks.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace matkit {
namespace {

using matgen::Bytes;
using testing_support::TempDir;

namespace fs = std::filesystem;

const Bytes NewBytes = {1, 2, 3, 4};
const Bytes OldBytes = {9, 9};

// What the hooks see and do; the hooks are plain functions.
struct Moment {
  fs::path Folder;
  std::vector<std::string> NamesWhileWriting;
  bool Seen = false;
  std::string PutThere;  // a file the hook writes, where set
};
Moment Now;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void LookWhileWriting() {
  if (Now.Seen) return;
  Now.Seen = true;
  Now.NamesWhileWriting = Names(Now.Folder);
}

void PutAFileThere() { matgen::WriteFile(Now.PutThere, OldBytes); }

// How the file is written: unnamed and named by its descriptor, unnamed and
// named through /proc, or under a temporary name.
enum class Way { ByDescriptor, ThroughProc, TemporaryName };

void WriteTheWay(Way way) {
  platform::test_hooks::UnnamedFilesUnsupported = way == Way::TemporaryName;
  platform::test_hooks::NamingByDescriptorRefused = way == Way::ThroughProc;
}

class WholeTargetTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    Now = {Dir.Path(), {}, false, ""};
    WriteTheWay(GetParam());
    platform::test_hooks::BeforeWrite = LookWhileWriting;
  }
  void TearDown() override {
    WriteTheWay(Way::ByDescriptor);
    platform::test_hooks::BeforeWrite = nullptr;
    platform::test_hooks::BeforeNaming = nullptr;
    platform::test_hooks::BeforeRename = nullptr;
  }

  bool Unnamed() const { return GetParam() != Way::TemporaryName; }

  // A file appears at `path` while the target is written: before the file
  // is named, or before the rename that puts it in place.
  void PutAFileThereWhileWriting(const std::string& path) const {
    Now.PutThere = path;
    if (Unnamed()) {
      platform::test_hooks::BeforeNaming = PutAFileThere;
    } else {
      platform::test_hooks::BeforeRename = PutAFileThere;
    }
  }

  // The names in the folder while the bytes were written, a temporary one
  // shown as "temporary" (short, whatever the target's name).
  std::vector<std::string> WhileWriting() const {
    std::vector<std::string> names;
    for (const std::string& name : Now.NamesWhileWriting) {
      const bool temporary = name.starts_with(".matkit-") && name.ends_with(".tmp");
      names.push_back(temporary && name.size() < 40 ? "temporary" : name);
    }
    return names;
  }

  TempDir Dir;
};

TEST_P(WholeTargetTest, ANewFileIsSeenOnlyWhole) {
  const ConversionResult result = WholeTarget(Dir / "t.bmp", false).Write(NewBytes);
  EXPECT_EQ(result.Result, ConversionResult::Outcome::Converted);
  EXPECT_EQ(WhileWriting(),
            Unnamed() ? std::vector<std::string>{} : std::vector<std::string>{"temporary"});
  EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"t.bmp"}));
  EXPECT_EQ(Dir.Read("t.bmp"), NewBytes);
}

// A name of 251 bytes and one that is a link leading nowhere are replaced
// like any other; the link's destination is never made.
TEST_P(WholeTargetTest, AReplacementLeavesTheOldFileWholeUntilTheRename) {
  const std::string longName = std::string(247, 'n') + ".bmp";
  for (const std::string& name : {std::string("t.bmp"), longName, std::string("link.bmp")}) {
    SCOPED_TRACE(name.substr(0, 12));
    if (name == "link.bmp") {
      fs::create_symlink("nowhere.bmp", Dir.Path() / name);
    } else {
      Dir.Write(name, OldBytes);
    }
    Now = {Dir.Path(), {}, false, ""};
    const ConversionResult result = WholeTarget(Dir / name, true).Write(NewBytes);
    EXPECT_EQ(result.Result, ConversionResult::Outcome::Converted) << result.Reason.Text;
    std::vector<std::string> during{name};
    if (!Unnamed()) during.insert(during.begin(), "temporary");
    EXPECT_EQ(WhileWriting(), during);
    EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{name}));
    EXPECT_FALSE(fs::is_symlink(Dir.Path() / name));
    EXPECT_EQ(Dir.Read(name), NewBytes);
    fs::remove(Dir.Path() / name);
  }
}

// A file that appears under the target's name while it is written stays as
// it is, whether it comes before the file is named or before the rename.
TEST_P(WholeTargetTest, AFileThatAppearsMeanwhileIsKept) {
  PutAFileThereWhileWriting(Dir / "t.bmp");
  const ConversionResult result = WholeTarget(Dir / "t.bmp", false).Write(NewBytes);
  EXPECT_EQ(result.Result, ConversionResult::Outcome::Kept);
  EXPECT_EQ(result.Reason.Code, matkit::codes::TargetExists);
  EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"t.bmp"}));
  EXPECT_EQ(Dir.Read("t.bmp"), OldBytes);
}

// A write that fails part-way (the disk full, a source that cannot be
// read) is a failure that leaves nothing: no target, no temporary file, and
// an old file it was to replace as it was.
TEST_P(WholeTargetTest, AWriteThatFailsPartWayLeavesNothingBehind) {
  const auto failing = [](support::CheckedFile& file) {
    file.Write(NewBytes.data(), static_cast<std::int32_t>(NewBytes.size()));
    throw support::EInOutError(support::CodeReadBeyondEnd);
  };
  EXPECT_EQ(WholeTarget(Dir / "t.bmp", false).Write(failing).Result,
            ConversionResult::Outcome::Failed);
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{});
  Dir.Write("old.bmp", OldBytes);
  EXPECT_EQ(WholeTarget(Dir / "old.bmp", true).Write(failing).Result,
            ConversionResult::Outcome::Failed);
  EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"old.bmp"}));
  EXPECT_EQ(Dir.Read("old.bmp"), OldBytes);
}

// Forced, a file that appears meanwhile is replaced as one there from the
// start would be: two forced runs into one new folder both succeed.
TEST_P(WholeTargetTest, AFileThatAppearsMeanwhileIsReplacedWhenForced) {
  PutAFileThereWhileWriting(Dir / "t.bmp");
  const ConversionResult result = WholeTarget(Dir / "t.bmp", true).Write(NewBytes);
  EXPECT_EQ(result.Result, ConversionResult::Outcome::Converted) << result.Reason.Text;
  EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"t.bmp"}));
  EXPECT_EQ(Dir.Read("t.bmp"), NewBytes);
}

void Interrupt() { ::raise(SIGTERM); }

// An interrupt (SIGTERM here, Ctrl+C alike) while a temporary file stands,
// as it does while the bytes are written without unnamed files, or just
// before the rename that replaces a file: the program ends by the signal,
// and the temporary is gone with it.
TEST_P(WholeTargetTest, AnInterruptLeavesNoTemporaryBehind) {
  Dir.Write("old.bmp", OldBytes);
  const std::string target = Dir / "old.bmp";
  const Way way = GetParam();
  for (void (**hook)() :
       {&platform::test_hooks::BeforeWrite, &platform::test_hooks::BeforeRename}) {
    EXPECT_EXIT(
        {
          platform::RemoveTemporariesOnInterrupt();
          WriteTheWay(way);
          platform::test_hooks::BeforeWrite = nullptr;
          *hook = Interrupt;
          WholeTarget(target, true).Write(NewBytes);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"old.bmp"}));
    EXPECT_EQ(Dir.Read("old.bmp"), OldBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(UnnamedFiles, WholeTargetTest,
                         ::testing::Values(Way::ByDescriptor, Way::ThroughProc, Way::TemporaryName),
                         [](const ::testing::TestParamInfo<Way>& which) {
                           return which.param == Way::ByDescriptor  ? "Unnamed"
                                  : which.param == Way::ThroughProc ? "UnnamedThroughProc"
                                                                    : "Named";
                         });

}  // namespace
}  // namespace matkit

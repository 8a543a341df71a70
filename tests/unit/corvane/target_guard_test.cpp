// The checks on a target are made on the target's own open file, held from
// the checks to its truncation: another program cannot slip in between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "corvane/convert_file.h"
#include "iffreader/iffreader.h"
#include "platform/posix/test_hooks.h"
#include "support/temp_dir.h"
#include "unit/error_code.h"

namespace corvane {
namespace {

using matgen::Bytes;
using testing_support::TempDir;

class QuietConsole : public Console {
 public:
  void WriteLine(std::string_view text) override { Lines.emplace_back(text); }
  std::vector<std::string> Lines;
};

// Another program that holds a lock on a file until told to let go, or that
// tries once to take one.
class OtherProgram {
 public:
  // Holds an exclusive lock on `path` from construction until Release.
  explicit OtherProgram(const std::string& path) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
    Child_ = ::fork();
    if (Child_ == 0) {
      const int file = ::open(path.c_str(), O_RDONLY);
      const bool held = file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0;
      const char answer = held ? 'h' : 'n';
      if (::write(fromChild[1], &answer, 1) != 1) ::_exit(2);
      char go;
      if (::read(toChild[0], &go, 1) != 1) ::_exit(3);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    Tell_ = toChild[1];
    char answer = 0;
    if (::read(fromChild[0], &answer, 1) != 1 || answer != 'h') throw std::runtime_error("lock");
    ::close(fromChild[0]);
  }
  ~OtherProgram() { Release(); }

  void Release() {
    if (Child_ <= 0) return;
    const char go = 'g';
    if (::write(Tell_, &go, 1) != 1) ADD_FAILURE() << "the other program is gone";
    ::close(Tell_);
    ::waitpid(Child_, nullptr, 0);
    Child_ = -1;
  }

  // True when another process could take a shared lock on `path` right now.
  static bool CouldLock(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int file = ::open(path.c_str(), O_RDONLY);
      ::_exit(file >= 0 && ::flock(file, LOCK_SH | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t Child_ = -1;
  int Tell_ = -1;
};

class TargetGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IffInit();
    Dir.Write("a.mat", matgen::MakeMat(matgen::SampleImage(4, 2, 4)));
  }
  void TearDown() override {
    platform::test_hooks::BeforeTruncate = nullptr;
    platform::test_hooks::ReadFails = nullptr;
  }

  TempDir Dir;
  QuietConsole Console;
};

OtherProgram* Holder = nullptr;
int MomentsReached = 0;
bool LockableAtTheMoment = true;

// A MAT file that another program holds locked, and lets go of just before
// the target would be truncated: it is never truncated.
TEST_F(TargetGuardTest, AMatFileLockedByAnotherProgramIsNeverTruncated) {
  const Bytes mat = matgen::MakeMat(matgen::SampleImage(2, 2, 2));
  Dir.Write("j.mat", mat);
  OtherProgram other(Dir / "j.mat");
  Holder = &other;
  MomentsReached = 0;
  platform::test_hooks::BeforeTruncate = [] {
    ++MomentsReached;
    Holder->Release();
  };
  EXPECT_EQ(InOutCodeOf([&] {
              ConvertFile(Console, Dir / "a.mat", Dir / "j.mat", platform::Links::Follow);
            }),
            32);
  other.Release();
  EXPECT_EQ(Dir.Read("j.mat"), mat);
  EXPECT_EQ(MomentsReached, 0);
}

// A target whose head the system will not read may be a MAT file: the run
// ends with the system's error, and the target is neither truncated nor
// written.
TEST_F(TargetGuardTest, ATargetThatCannotBeReadEndsTheRunUntouched) {
  const Bytes mat = matgen::MakeMat(matgen::SampleImage(2, 2, 2));
  Dir.Write("j.mat", mat);
  static std::string target;
  target = Dir / "j.mat";
  platform::test_hooks::ReadFails = [](std::intptr_t file) {
    return platform::IsSameFile(file, target);
  };
  MomentsReached = 0;
  platform::test_hooks::BeforeTruncate = [] { ++MomentsReached; };
  EXPECT_NE(
      InOutCodeOf([&] { ConvertFile(Console, Dir / "a.mat", target, platform::Links::Follow); }),
      0);
  EXPECT_EQ(MomentsReached, 0);
  platform::test_hooks::ReadFails = nullptr;
  EXPECT_EQ(Dir.Read("j.mat"), mat);
}

// From the checks to the truncation nobody else can open the target.
TEST_F(TargetGuardTest, TheTargetIsHeldFromItsChecksToItsTruncation) {
  Dir.Write("out.bmp", matgen::Text("an older picture"));
  static std::string target;
  target = Dir / "out.bmp";
  MomentsReached = 0;
  platform::test_hooks::BeforeTruncate = [] {
    ++MomentsReached;
    LockableAtTheMoment = OtherProgram::CouldLock(target);
  };
  EXPECT_TRUE(ConvertFile(Console, Dir / "a.mat", target, platform::Links::Follow));
  EXPECT_EQ(MomentsReached, 1);
  EXPECT_FALSE(LockableAtTheMoment);
  EXPECT_TRUE(OtherProgram::CouldLock(target));
}

}  // namespace
}  // namespace corvane

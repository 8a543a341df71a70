#include "support/checked_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/test_hooks.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "unit/error_code.h"

namespace support {
namespace {

using matgen::Bytes;
using testing_support::TempDir;

class CheckedFileTest : public ::testing::Test {
 protected:
  TempDir Dir;
};

TEST_F(CheckedFileTest, OperationsOnAFileThatIsNotOpenAreCode103) {
  CheckedFile file(Dir / "a");
  char byte = 0;
  EXPECT_EQ(InOutCodeOf([&] { file.ReadExact(&byte, 1); }), 103);
  EXPECT_EQ(InOutCodeOf([&] { file.ReadUpTo(&byte, 1); }), 103);
  EXPECT_EQ(InOutCodeOf([&] { file.Write(&byte, 1); }), 103);
  EXPECT_EQ(InOutCodeOf([&] { file.Seek(0); }), 103);
  EXPECT_EQ(InOutCodeOf([&] { file.Size(); }), 103);
  EXPECT_EQ(InOutCodeOf([&] { file.Close(); }), 103);
}

TEST_F(CheckedFileTest, OpenFailuresCarryTheirNumbers) {
  Dir.Write("present", Bytes{1});
  Dir.MakeDirectory("folder");
  const struct {
    std::string Name;
    std::int32_t Code;
  } cases[] = {
      {Dir / "missing", 2}, {Dir / "nodir/missing", 3}, {Dir / "present/below", 3},
      {Dir / "pre*", 123},  {Dir / "pres?nt", 123},     {Dir / std::string(300, 'n'), 3},
  };
  for (const auto& c : cases) {
    CheckedFile file(c.Name);
    EXPECT_EQ(InOutCodeOf([&] { file.Open(); }), c.Code) << c.Name;
  }
  CheckedFile unbound;
  EXPECT_EQ(InOutCodeOf([&] { unbound.Open(); }), 102);
  // A folder is no file to read or to create: access denied.
  CheckedFile folder(Dir / "folder");
  char byte = 0;
  EXPECT_EQ(InOutCodeOf([&] {
              folder.Open();
              folder.ReadUpTo(&byte, 1);
            }),
            5);
  EXPECT_EQ(InOutCodeOf([&] { folder.OpenForReplacing(); }), 5);
  // Not files on disk: a FIFO and a device are refused as well.
  ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0644), 0);
  for (const std::string& name : {Dir / "fifo", std::string("/dev/null")}) {
    CheckedFile device(name);
    EXPECT_EQ(InOutCodeOf([&] { device.OpenForReplacing(); }), 5) << name;
  }
}

// '*' and '?' are legal in file names here: a name holding them that exists
// as spelled opens, and a target of such a name is made; one that does not
// exist is a pattern, which does not open (123, as in the table above).
TEST_F(CheckedFileTest, NamesWithWildcardCharactersOpenWhenTheyExistAsSpelled) {
  Dir.Write("b?.mat", Bytes{1, 2});
  CheckedFile file(Dir / "b?.mat");
  file.Open();
  EXPECT_EQ(file.Size(), 2);
  CheckedFile target(Dir / "out*.bmp");
  target.OpenForReplacing();
  target.Write("x", 1);
  target.Close();
  EXPECT_EQ(Dir.Read("out*.bmp"), Bytes{'x'});
}

TEST_F(CheckedFileTest, ExactAndCountedReads) {
  Dir.Write("five", Bytes{1, 2, 3, 4, 5});
  CheckedFile file(Dir / "five");
  file.Open();
  EXPECT_EQ(file.Size(), 5);
  unsigned char buffer[8] = {};
  file.ReadExact(buffer, 2);
  EXPECT_EQ(buffer[1], 2);
  EXPECT_EQ(file.ReadUpTo(buffer, 8), 3);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(file.ReadUpTo(buffer, 8), 0);
  file.Seek(1);
  EXPECT_EQ(InOutCodeOf([&] { file.ReadExact(buffer, 5); }), 100);
  file.Seek(1000);  // past the end: no error until an exact read
  EXPECT_EQ(InOutCodeOf([&] { file.ReadExact(buffer, 1); }), 100);
  EXPECT_EQ(InOutCodeOf([&] { file.Seek(-1); }), 131);
  file.Close();
}

// A small file comes whole, of any size up to the most asked for, one
// larger not at all: around the sizes its first read takes.
TEST_F(CheckedFileTest, SmallFilesAreReadWholeAndLargerOnesNot) {
  for (const std::size_t size : {0u, 1u, 16383u, 16384u, 16385u, 40000u}) {
    SCOPED_TRACE(size);
    Bytes content(size);
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<unsigned char>(i * 7 + i / 256);
    Dir.Write("file", content);
    for (const std::int64_t most : {std::int64_t{40000}, static_cast<std::int64_t>(size)}) {
      const std::optional<Bytes> read = ReadSmallFile(Dir / "file", most);
      ASSERT_TRUE(read.has_value()) << most;
      EXPECT_EQ(*read, content) << most;
    }
    if (size > 0) {
      EXPECT_FALSE(ReadSmallFile(Dir / "file", static_cast<std::int64_t>(size) - 1).has_value());
    }
  }
}

TEST_F(CheckedFileTest, ReplacingKeepsTheContentUntilTruncatedAndWritesStraightThrough) {
  Dir.Write("t", Bytes(100, 7));
  CheckedFile file(Dir / "t");
  file.OpenForReplacing();
  EXPECT_EQ(file.Size(), 100);
  EXPECT_TRUE(file.IsSameFileAs(Dir / "./t"));
  EXPECT_FALSE(file.IsSameFileAs(Dir / "other"));
  file.Truncate();
  EXPECT_EQ(file.Size(), 0);
  file.Write("abc", 3);
  EXPECT_EQ(Dir.Read("t"), (Bytes{'a', 'b', 'c'}));  // no buffer between file and disk
  file.Seek(1);
  file.Write("X", 1);
  file.Close();
  EXPECT_EQ(Dir.Read("t"), (Bytes{'a', 'X', 'c'}));

  CheckedFile fresh(Dir / "new");
  fresh.OpenForReplacing();
  EXPECT_EQ(fresh.Size(), 0);
  fresh.Close();
  EXPECT_TRUE(Dir.Exists("new"));
}

// Run as a user whom permissions hold back: the administrator may write a
// read-only file, and a file opened for writing would go unnoticed.
TEST_F(CheckedFileTest, AReadOnlyFileOpensForReading) {
  Dir.Write("ro", Bytes{9});
  ASSERT_EQ(::chmod((Dir / "ro").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t Nobody = 65534;
    if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(2);
    CheckedFile file(Dir / "ro");
    unsigned char byte = 0;
    const std::int32_t code = InOutCodeOf([&] {
      file.Open();
      file.ReadExact(&byte, 1);
    });
    ::_exit(code == 0 && byte == 9 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(CheckedFileTest, AFileBeingWrittenIsNotOpenedAgain) {
  Dir.Write("shared", Bytes{1, 2, 3});
  CheckedFile reader(Dir / "shared");
  CheckedFile secondReader(Dir / "shared");
  reader.Open();
  secondReader.Open();  // readers share
  CheckedFile writer(Dir / "shared");
  EXPECT_EQ(InOutCodeOf([&] { writer.OpenForReplacing(); }), 32);
  EXPECT_EQ(Dir.Read("shared").size(), 3u);  // refused before anything was truncated
  reader.Close();
  secondReader.Close();

  writer.OpenForReplacing();
  writer.Truncate();
  writer.Write("w", 1);
  CheckedFile otherWriter(Dir / "shared");
  EXPECT_EQ(InOutCodeOf([&] { otherWriter.OpenForReplacing(); }), 32);
  EXPECT_EQ(InOutCodeOf([&] { reader.Open(); }), 32);
  EXPECT_EQ(Dir.Read("shared"), Bytes{'w'});
}

// A write the system completes only in part is "Disk full" (101); one it
// refuses outright carries the system's number. A file-size limit shows both.
TEST_F(CheckedFileTest, ShortWriteIsDiskFullAndRefusedWriteKeepsItsNumber) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::PrepareProcess();
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    CheckedFile file(Dir / "limited");
    file.OpenForReplacing();
    const std::int32_t partial = InOutCodeOf([&] { file.Write("123456", 6); });
    const std::int32_t refused = InOutCodeOf([&] { file.Write("7", 1); });
    ::_exit(partial == 101 && refused == EFBIG ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Dir.Read("limited"), (Bytes{'1', '2', '3', '4'}));
}

// A file system that stops taking bytes copied inside the system part way
// (EINVAL from splice or copy_file_range, as some FUSE and network file
// systems do): the copy goes on through the buffer from the point reached,
// and stops as the loop of pieces would.
TEST_F(CheckedFileTest, ACopyGoesOnThroughTheBufferWhereTheSystemStopsCopying) {
  Bytes data(3 << 20);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(i * 7 + i / 251);
  Dir.Write("from", data);
  const struct {
    long Limit;  // file-size limit on the target; negative: none
    std::int32_t Code;
    std::size_t Kept;
  } cases[] = {
      {-1, 0, data.size()},
      {(1 << 20) + 10, 101, (1 << 20) + 10},  // inside a piece
      {1 << 20, EFBIG, 1 << 20},              // between two pieces
      {1'000'100, 101, 1'000'100},            // inside the piece the system stopped in
  };
  for (const auto& c : cases) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::PrepareProcess();
      platform::test_hooks::SpliceIntoFileRefusedAfter = 1'000'000;
      if (c.Limit >= 0) {
        const rlimit limit{static_cast<rlim_t>(c.Limit), static_cast<rlim_t>(c.Limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      CheckedFile from(Dir / "from");
      CheckedFile to(Dir / "to");
      from.Open();
      to.OpenForReplacing();
      to.Truncate();
      std::vector<char> buffer(65'536);
      std::int32_t moved = 0;
      const std::int32_t code = InOutCodeOf(
          [&] { moved = from.CopyTo(to, static_cast<std::int32_t>(data.size()), buffer); });
      const bool whole = c.Code != 0 || moved == static_cast<std::int32_t>(data.size());
      ::_exit(code == c.Code && whole ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.Limit;
    EXPECT_EQ(Dir.Read("to"), Bytes(data.begin(), data.begin() + static_cast<long>(c.Kept)))
        << c.Limit;
  }
}

TEST_F(CheckedFileTest, RunningOutOfFileDescriptorsIsTooManyOpenFiles) {
  Dir.Write("any", Bytes{1});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // The system's own call, as CheckedFile::Open makes it: with no
    // descriptor left, a sanitizer's checks of the thrown error could not
    // run themselves.
    platform::NativeFile file = platform::NoFile;
    ::_exit(platform::OpenForReading(Dir / "any", file) == 4 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace support

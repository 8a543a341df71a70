// Files on a POSIX system. A file that is open holds an advisory lock
// (flock) so that a second writer, in this process or another, meets a
// sharing conflict instead of mixing its bytes into the same file.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/posix/directory_index.h"
#include "platform/posix/error_mapping.h"
#include "platform/posix/test_hooks.h"
#include "platform/wildcard_match.h"

namespace platform {

namespace {

using posix::MapErrno;

int Descriptor(NativeFile file) { return static_cast<int>(file); }

// Opens with the given flags and takes the lock; on failure nothing stays open.
// The open does not wait (a FIFO without a writer would block it); on a
// regular file the non-blocking flag changes nothing. RegularOnly refuses
// anything else as access denied. Without it, a directory fails its first
// read with that same number, and a FIFO or device its first positioned
// read or does no harm.
int OpenLocked(const std::string& name, int flags, int lockMode, bool regularOnly,
               NativeFile& file) {
  file = NoFile;
  int descriptor;
  do {
    descriptor = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return MapErrno(errno, name);
  struct stat status {};
  if (regularOnly && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(descriptor);
    return ErrorAccessDenied;
  }
  int locked;
  do {
    locked = ::flock(descriptor, lockMode | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = MapErrno(errno, name);
    ::close(descriptor);
    return error;
  }
  file = descriptor;
  return 0;
}

}  // namespace

std::string ErrorText(int error) { return posix::SystemErrorText(error); }

int OpenForReading(const std::string& name, NativeFile& file) {
  const int error = OpenLocked(name, O_RDONLY, LOCK_SH, false, file);
  // '*' and '?' are legal in names here: a name holding them opens when it
  // exists as spelled. One that does not is a pattern, which no file is.
  if ((error == ErrorFileNotFound || error == ErrorPathNotFound) && HoldsWildcard(name)) {
    return ErrorInvalidName;
  }
  return error;
}

int OpenForReplacing(const std::string& name, NativeFile& file, Links links) {
  const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  int error = OpenLocked(name, O_RDWR | O_CREAT | noFollow, LOCK_EX, true, file);
  // The link itself, which O_NOFOLLOW refuses as a loop.
  if (error != 0 && noFollow != 0 && IsSymbolicLink(name)) error = ErrorAccessDenied;
  if (error == 0) posix::NoteCreated(name);
  return error;
}

int TruncateFile(NativeFile file) {
  CORVANE_TEST_HOOK(BeforeTruncate);
  if (::ftruncate(Descriptor(file), 0) != 0) return MapErrno(errno, "");
  return 0;
}

int ReadSome(NativeFile file, std::int64_t position, void* buffer, std::int32_t count,
             std::int32_t& got) {
  got = 0;
  if (CORVANE_TEST_CHECK(ReadFails, file)) return MapErrno(EIO, "");
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (got < count) {
    const auto wanted = static_cast<std::size_t>(count - got);
    const ssize_t result =
        ::pread(Descriptor(file), bytes + got, wanted, static_cast<off_t>(position + got));
    if (result < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, "");
    }
    got += static_cast<std::int32_t>(result);
    // Positioned reads work on files and block devices only, which give
    // fewer bytes than asked for only at their end: no second read to see it.
    if (static_cast<std::size_t>(result) < wanted) break;
  }
  return 0;
}

int WriteAll(NativeFile file, std::int64_t position, const void* buffer, std::int32_t count,
             std::int32_t& written) {
  CORVANE_TEST_HOOK(BeforeWrite);
  written = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (written < count) {
    const ssize_t result =
        ::pwrite(Descriptor(file), bytes + written, static_cast<size_t>(count - written),
                 static_cast<off_t>(position + written));
    if (result < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, "");
    }
    if (result == 0) break;
    written += static_cast<std::int32_t>(result);
  }
  return 0;
}

namespace {

// Copies of this size or more go through a pipe with room for all of it at
// once: the pixel data lies at other offsets within a page in the two files,
// and the system then copies far faster in large pieces than
// copy_file_range does with its own small ones. The pipe holds references
// to the file's pages, no memory of the program's.
constexpr std::int32_t PipedCopyMinimum = 1 << 20;
constexpr int PipeSize = 1 << 20;

bool CopyUnsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
         error == EBADF;
}

// How many of `wanted` bytes the target's file system takes inside the system
// after `copied`: all, unless a test has it refuse past a point (then 0, with
// errno EINVAL).
std::size_t TakenInside(std::int32_t copied, std::size_t wanted) {
  const std::int64_t limit = CORVANE_TEST_SETTING(SpliceIntoFileRefusedAfter, std::int64_t{-1});
  if (limit < 0) return wanted;
  if (copied >= limit) {
    errno = EINVAL;
    return 0;
  }
  return std::min(wanted, static_cast<std::size_t>(limit - copied));
}

// ErrorNotSupported when either half of the copy is unsupported between these
// files; `copied` then tells how far the target got, and the caller goes on
// from there.
int CopyThroughPipe(int from, off_t fromOffset, int to, off_t toOffset, std::int32_t count,
                    std::int32_t& copied) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return ErrorNotSupported;
  ::fcntl(pipeEnds[1], F_SETPIPE_SZ, PipeSize);  // a smaller pipe works too, only slower
  int error = 0;
  while (copied < count && error == 0) {
    const ssize_t filled = ::splice(from, &fromOffset, pipeEnds[1], nullptr,
                                    static_cast<size_t>(count - copied), SPLICE_F_MOVE);
    if (filled < 0) {
      if (errno == EINTR) continue;
      error = CopyUnsupported(errno) ? ErrorNotSupported : MapErrno(errno, "");
      break;
    }
    if (filled == 0) break;  // the end of the source
    for (ssize_t left = filled; left > 0;) {
      const std::size_t taken = TakenInside(copied, static_cast<std::size_t>(left));
      const ssize_t drained =
          taken == 0 ? -1 : ::splice(pipeEnds[0], nullptr, to, &toOffset, taken, SPLICE_F_MOVE);
      if (drained < 0 && errno == EINTR) continue;
      if (drained <= 0) {
        error = drained == 0             ? ErrorDiskFull
                : CopyUnsupported(errno) ? ErrorNotSupported
                                         : MapErrno(errno, "");
        break;
      }
      left -= drained;
      copied += static_cast<std::int32_t>(drained);
    }
  }
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  return error;
}

}  // namespace

int CopyBetweenFiles(NativeFile from, std::int64_t fromPosition, NativeFile to,
                     std::int64_t toPosition, std::int32_t count, std::int32_t& copied) {
  copied = 0;
  if (count >= PipedCopyMinimum) {
    const int error =
        CopyThroughPipe(Descriptor(from), static_cast<off_t>(fromPosition), Descriptor(to),
                        static_cast<off_t>(toPosition), count, copied);
    if (error != ErrorNotSupported) return error;
  }
  auto fromOffset = static_cast<off_t>(fromPosition + copied);
  auto toOffset = static_cast<off_t>(toPosition + copied);
  while (copied < count) {
    const std::size_t taken = TakenInside(copied, static_cast<std::size_t>(count - copied));
    const ssize_t result = taken == 0 ? -1
                                      : ::copy_file_range(Descriptor(from), &fromOffset,
                                                          Descriptor(to), &toOffset, taken, 0);
    if (result < 0) {
      if (errno == EINTR) continue;
      return CopyUnsupported(errno) ? ErrorNotSupported : MapErrno(errno, "");
    }
    if (result == 0) break;
    copied += static_cast<std::int32_t>(result);
  }
  return 0;
}

int FileSize(NativeFile file, std::int64_t& size) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return MapErrno(errno, "");
  size = status.st_size;
  return 0;
}

int CloseFile(NativeFile file) {
  // The descriptor is gone after close whatever it returns; EINTR is no failure.
  if (::close(Descriptor(file)) != 0 && errno != EINTR) return MapErrno(errno, "");
  return 0;
}

int CreateNewFile(const std::string& name, NativeFile& file) {
  const int error = OpenLocked(name, O_RDWR | O_CREAT | O_EXCL, LOCK_EX, true, file);
  if (error == 0) posix::NoteCreated(name);
  return error;
}

int RenameFile(const std::string& from, const std::string& to, bool replace) {
  CORVANE_TEST_HOOK(BeforeRename);
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) != 0) return MapErrno(errno, to);
  } else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return MapErrno(errno, to);
    // A file system without the flag: a second name, then the first one gone.
    if (::link(from.c_str(), to.c_str()) != 0) return MapErrno(errno, to);
    ::unlink(from.c_str());
  }
  posix::NoteCreated(to);
  return 0;
}

int CreateUnnamedFile(const std::string& directory, NativeFile& file) {
  file = NoFile;
  if (CORVANE_TEST_SETTING(UnnamedFilesUnsupported, false)) return ErrorNotSupported;
  // The name is given through /proc, without which such a file stays
  // unnamed; asked once a run.
  static const bool nameable = ::access("/proc/self/fd", F_OK) == 0;
  if (!nameable) return ErrorNotSupported;
  const int descriptor =
      ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? ErrorNotSupported
                                                                     : MapErrno(errno, directory);
  }
  file = descriptor;
  return 0;
}

int CreateScratchFile(const std::string& directory, NativeFile& file) {
  file = NoFile;
  if (CORVANE_TEST_SETTING(UnnamedFilesUnsupported, false)) return ErrorNotSupported;
  // O_EXCL: never given a name afterwards.
  const int descriptor = ::open(directory.empty() ? "." : directory.c_str(),
                                O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? ErrorNotSupported
                                                                     : MapErrno(errno, directory);
  }
  file = descriptor;
  return 0;
}

namespace {
// Whether the system names a file by its descriptor alone: it does for a
// program that may search every folder (and, on newer systems, for the one
// that made the file), else it answers as if there were no such file.
// Learnt at the first refusal; the way through /proc costs a walk of it.
std::atomic<bool> DescriptorNamingRefused{false};
}  // namespace

int NameFile(NativeFile file, const std::string& name) {
  CORVANE_TEST_HOOK(BeforeNaming);
  const bool byDescriptor = !DescriptorNamingRefused.load(std::memory_order_relaxed) &&
                            !CORVANE_TEST_SETTING(NamingByDescriptorRefused, false);
  if (byDescriptor) {
    if (::linkat(Descriptor(file), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
      posix::NoteCreated(name);
      return 0;
    }
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return MapErrno(errno, name);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(Descriptor(file));
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return MapErrno(errno, name);
  }
  // Named there where the descriptor was refused: the system's rule.
  if (byDescriptor) DescriptorNamingRefused.store(true, std::memory_order_relaxed);
  posix::NoteCreated(name);
  return 0;
}

int RemoveFile(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? 0 : MapErrno(errno, name);
}

int MakeDirectory(const std::string& name) {
  if (::mkdir(name.c_str(), 0777) == 0) {
    posix::NoteCreated(name);
    return 0;
  }
  if (errno == EEXIST && TypeOf(name) == EntryType::Directory) return 0;
  return MapErrno(errno, name);
}

int RemoveFolder(const std::string& name) {
  return ::rmdir(name.c_str()) == 0 ? 0 : MapErrno(errno, name);
}

EntryType TypeOf(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return EntryType::Missing;
  return S_ISDIR(status.st_mode) ? EntryType::Directory : EntryType::File;
}

EntryType TypeOf(const std::string& name, bool& taken, bool& plain) {
  struct stat status {};
  taken = ::lstat(name.c_str(), &status) == 0;
  plain = false;
  if (!taken || (S_ISLNK(status.st_mode) && ::stat(name.c_str(), &status) != 0)) {
    return EntryType::Missing;
  }
  plain = S_ISREG(status.st_mode);
  return S_ISDIR(status.st_mode) ? EntryType::Directory : EntryType::File;
}

void TakeRightsOf(const std::string& from, const std::string& to) {
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return;
  // The owner first: a change of owner may clear the set-id bits the mode
  // then gives back. Another user's file keeps at least its group. (A file
  // of this user and group, the usual case, needs no change of owner.)
  if ((status.st_uid != ::geteuid() || status.st_gid != ::getegid()) &&
      ::chown(to.c_str(), status.st_uid, status.st_gid) != 0) {
    [[maybe_unused]] const int kept = ::chown(to.c_str(), static_cast<uid_t>(-1), status.st_gid);
  }
  [[maybe_unused]] const int mode = ::chmod(to.c_str(), status.st_mode & 07777);
}

bool TimeIsAhead(std::int64_t time) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  constexpr std::int64_t Day = std::int64_t{86400} * 1'000'000'000;
  return time > std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec + Day;
}

bool IsSymbolicLink(const std::string& name) {
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool IdentityOf(const std::string& name, FileIdentity& identity) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return false;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return true;
}

bool IsSharedFolder(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return true;
  return (status.st_mode & (S_IWOTH | S_ISVTX)) != 0 || status.st_uid != ::geteuid();
}

std::string WorkingFolder() {
  std::vector<char> path(4096);
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() > (1u << 20)) return {};
    path.resize(2 * path.size());
  }
  return path.data();
}

std::size_t WorkingFolderDepth() {
  // Asked once a run: the programs never change their working folder.
  static const std::size_t depth = [] {
    const std::string path = WorkingFolder();
    std::size_t folders = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i] != '/' && (i == 0 || path[i - 1] == '/')) ++folders;
    }
    return folders;
  }();
  return depth;
}

bool StampOf(const std::string& name, FileStamp& stamp) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return false;
  stamp = {std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
           std::int64_t{status.st_size}};
  return true;
}

bool IsSameFile(NativeFile file, const std::string& name) {
  struct stat open {};
  struct stat named {};
  if (::fstat(Descriptor(file), &open) != 0 || ::stat(name.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace platform

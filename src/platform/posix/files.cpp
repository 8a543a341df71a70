// Files on a POSIX system. A file that is open holds an advisory lock
// (flock) so that a second writer, in this process or another, meets a
// sharing conflict instead of mixing its bytes into the same file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/error_mapping.h"

namespace platform {

namespace {

using posix::HoldsWildcard;
using posix::MapErrno;

int Descriptor(NativeFile file) { return static_cast<int>(file); }

// Opens with the given flags and takes the lock; on failure nothing stays open.
// Only regular files are taken: the open does not wait (a FIFO without a
// writer would block it), and a directory or device is refused as access
// denied. On a regular file the non-blocking flag changes nothing.
int OpenLocked(const std::string& name, int flags, int lockMode, NativeFile& file) {
  file = NoFile;
  if (HoldsWildcard(name)) return ErrorInvalidName;
  int descriptor;
  do {
    descriptor = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return MapErrno(errno, name);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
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

int OpenForReading(const std::string& name, NativeFile& file) {
  return OpenLocked(name, O_RDONLY, LOCK_SH, file);
}

int CreateForWriting(const std::string& name, NativeFile& file) {
  const int error = OpenLocked(name, O_RDWR | O_CREAT, LOCK_EX, file);
  if (error != 0) return error;
  if (::ftruncate(Descriptor(file), 0) != 0) {
    const int truncateError = MapErrno(errno, name);
    ::close(Descriptor(file));
    file = NoFile;
    return truncateError;
  }
  return 0;
}

int ReadSome(NativeFile file, std::int64_t position, void* buffer, std::int32_t count,
             std::int32_t& got) {
  got = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (got < count) {
    const ssize_t result = ::pread(Descriptor(file), bytes + got, static_cast<size_t>(count - got),
                                   static_cast<off_t>(position + got));
    if (result < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, "");
    }
    if (result == 0) break;
    got += static_cast<std::int32_t>(result);
  }
  return 0;
}

int WriteAll(NativeFile file, std::int64_t position, const void* buffer, std::int32_t count,
             std::int32_t& written) {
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

int CopyBetweenFiles(NativeFile from, std::int64_t fromPosition, NativeFile to,
                     std::int64_t toPosition, std::int32_t count, std::int32_t& copied) {
  copied = 0;
  auto fromOffset = static_cast<off_t>(fromPosition);
  auto toOffset = static_cast<off_t>(toPosition);
  while (copied < count) {
    const ssize_t result = ::copy_file_range(Descriptor(from), &fromOffset, Descriptor(to),
                                             &toOffset, static_cast<size_t>(count - copied), 0);
    if (result < 0) {
      if (errno == EINTR) continue;
      const bool unsupported = errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                               errno == EOPNOTSUPP || errno == EBADF;
      if (unsupported && copied == 0) return ErrorNotSupported;
      return MapErrno(errno, "");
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

int EraseFile(const std::string& name) {
  if (HoldsWildcard(name)) return ErrorInvalidName;
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return ErrorAccessDenied;
  if (::unlink(name.c_str()) != 0) return MapErrno(errno, name);
  return 0;
}

bool EntryExists(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0;
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::int32_t ReadFileHead(const std::string& name, void* buffer, std::int32_t count) {
  NativeFile file = NoFile;
  if (OpenForReading(name, file) != 0) return 0;
  std::int32_t got = 0;
  if (ReadSome(file, 0, buffer, count, got) != 0) got = 0;
  CloseFile(file);
  return got;
}

}  // namespace platform

/*
 * Translates errno into the layer's numbers through MapErrno, and those numbers into words through
 * SystemErrorText. Several errno values share one number, so the way back picks one of them: EROFS
 * becomes ErrorAccessDenied and then reads as EACCES.
 */
#include "platform/posix/error_mapping.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"

namespace platform::posix {

namespace {

bool DirectoryOfPathExists(const std::string& name) {
  const std::string directory = DirectoryPart(name);
  // A bare name lies in the working directory; stat would fail on the empty path.
  if (directory.empty()) return true;
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The errno a number of this layer stands for, for its text: the mapped
// numbers back, the others as they came.
int ErrnoOf(int error) {
  switch (error) {
    case ErrorFileNotFound:
    case ErrorPathNotFound:
      return ENOENT;
    case ErrorTooManyOpenFiles:
      return EMFILE;
    case ErrorAccessDenied:
      return EACCES;
    case ErrorFileExists:
      return EEXIST;
    case ErrorBrokenPipe:
      return EPIPE;
    case ErrorDiskFull:
      return ENOSPC;
    default:
      return error;
  }
}

}  // namespace

std::string SystemErrorText(int error) {
  // A lock that another program holds: flock's EWOULDBLOCK says "try again".
  if (error == ErrorSharingViolation) return "in use by another program";
  if (error == ErrorInvalidName) return "a name with '*' or '?' that no file has";
  return std::strerror(ErrnoOf(error));
}

int MapErrno(int errorNumber, const std::string& name) {
  switch (errorNumber) {
    case ENOENT:
      // For "a/b" this gives 3 when "a/" is missing, else 2. The stat behind it may change errno,
      // but errorNumber is already a copy.
      return DirectoryOfPathExists(name) ? ErrorFileNotFound : ErrorPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ErrorAccessDenied;
    case EWOULDBLOCK:
      return ErrorSharingViolation;
    case ENOSPC:
      return ErrorDiskFull;
    case EEXIST:
      return ErrorFileExists;
    // Linux numbers EPIPE 32, which is ErrorSharingViolation here: passed on unchanged, a closed
    // pipe would read as a file in use.
    case EPIPE:
      return ErrorBrokenPipe;
    default:
      return errorNumber;
  }
}

}  // namespace platform::posix

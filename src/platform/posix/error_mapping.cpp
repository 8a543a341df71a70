#include "platform/posix/error_mapping.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"

namespace platform::posix {

namespace {

bool DirectoryOfPathExists(const std::string& name) {
  const std::string directory = DirectoryPart(name);
  if (directory.empty()) return true;
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int MapErrno(int errorNumber, const std::string& name) {
  switch (errorNumber) {
    case ENOENT:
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
    case EPIPE:
      return ErrorBrokenPipe;
    default:
      return errorNumber;
  }
}

}  // namespace platform::posix

// Turns errno values into the program's error numbering.
#pragma once

#include <string>

namespace platform::posix {

// `name` is the path the failed call was given: ENOENT becomes "path not
// found" when a directory on that path is missing.
int MapErrno(int errorNumber, const std::string& name);

// strerror's words for a number of the program's numbering.
std::string SystemErrorText(int error);

}  // namespace platform::posix

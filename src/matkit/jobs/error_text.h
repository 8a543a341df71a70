// A failed file operation as matkit tells it: in the system's own words for
// the system's numbers (where the classic converter shows "File access
// denied" or "I/O error N"), in plain words for the library's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/errors.h"

namespace matkit {

std::string ErrorText(std::int32_t code);

// The same for a failure raised: a write that stopped short in the system's
// words for what stopped it (the disk full, a file-size limit).
std::string ErrorText(const support::EInOutError& error);

// Files that a name given in another letter case could mean, told as one:
// "TEX/A.MAT and TEX/a.mat, which differ only in letter case".
std::string AlikeText(const std::vector<std::string>& files);

}  // namespace matkit

// A failed file operation as matkit tells it: in the system's own words for
// the system's numbers (where the classic converter shows "File access
// denied" or "I/O error N"), in plain words for the library's own.
#pragma once

#include <cstdint>
#include <string>

namespace matkit {

std::string ErrorText(std::int32_t code);

}  // namespace matkit

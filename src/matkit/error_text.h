// A failed file operation in matkit's words: the texts people know for the
// common failures, and what the system's number means for the others that
// matkit meets (a file in use, a full disk), where the classic converter
// would show only "I/O error N".
#pragma once

#include <cstdint>
#include <string>

namespace matkit {

std::string ErrorText(std::int32_t code);

}  // namespace matkit

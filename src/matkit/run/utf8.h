// UTF-8 as matkit's texts hold it (names are UTF-8 inside the program).
#pragma once

#include <cstddef>
#include <string_view>

namespace matkit {

// The length of the well-formed UTF-8 sequence at `at`, 0 where there is
// none (a stray byte, an overlong or surrogate form, one cut short).
std::size_t Utf8Length(std::string_view text, std::size_t at);

}  // namespace matkit

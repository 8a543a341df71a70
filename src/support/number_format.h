// Numbers as the program's messages show them.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Decimal digits, with a leading '-' when negative.
std::string FormatDecimal(std::int32_t value);
// The value taken as unsigned 32-bit, upper-case digits, no leading zeros.
std::string FormatHex(std::int32_t value);
// Exactly eight upper-case digits.
std::string FormatHex8(std::uint32_t value);

}  // namespace corvane

// Numbers as the program's messages show them.
#pragma once

#include <cstdint>
#include <string>

namespace support {

// Decimal numbers are std::to_string's: digits, '-' in front when negative.
// The value taken as unsigned 32-bit, upper-case digits, no leading zeros.
std::string FormatHex(std::int32_t value);
// Exactly eight upper-case digits.
std::string FormatHex8(std::uint32_t value);
// "64 x 32": a picture's size, a height's sign (its row order) left out.
std::string SizeText(std::int32_t width, std::int32_t height);

}  // namespace support

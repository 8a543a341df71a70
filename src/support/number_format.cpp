#include "support/number_format.h"

#include <cstdio>
#include <cstdlib>

namespace support {

// No padding: 255 gives "FF", and -1 gives "FFFFFFFF".
std::string FormatHex(std::int32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

std::string FormatHex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

std::string SizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + " x " + std::to_string(std::abs(std::int64_t{height}));
}

}  // namespace support

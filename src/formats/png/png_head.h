// What a PNG file says before its image data, read without decoding it: its
// size, and the one text of a keyword (tEXt) that stands there. For a file
// that may be a sheet (matkit sheet), asked before its pixels are wanted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

struct PngHead {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::optional<std::string> Text;  // of the keyword asked for, where one stands before IDAT
};

// The longest text read: a longer one is refused, not held.
inline constexpr std::uint32_t MaxHeadText = 32u << 20;

// A file that is not a PNG file, or whose chunks before the image data are
// cut short, is refused; checksums are left to the decoder.
Result<PngHead> ReadPngHead(support::ByteSource& file, std::string_view keyword);

}  // namespace formats

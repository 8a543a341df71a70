// Paint Shop Pro's and Aseprite's palette (.pal), read and written:
//
//   line      holds
//   --------  ---------------------------------------------
//   1         "JASC-PAL"
//   2         the version, "0100"
//   3         the count of entries, which must be true
//   then      "R G B", one entry a line
//
// matkit writes CR LF line ends, as Paint Shop Pro does; it reads LF too.
#pragma once

#include <span>
#include <vector>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

inline constexpr const char* JascHeading = "JASC-PAL";

std::vector<unsigned char> EncodeJascPalette(std::span<const unsigned char> triplets);

Result<std::vector<unsigned char>> ReadJascPalette(support::ByteSource& bytes);

}  // namespace formats

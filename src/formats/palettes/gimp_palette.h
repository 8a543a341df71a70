// GIMP's palette (.gpl), read and written:
//
//   line      holds
//   --------  ---------------------------------------------
//   1         "GIMP Palette"
//   then      "Name: NAME", "Columns: N", "# comments" (passed over)
//   then      "R G B name", one entry a line (the name may be left out)
#pragma once

#include <span>
#include <string>
#include <vector>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

inline constexpr const char* GimpHeading = "GIMP Palette";

// `name` is the palette's, on its Name: line.
std::vector<unsigned char> EncodeGimpPalette(std::span<const unsigned char> triplets,
                                             const std::string& name);

Result<std::vector<unsigned char>> ReadGimpPalette(support::ByteSource& bytes);

}  // namespace formats

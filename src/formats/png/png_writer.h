// The indexed PNG that matkit's export writes: exactly the palette's
// entries (PLTE), the smallest bit depth of 1, 2, 4 and 8 that reaches
// them, rows top-down as PNG has them, and a "MAT rows" text ("bottom-up"
// or "top-down") that records how the MAT file stored them, so that import
// gives back the same MAT file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/problem.h"

namespace formats {

inline constexpr std::string_view MatRowsKeyword = "MAT rows";

// The whole file for an image of `width` x |`height`| indices stored as a
// MAT file stores them (a positive height: the bottom row first), over
// `triplets` (red, green, blue; 1 to 256 entries). With `flip` the picture
// is upside down.
Result<std::vector<unsigned char>> EncodeIndexedPng(std::int32_t width, std::int32_t height,
                                                    std::span<const unsigned char> triplets,
                                                    std::span<const unsigned char> pixels,
                                                    bool flip);

}  // namespace formats

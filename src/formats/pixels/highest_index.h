// The highest palette index among pixel bytes, one index a byte, and the
// first pixel beyond a palette.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

// The highest palette index among the `count` pixel bytes from `position`
// (0 for none), read in pieces up to the first 255: the memory taken is the
// same whatever the image's size.
unsigned char HighestIndex(support::ByteSource& bytes, std::int64_t position, std::int64_t count);

// Where `highest` is beyond a palette of `entries` entries, the first pixel
// of `indices` (rows of `columns`) that is, told by its place.
std::optional<Problem> PixelBeyondPalette(std::span<const unsigned char> indices,
                                          std::size_t columns, unsigned char highest,
                                          std::size_t entries);

}  // namespace formats

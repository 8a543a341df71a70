// The highest palette index among pixel bytes, one index a byte.
#pragma once

#include <cstdint>

#include "support/byte_source.h"

namespace formats {

// The highest palette index among the `count` pixel bytes from `position`
// (0 for none), read in pieces: the memory taken is the same whatever the
// image's size.
unsigned char HighestIndex(support::ByteSource& bytes, std::int64_t position, std::int64_t count);

}  // namespace formats

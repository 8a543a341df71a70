// Which palette entries the pixels of a texture use.
#pragma once

#include <cstdint>
#include <span>

#include "formats/pixels/entry_ranges.h"
#include "support/byte_source.h"

namespace formats {

// The indices among the `count` pixel bytes from `position`, read in
// pieces (the memory taken is the same whatever the image's size) up to
// the end or until every index is met.
EntrySet UsedEntries(support::ByteSource& bytes, std::int64_t position, std::int64_t count);
// The indices among pixel bytes in memory.
EntrySet UsedEntries(std::span<const unsigned char> pixels);

}  // namespace formats

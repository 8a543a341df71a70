#include "support/byte_source.h"

#include <algorithm>
#include <cstring>

#include "support/checked_math.h"

namespace support {

std::int32_t MemoryBytes::Size() { return CheckedNarrow(static_cast<std::int64_t>(Bytes_.size())); }

std::int32_t MemoryBytes::ReadAt(std::int32_t position, void* buffer, std::int32_t count) {
  const auto at = static_cast<std::size_t>(std::max(position, 0));
  if (at >= Bytes_.size() || count <= 0) return 0;
  const std::size_t got = std::min(Bytes_.size() - at, static_cast<std::size_t>(count));
  std::memcpy(buffer, Bytes_.data() + at, got);
  return static_cast<std::int32_t>(got);
}

}  // namespace support

#include "support/byte_source.h"

#include <algorithm>
#include <cstring>

namespace support {

std::int64_t MemoryBytes::Length() { return static_cast<std::int64_t>(Bytes_.size()); }

std::int32_t MemoryBytes::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  const auto at = static_cast<std::size_t>(std::max<std::int64_t>(position, 0));
  if (at >= Bytes_.size() || count <= 0) return 0;
  const std::size_t got = std::min(Bytes_.size() - at, static_cast<std::size_t>(count));
  std::memcpy(buffer, Bytes_.data() + at, got);
  return static_cast<std::int32_t>(got);
}

}  // namespace support

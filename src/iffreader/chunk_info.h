// An IFF entry as a walk reports it, and its identifier.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace iffreader {

using ChunkId = std::array<char, 4>;

struct ChunkInfo {
  ChunkId ID{};                 // chunk identifier, or a FORM's type
  std::int32_t Offset = 0;      // position of the entry's first byte
  std::int32_t Size = 0;        // length field, odd positive lengths made even
  std::int32_t HeaderSize = 0;  // 12 for a FORM, 8 for a chunk
};

// The identifier from its four characters, "PAL " for instance.
constexpr ChunkId MakeChunkId(const char (&text)[5]) {
  return {text[0], text[1], text[2], text[3]};
}

// Identifiers compared as four bytes, exactly, in one comparison: a walk
// makes several for each entry, and the array's own comparison is a call.
inline bool SameId(const ChunkId& a, const ChunkId& b) {
  std::uint32_t x;
  std::uint32_t y;
  std::memcpy(&x, a.data(), sizeof x);
  std::memcpy(&y, b.data(), sizeof y);
  return x == y;
}

}  // namespace iffreader

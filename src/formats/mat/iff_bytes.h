// IFF entries written byte by byte, as MAT and palette files hold them:
// four-letter identifiers, big-endian lengths, odd data padded with a zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/byte_order.h"

namespace formats {

// The room data of `length` bytes takes in an IFF file.
inline std::size_t IffPadded(std::size_t length) { return length + length % 2; }

class IffBytes {
 public:
  void Id(const char (&id)[5]) { Bytes.insert(Bytes.end(), id, id + 4); }

  void Length(std::size_t length) {
    Bytes.resize(Bytes.size() + 4);
    support::PutBigEndian32(Bytes, Bytes.size() - 4, static_cast<std::uint32_t>(length));
  }

  void Data(std::span<const unsigned char> data) {
    Bytes.insert(Bytes.end(), data.begin(), data.end());
    if (data.size() % 2 == 1) Bytes.push_back(0);
  }

  std::vector<unsigned char> Bytes;
};

}  // namespace formats

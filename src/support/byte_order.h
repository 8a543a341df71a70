// Fixed-width fields in the bytes of a file: little-endian as BMP files
// have them, big-endian as IFF lengths are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support {

// The lowest `width` bytes of `value` at `position`, the lowest first.
template <class Bytes>
void PutLittleEndian(Bytes& bytes, std::size_t position, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[position + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

// The four bytes of `value` at `position`, the highest first.
template <class Bytes>
void PutBigEndian32(Bytes& bytes, std::size_t position, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[position + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
  }
}

// The `width` bytes at `bytes`, the lowest first.
inline std::uint32_t GetLittleEndian(const unsigned char* bytes, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  return value;
}

inline std::int32_t GetBigEndian32(const unsigned char* bytes) {
  return static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) |
                                   (std::uint32_t{bytes[1]} << 16) |
                                   (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]});
}

}  // namespace support

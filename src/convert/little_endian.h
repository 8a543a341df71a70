// Little-endian fields written into the bytes of a file being made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// The lowest `width` bytes of `value` at `position`, the lowest first.
template <class Bytes>
void PutLittleEndian(Bytes& bytes, std::size_t position, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[position + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

}  // namespace corvane

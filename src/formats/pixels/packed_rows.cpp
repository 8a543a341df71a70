/*
 * Converts between one index a byte and several indices a byte, a row at a time. Both directions
 * place pixel x by the same byte and shift arithmetic, so a row packed and unpacked at one depth
 * comes back as it was.
 */
#include "formats/pixels/packed_rows.h"

#include <algorithm>

namespace formats {

std::size_t PackedRowSize(std::size_t columns, unsigned bits) { return (columns * bits + 7) / 8; }

void UnpackRow(const unsigned char* packed, std::size_t columns, unsigned bits,
               unsigned char* indices) {
  if (bits == 8) {
    std::copy_n(packed, columns, indices);
    return;
  }
  const std::size_t perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (std::size_t x = 0; x < columns; ++x) {
    // At 2 bits, 4 pixels share a byte: pixel 5 is in byte 1 at shift 8 - 2 * 2 = 4.
    const std::size_t shift = 8 - bits * (x % perByte + 1);
    indices[x] = static_cast<unsigned char>((unsigned{packed[x / perByte]} >> shift) & mask);
  }
}

void PackRow(const unsigned char* indices, std::size_t columns, unsigned bits,
             unsigned char* packed) {
  if (bits == 8) {
    std::copy_n(indices, columns, packed);
    return;
  }
  // The loop only ORs bits in, so old contents would show through. An index has to fit in `bits`,
  // or it spills into its left neighbour.
  std::fill_n(packed, PackedRowSize(columns, bits), 0);
  const std::size_t perByte = 8 / bits;
  for (std::size_t x = 0; x < columns; ++x) {
    const std::size_t shift = 8 - bits * (x % perByte + 1);
    packed[x / perByte] = static_cast<unsigned char>(packed[x / perByte] | indices[x] << shift);
  }
}

}  // namespace formats

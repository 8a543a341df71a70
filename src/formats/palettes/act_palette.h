// Photoshop's colour table (.act), read and written:
//
//   offset  width  field
//   ------  -----  ------------------------------------------------
//   0       768    256 red, green, blue triplets
//   768     2      (772-byte files only) the entries used, big-endian
//   770     2      (772-byte files only) the transparent index, FFFF: none
//
// A file of 768 bytes uses all 256 entries; a count beyond 1..256 is taken
// as the nearest of them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "support/byte_source.h"

namespace formats {

inline constexpr std::size_t ActTableSize = 3 * 256;
inline constexpr std::size_t ActWithCountSize = ActTableSize + 4;

// 256 triplets, then the count where fewer are used (no transparent index).
std::vector<unsigned char> EncodeActPalette(std::span<const unsigned char> triplets);

// The entries of a file of ActTableSize or ActWithCountSize bytes.
std::vector<unsigned char> ReadActPalette(support::ByteSource& bytes);

}  // namespace formats

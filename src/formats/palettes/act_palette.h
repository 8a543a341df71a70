// Photoshop's colour table (.act), read and written:
//
//   offset  width  field
//   ------  -----  ------------------------------------------------
//   0       768    256 red, green, blue triplets
//   768     2      (772-byte files only) the entries used, big-endian
//   770     2      (772-byte files only) the transparent index, FFFF: none
//
// A file of 768 bytes uses all 256 entries. Any file may be 768 bytes long:
// a file is taken for a colour table only where its name ends in ".act" (in
// any case), and a count of 0 or beyond 256 is refused.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

inline constexpr std::size_t ActTableSize = 3 * 256;
inline constexpr std::size_t ActWithCountSize = ActTableSize + 4;

// 256 triplets, then the count where fewer are used (no transparent index).
std::vector<unsigned char> EncodeActPalette(std::span<const unsigned char> triplets);

// Whether the file named `name`, of `length` bytes, is one.
bool IsActPalette(const std::string& name, std::int64_t length);

// The entries of a file of ActTableSize or ActWithCountSize bytes.
Result<std::vector<unsigned char>> ReadActPalette(support::ByteSource& bytes);

}  // namespace formats

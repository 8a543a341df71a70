// Rows of indices packed 1, 2, 4 or 8 bits a pixel, the leftmost pixel in
// the highest bits of its byte, as BMP and PNG files both pack them.
#pragma once

#include <cstddef>

namespace formats {

// The bytes a row of `columns` pixels packs into.
std::size_t PackedRowSize(std::size_t columns, unsigned bits);

void UnpackRow(const unsigned char* packed, std::size_t columns, unsigned bits,
               unsigned char* indices);

// Writes PackedRowSize(columns, bits) bytes, the unused bits of the last 0.
void PackRow(const unsigned char* indices, std::size_t columns, unsigned bits,
             unsigned char* packed);

}  // namespace formats

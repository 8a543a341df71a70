// The run-length codes of RLE8 and RLE4 BMP files. The data is a series of
// two-byte codes, rows bottom-up as in the file:
//
//   n c          n > 0: n pixels of index c (RLE4: the high and the low
//                nibble of c in turn)
//   0 0          end of the row
//   0 1          end of the image
//   0 2 dx dy    move dx pixels right and dy rows on
//   0 n ...      n >= 3: n indices as they stand (RLE4: two to a byte),
//                padded to an even number of bytes
//
// Pixels no code sets are index 0. A row may run on into its padding (the
// pixels up to a multiple of four bytes, as an uncompressed row has them):
// some writers code a padded row whole. Those pixels are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

// Decodes the `length` bytes of `data` from `start` into `indices` (width x
// rows, already sized); a row holds up to `paddedWidth` pixels. The data is
// read in pieces as the codes go, however long it claims to be. The fault
// that stops it, if any.
std::optional<Problem> DecodeRle(support::ByteSource& data, std::uint64_t start,
                                 std::uint64_t length, bool fourBits, std::size_t width,
                                 std::size_t paddedWidth, std::size_t rows,
                                 std::vector<unsigned char>& indices);

}  // namespace formats

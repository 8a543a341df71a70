// Swatches: a palette as an indexed PNG file for the eye, each entry a
// square of SwatchSize pixels, SwatchesARow a row, in the order of the
// indices. It is read back as any indexed image is (palette_formats.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/problem.h"

namespace formats {

inline constexpr std::int32_t SwatchSize = 16;
inline constexpr std::int32_t SwatchesARow = 16;

Result<std::vector<unsigned char>> EncodeSwatches(std::span<const unsigned char> triplets);

}  // namespace formats

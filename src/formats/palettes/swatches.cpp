/*
 * Draws a palette as a grid of flat squares whose pixel values are the palette indices themselves,
 * then encodes it as an indexed PNG. An index has to fit in one byte, so it counts on at most 256
 * entries.
 */
#include "formats/palettes/swatches.h"

#include <algorithm>

#include "formats/png/png_writer.h"

namespace formats {

Result<std::vector<unsigned char>> EncodeSwatches(std::span<const unsigned char> triplets) {
  const auto entries = static_cast<std::int32_t>(triplets.size() / 3);
  // Fewer than 16 entries make a narrower image: 5 give 80 x 16 pixels.
  const std::int32_t columns = std::min(entries, SwatchesARow);
  // Rounds up, so 17 entries take 2 rows.
  const std::int32_t rows = (entries + SwatchesARow - 1) / SwatchesARow;
  const std::int32_t width = columns * SwatchSize;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(rows * SwatchSize));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(width)) / SwatchSize;
    const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(width)) / SwatchSize;
    const std::int32_t entry = y * SwatchesARow + x;
    // Squares past the last entry show entry 0, which keeps every index inside the palette. With
    // 20 entries, pixel 4166 lies in column 4 of row 1, which would be entry 20, and gets 0.
    pixels[i] = static_cast<unsigned char>(entry < entries ? entry : 0);
  }
  return EncodeIndexedPng(width, -rows * SwatchSize, triplets, pixels, false);
}

}  // namespace formats

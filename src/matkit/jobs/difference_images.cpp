/*
 * Builds PNG bytes in memory from pictures of palette indices. A side keeps its own palette and
 * height, while the changes image gets new indices on a fixed palette of 256 entries. The last of
 * these marks changed pixels alone, so the greys computed for the rest must stay at 254 or below.
 */
#include "matkit/jobs/difference_images.h"

#include <cstdlib>

#include "formats/png/png_writer.h"
#include "matkit/jobs/mat_difference.h"

namespace matkit {

namespace {

// The changes' palette: entries 0 to 254 greys, faded to the light end so
// that the red stands out, and 255 the red.
constexpr unsigned char Changed = 255;

std::vector<unsigned char> ChangesPalette() {
  std::vector<unsigned char> palette;
  palette.reserve(3 * 256);
  for (unsigned level = 0; level < Changed; ++level) {
    // Level 0 gives 176, level 127 gives 215 and level 254 gives 255: no grey is darker than 176.
    const auto faded = static_cast<unsigned char>(176 + level * 79 / (Changed - 1));
    palette.insert(palette.end(), {faded, faded, faded});
  }
  palette.insert(palette.end(), {255, 0, 0});
  return palette;
}

// An entry's grey: its luma (ITU-R BT.601), on the 255 greys.
unsigned char GreyOf(const formats::Picture& picture, unsigned char index) {
  const std::size_t at = 3 * std::size_t{index};
  const unsigned luma = (299u * picture.Palette[at] + 587u * picture.Palette[at + 1] +
                         114u * picture.Palette[at + 2]) /
                        1000u;
  // Scaled from 0..255 to 0..254, so that white becomes 254 and never lands on the red entry.
  return static_cast<unsigned char>(luma * (Changed - 1) / 255);
}

}  // namespace

formats::Result<std::vector<unsigned char>> SideImage(const formats::Picture& picture) {
  return formats::EncodeIndexedPng(picture.Width, picture.Height, picture.Palette, picture.Indices,
                                   false);
}

formats::Result<std::vector<unsigned char>> ChangesImage(const formats::Picture& before,
                                                         const formats::Picture& after) {
  const auto rows = static_cast<std::int32_t>(std::abs(std::int64_t{before.Height}));
  std::vector<unsigned char> changes;
  changes.reserve(before.Indices.size());
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < before.Width; ++x) {
      const unsigned char was = IndexAt(before, x, y);
      changes.push_back(was == IndexAt(after, x, y) ? GreyOf(before, was) : Changed);
    }
  }
  // The negative height tells of rows stored top first, the order the loop filled them in.
  return formats::EncodeIndexedPng(before.Width, -rows, ChangesPalette(), changes, false);
}

}  // namespace matkit

/*
 * Turns an image upside down in place by swapping whole rows from the outside in. The Picture form
 * picks the buffer in use and its row length in bytes.
 */
#include "formats/pixels/picture.h"

#include <algorithm>

namespace formats {

void ReverseRows(std::vector<unsigned char>& pixels, std::size_t rowSize) {
  const std::size_t rows = rowSize == 0 ? 0 : pixels.size() / rowSize;
  // Zero rows must not reach `rows - 1`, which would wrap to a huge number. With 5 rows, 0 and 4
  // then 1 and 3 change places, and row 2 stays.
  for (std::size_t top = 0, bottom = rows == 0 ? 0 : rows - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowSize),
                     pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowSize),
                     pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowSize));
  }
}

void ReverseRows(Picture& picture) {
  if (picture.Indexed()) {
    ReverseRows(picture.Indices, static_cast<std::size_t>(picture.Width));
  } else {
    ReverseRows(picture.Colours, 4 * static_cast<std::size_t>(picture.Width));
  }
}

}  // namespace formats

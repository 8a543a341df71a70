// The standard BMP file, against the one the test builder lays out field by
// field: every width around the four-byte padding, both bit depths, both row
// orders, and the file written in parts the same as the whole.
#include "formats/bmp/bmp_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/pixels/packed_rows.h"
#include "matgen/mat_builder.h"

namespace formats {
namespace {

using matgen::Bytes;

TEST(BmpWriter, EveryWidthPaletteAndRowOrderIsTheStandardFile) {
  for (const std::uint32_t colours : {1u, 2u, 3u, 16u, 256u}) {
    for (std::int32_t width = 1; width <= 35; ++width) {
      for (const std::int32_t height : {1, 3, -2}) {
        for (const bool flip : {false, true}) {
          SCOPED_TRACE(std::to_string(colours) + " colours, " + std::to_string(width) + " x " +
                       std::to_string(height) + (flip ? ", flipped" : ""));
          matgen::MatImage image =
              matgen::SampleImage(static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(std::abs(height)), colours);
          image.Height = static_cast<std::uint32_t>(height);
          const Bytes triplets = matgen::SamplePalette(colours);
          const Bytes written = EncodeStandardBmp(width, height, triplets, image.Pixels, flip);
          ASSERT_EQ(written, matgen::ExpectedStandardBmp(image, triplets, flip));
          // The head and the rows packed one by one give the same file.
          Bytes parts = EncodeStandardBmpHead(width, height, triplets);
          const unsigned bits = StandardBmpBits(colours);
          Bytes row(StandardBmpRowSize(width, bits), 0);
          const auto rows = static_cast<std::size_t>(std::abs(height));
          for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t from = flip ? rows - 1 - r : r;
            PackRow(image.Pixels.data() + from * static_cast<std::size_t>(width),
                    static_cast<std::size_t>(width), bits, row.data());
            parts.insert(parts.end(), row.begin(), row.end());
          }
          ASSERT_EQ(parts, written);
        }
      }
    }
  }
}

}  // namespace
}  // namespace formats

// Builds PNG files of any colour type and bit depth through libspng's
// encoder, for the files import must read: matkit's own writer makes
// indexed ones only.
#pragma once

#include <spng.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "matgen/mat_builder.h"

namespace testing_support {

struct PngFixture {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t Bits = 8;
  std::uint8_t Type = SPNG_COLOR_TYPE_GRAYSCALE;
  bool Interlaced = false;
  matgen::Bytes Samples = {};  // as SPNG_FMT_PNG has them: packed rows, 16 bits host-endian
  matgen::Bytes Palette = {};  // indexed: triplets
  std::optional<spng_trns> Transparency = {};
};

matgen::Bytes MakePng(const PngFixture& fixture);

// Samples of `bits` packed into rows of `perRow`, the first in the highest
// bits; 16 bits host-endian.
matgen::Bytes PackSamples(const std::vector<unsigned>& values, std::uint32_t perRow, unsigned bits);

}  // namespace testing_support

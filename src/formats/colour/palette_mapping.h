// A picture's pixels brought onto a fixed palette, pixel by pixel:
//
// - a colour the palette holds becomes that entry. Where it holds the colour
//   at several indices, the pixel keeps the index the picture gave it when
//   that is one of them and the picture's palette is this one (every entry
//   its pixels use the same at the same index), else the one `hints` gives
//   (the index the replaced MAT file had there) when it is one of them, else
//   the lowest. So a file whose palette was only re-sorted, padded or turned
//   into colours comes back index for index;
// - any other colour becomes the nearest entry by CIELAB ΔE*76
//   (colour_space.h), the lowest index of equally near ones (of entries of
//   that same colour, the one the rule above keeps). With Dither the
//   difference is spread to the pixels not yet mapped (Floyd–Steinberg),
//   among those whose colours the palette lacks: a pixel of a colour it holds
//   is never changed, dithered or not;
// - with a TransparentIndex, a pixel of alpha below half becomes that index;
// - Reserved entries are never the nearest: they take only pixels of their
//   own exact colours (a game's glowing or see-through entries stay where
//   the picture has them, and no other colour drifts onto them). At least
//   one entry of the palette must be left free.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "formats/pixels/entry_ranges.h"
#include "formats/pixels/picture.h"

namespace formats {

struct MappingOptions {
  bool Dither = false;
  std::optional<unsigned char> TransparentIndex;
  EntrySet Reserved;
};

struct Mapping {
  std::vector<unsigned char> Indices;   // one a pixel, in the picture's order
  std::size_t Moved = 0;                // pixels of colours the palette lacks
  double LargestDifference = 0;         // ΔE*76 of the farthest of them
  std::size_t Transparent = 0;          // pixels that became TransparentIndex
  std::size_t UnmarkedTransparent = 0;  // alpha below half, without a TransparentIndex
  std::size_t ReservedKept = 0;         // pixels of a reserved entry's own colour
};

// `palette`: red, green, blue triplets, 1 to 256 entries; `hints`: empty, or
// an index a pixel.
Mapping MapOntoPalette(const Picture& picture, std::span<const unsigned char> palette,
                       std::span<const unsigned char> hints, const MappingOptions& options);

}  // namespace formats

// The indexed PNG that matkit's export writes: exactly the palette's
// entries (PLTE), the smallest bit depth of 1, 2, 4 and 8 that reaches
// them, rows top-down as PNG has them, and a "MAT rows" text ("bottom-up"
// or "top-down") that records how the MAT file stored them, so that import
// gives back the same MAT file; for a MAT file that names its palette file,
// a "MAT palette" text with that NAME, so that a copy of the image imported
// as a new texture names it too; with a key colour, a tRNS chunk that makes
// that entry see-through, and it alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/problem.h"

namespace formats {

inline constexpr std::string_view MatRowsKeyword = "MAT rows";
inline constexpr std::string_view MatPaletteKeyword = "MAT palette";
// A sheet's layout (matkit sheet): where each texture stands on it.
inline constexpr std::string_view MatSheetKeyword = "MAT sheet";

// Whether `name` can stand in a PNG text as it is: 1 to 79 printable
// Latin-1 characters (PNG's rule for keywords, kept for the text too, so
// that a reader shows it as the MAT file holds it).
bool IsRecordableName(std::string_view name);

// The whole file for an image of `width` x |`height`| indices stored as a
// MAT file stores them (a positive height: the bottom row first), over
// `triplets` (red, green, blue; 1 to 256 entries). With `flip` the picture
// is upside down. A `paletteName` that IsRecordableName is recorded. A
// `transparent` entry (below the entries) is see-through. A `sheet` layout
// (Latin-1 text) is recorded as "MAT sheet".
Result<std::vector<unsigned char>> EncodeIndexedPng(std::int32_t width, std::int32_t height,
                                                    std::span<const unsigned char> triplets,
                                                    std::span<const unsigned char> pixels,
                                                    bool flip, std::string_view paletteName = {},
                                                    std::optional<unsigned char> transparent = {},
                                                    std::string_view sheet = {});

}  // namespace formats

// Textures laid out on sheets (matkit sheet): in rows in the order given,
// each at its own size, a pixel of gap between them, a new sheet where one
// would grow beyond MaxSheetSide; and the sheet's pixels drawn from them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "matkit/jobs/sheet_layout.h"

namespace matkit {

// A side of a sheet at most: 8192 x 8192 pixels stay below the size that
// Pillow refuses to open as a possible decompression bomb.
inline constexpr std::uint32_t MaxSheetSide = 8192;

struct SheetSize {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
};

struct PackedSheet {
  SheetSize Size;
  std::vector<std::size_t> Members;  // of the sizes given, in their order
  std::vector<SheetPlace> Places;    // where each stands (its Path left empty)
};

// Sheets for textures of `sizes` (each at most MaxSheetSide a side), as
// near square as the widest allows.
std::vector<PackedSheet> PackSheets(std::span<const SheetSize> sizes);

// A texture as the sheet takes it: its indices as its MAT file stores its
// rows (bottom-up, unless `TopDown`).
struct SheetTexture {
  std::span<const unsigned char> Indices;
  bool TopDown = false;
};

// The sheet's indices, top row first: `gap` everywhere but where a texture
// stands, each the right way up.
std::vector<unsigned char> DrawSheet(const PackedSheet& sheet,
                                     std::span<const SheetTexture> textures, unsigned char gap);

}  // namespace matkit

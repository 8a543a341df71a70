#include "matkit/jobs/sheet_packing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace matkit {

std::vector<PackedSheet> PackSheets(std::span<const SheetSize> sizes) {
  // The width: that of a square holding every texture and its gap, or the
  // widest texture where that is wider.
  double area = 0;
  std::uint32_t widest = 1;
  for (const SheetSize& size : sizes) {
    area += static_cast<double>(size.Width + 1) * static_cast<double>(size.Height + 1);
    widest = std::max(widest, size.Width);
  }
  const auto square =
      static_cast<std::uint32_t>(std::min<double>(std::ceil(std::sqrt(area)), MaxSheetSide));
  const std::uint32_t width = std::max(widest, square);
  std::vector<PackedSheet> sheets;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t rowHeight = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const SheetSize& size = sizes[i];
    if (sheets.empty() || (x > 0 && x + size.Width > width)) {
      x = 0;
      y += rowHeight + (rowHeight > 0 ? 1 : 0);
      rowHeight = 0;
    }
    if (sheets.empty() || y + size.Height > MaxSheetSide) {
      sheets.emplace_back();
      x = 0;
      y = 0;
      rowHeight = 0;
    }
    PackedSheet& sheet = sheets.back();
    sheet.Members.push_back(i);
    sheet.Places.push_back({{}, x, y, size.Width, size.Height, false});
    sheet.Size.Width = std::max(sheet.Size.Width, x + size.Width);
    sheet.Size.Height = std::max(sheet.Size.Height, y + size.Height);
    rowHeight = std::max(rowHeight, size.Height);
    x += size.Width + 1;
  }
  return sheets;
}

std::vector<unsigned char> DrawSheet(const PackedSheet& sheet,
                                     std::span<const SheetTexture> textures, unsigned char gap) {
  const std::size_t columns = sheet.Size.Width;
  std::vector<unsigned char> pixels(columns * sheet.Size.Height, gap);
  for (std::size_t i = 0; i < sheet.Places.size(); ++i) {
    const SheetPlace& place = sheet.Places[i];
    const SheetTexture& texture = textures[i];
    for (std::size_t row = 0; row < place.Height; ++row) {
      const std::size_t stored = texture.TopDown ? row : place.Height - 1 - row;
      std::memcpy(pixels.data() + (place.Y + row) * columns + place.X,
                  texture.Indices.data() + stored * place.Width, place.Width);
    }
  }
  return pixels;
}

}  // namespace matkit

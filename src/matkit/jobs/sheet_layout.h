// Where each texture stands on a sheet (matkit sheet): the layout a sheet
// records as its PNG text "MAT sheet" and in its sidecar SHEET.sheet.json
// (editors such as Pillow drop PNG text on save). A layout read is never
// trusted: every name in it is a plain relative path of a MAT file, every
// place lies on the sheet.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/problem.h"

namespace matkit {

struct SheetPlace {
  std::string Path;  // below the layout's Root, parts joined by '/'
  std::uint32_t X = 0;
  std::uint32_t Y = 0;  // from the sheet's top
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  bool TopDown = false;  // the MAT file stores its top row first
};

struct SheetLayout {
  std::string Image;  // the sheet's file name, beside its sidecar
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  // The index of the gaps between textures, which none of them uses (or the
  // transparent index); none where every index is used.
  std::optional<unsigned char> Gap;
  std::array<unsigned char, 3> GapColour{};  // its red, green and blue
  std::optional<std::string> PaletteName;    // the textures' NAME; none: their own colours
  std::string PaletteFile;                   // the palette file, from the sheet's folder
  std::string Root;  // the textures' folder, from the sheet's folder ("../textures")
  std::vector<SheetPlace> Places;
};

// The sidecar's name for a sheet: "walls.png" has "walls.sheet.json".
std::string SidecarName(const std::string& sheet);
// Whether `name` is a sidecar's name, or a PNG file's, in any letter case.
bool IsSidecarName(const std::string& name);
bool IsPngName(const std::string& name);

// Whether a texture's path can stand in a layout: '/'-joined parts, each
// a bare file name (no "." or ".."), the last a MAT file's.
bool IsLayoutPath(const std::string& path);

// The layout as JSON in ASCII (a PNG text takes it as it is), a line a
// texture.
std::string LayoutText(const SheetLayout& layout);

// The layout a text records, or why it is none that matkit would write.
formats::Result<SheetLayout> ReadLayout(std::string_view text);

}  // namespace matkit

// The sheets a gallery shows (sheet_making.h): each sheet's picture with
// its textures outlined, a texture's path on hover, and a click on one
// opening that texture's large view where the gallery shows it. Plain
// markup above the tiles: a sheet is one picture, made at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace matkit {

struct ShownSheet {
  std::string Name;   // the sheet's path, as the run names it
  std::string Image;  // its copy's name in images/
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  struct Place {
    std::string Texture;  // its path, as the gallery names its tile
    std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  };
  std::vector<Place> Places;
};

// The section of the sheets; empty where there are none.
std::string SheetsMarkup(const std::vector<ShownSheet>& sheets);

}  // namespace matkit

// matkit sheet: the textures that share a palette laid out on one indexed
// PNG file on that palette, with its layout recorded in the file and in its
// sidecar (sheet_layout.h). The textures of each palette file, and those of
// each set of own colours, get a sheet of their own: SHEET.png where all
// share one palette, else SHEET-base.png after the palette's name, or after
// the first texture of own colours; a palette's textures that outgrow one
// sheet go on to the next (SHEET-base-2.png).
#pragma once

#include <string>
#include <vector>

#include "formats/problem.h"
#include "matkit/jobs/conversion_result.h"
#include "matkit/jobs/palette_source.h"
#include "matkit/jobs/sheet_layout.h"

namespace matkit {

struct SheetRequest {
  std::string Sheet;                 // SHEET.png
  std::vector<std::string> Sources;  // the MAT files, in the order they stand on a sheet
  std::vector<std::string> Paths;    // the paths named: the layout's root is their folder
  PalettePlaces Palettes;
};

struct PlannedSheet {
  std::string Path;  // of the PNG file; its sidecar beside it
  SheetLayout Layout;
  std::vector<unsigned char> Triplets;
  std::vector<unsigned char> Pixels;         // top row first
  std::optional<unsigned char> Transparent;  // the palette's key colour
  std::string PaletteShown;                  // the palette file, or the texture of own colours
};

struct LeftOut {
  std::string Source;
  formats::Problem Why;
};

struct SheetPlan {
  std::vector<PlannedSheet> Sheets;
  std::vector<LeftOut> Left;  // in the order of the sources
  // Why no sheet can be made at all (the textures on another drive).
  std::optional<std::string> Refusal;
};

SheetPlan PlanSheets(const SheetRequest& request);

// Writes the sheet and then its sidecar, each whole (whole_target.h).
ConversionResult WriteSheet(const PlannedSheet& sheet, bool force);

}  // namespace matkit

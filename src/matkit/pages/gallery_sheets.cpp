#include "matkit/pages/gallery_sheets.h"

#include <cstdio>

#include "matkit/pages/gallery_page.h"

namespace matkit {

namespace {

// A part of the sheet's side, as a percentage: the outlines scale with the
// picture however wide the page shows it.
std::string Share(std::uint32_t part, std::uint32_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f%%", 100.0 * part / whole);
  return text;
}

}  // namespace

std::string SheetsMarkup(const std::vector<ShownSheet>& sheets) {
  if (sheets.empty()) return {};
  std::string markup = "<section class=\"sheets\"><h2>Sheets</h2>\n";
  for (const ShownSheet& sheet : sheets) {
    markup += "<figure class=\"sheet\"><div class=\"sheet-picture\" style=\"aspect-ratio: " +
              std::to_string(sheet.Width) + " / " + std::to_string(sheet.Height) +
              "; width: min(100%, " + std::to_string(sheet.Width * 2) + "px)\"><img src=\"" +
              HtmlText(ImageAddress(sheet.Image)) + "\" alt=\"\">";
    for (const ShownSheet::Place& place : sheet.Places) {
      markup += "<a class=\"place\" href=\"#" + HtmlText(UrlPath(place.Texture)) + "\" title=\"" +
                HtmlText(place.Texture) + "\" style=\"left: " + Share(place.X, sheet.Width) +
                "; top: " + Share(place.Y, sheet.Height) +
                "; width: " + Share(place.Width, sheet.Width) +
                "; height: " + Share(place.Height, sheet.Height) + "\"></a>";
    }
    markup += "</div><figcaption>" + HtmlText(sheet.Name) + " · " +
              std::to_string(sheet.Places.size()) +
              (sheet.Places.size() == 1 ? " texture" : " textures") + "</figcaption></figure>\n";
  }
  return markup + "</section>\n";
}

}  // namespace matkit

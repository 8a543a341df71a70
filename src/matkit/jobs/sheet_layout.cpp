#include "matkit/jobs/sheet_layout.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "matkit/jobs/palette_source.h"
#include "matkit/jobs/problem_codes.h"
#include "platform/case_folding.h"
#include "platform/paths.h"

namespace matkit {

namespace {

using nlohmann::json;

constexpr std::string_view SidecarEnd = ".sheet.json";
constexpr int Version = 1;

std::string Text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

formats::Problem Invalid(const std::string& why) {
  return {codes::SheetInvalid, "its sheet layout " + why};
}

// The '/'-joined parts of `path`; false where one is empty or, unless
// `climbs`, is "..": a part is a bare file name (palette_source.h) or "..".
bool IsPlainRelative(const std::string& path, bool climbs) {
  if (path.empty()) return climbs;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    const std::string part = path.substr(start, end - start);
    if (!(climbs && part == "..") && (part == "." || part == ".." || !IsBareFileName(part))) {
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::uint32_t Number(const json& object, const char* key, std::uint32_t least, std::uint32_t most) {
  const json& value = object.at(key);
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() < least ||
      value.get<std::uint64_t>() > most) {
    throw std::out_of_range(std::string("\"") + key + "\" is not a number from " +
                            std::to_string(least) + " to " + std::to_string(most));
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::string String(const json& object, const char* key) {
  const json& value = object.at(key);
  if (!value.is_string()) throw std::out_of_range(std::string("\"") + key + "\" is not text");
  return value.get<std::string>();
}

SheetLayout FromJson(const json& whole) {
  if (!whole.is_object()) throw std::out_of_range("is not an object");
  if (whole.at("matkit sheet") != Version) throw std::out_of_range("is of another version");
  SheetLayout layout;
  layout.Image = String(whole, "image");
  if (!IsBareFileName(layout.Image) || !IsPngName(layout.Image)) {
    throw std::out_of_range("names no PNG file beside it as its image");
  }
  layout.Width = Number(whole, "width", 1, INT32_MAX);
  layout.Height = Number(whole, "height", 1, INT32_MAX);
  if (const json& gap = whole.at("gap"); !gap.is_null()) {
    layout.Gap = static_cast<unsigned char>(Number(gap, "index", 0, 255));
    const std::string colour = String(gap, "colour");
    unsigned red = 0, green = 0, blue = 0;
    char end = 0;
    if (colour.size() != 7 ||
        std::sscanf(colour.c_str(), "#%2x%2x%2x%c", &red, &green, &blue, &end) != 3) {
      throw std::out_of_range("gives the gap a colour that is not #rrggbb");
    }
    layout.GapColour = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                        static_cast<unsigned char>(blue)};
  }
  const json& palette = whole.at("palette");
  if (!palette.is_null()) {
    layout.PaletteName = String(palette, "name");
    layout.PaletteFile = String(palette, "file");
  }
  layout.Root = String(whole, "root");
  if (!IsPlainRelative(layout.Root, true)) {
    throw std::out_of_range("has a \"root\" that is no relative path");
  }
  const json& textures = whole.at("textures");
  if (!textures.is_array() || textures.empty()) throw std::out_of_range("lists no textures");
  std::set<std::string> names;
  for (const json& texture : textures) {
    SheetPlace place;
    place.Path = String(texture, "path");
    if (!IsLayoutPath(place.Path)) {
      throw std::out_of_range("names " + Text(place.Path) +
                              ", which is no MAT file's path below its root");
    }
    if (!names.insert(platform::FoldedCase(place.Path)).second) {
      throw std::out_of_range("names " + Text(place.Path) + " twice");
    }
    place.X = Number(texture, "x", 0, layout.Width - 1);
    place.Y = Number(texture, "y", 0, layout.Height - 1);
    place.Width = Number(texture, "width", 1, layout.Width - place.X);
    place.Height = Number(texture, "height", 1, layout.Height - place.Y);
    const std::string rows = String(texture, "rows");
    if (rows != "bottom-up" && rows != "top-down") {
      throw std::out_of_range("gives " + Text(place.Path) + " rows neither bottom-up nor top-down");
    }
    place.TopDown = rows == "top-down";
    layout.Places.push_back(std::move(place));
  }
  return layout;
}

}  // namespace

std::string SidecarName(const std::string& sheet) {
  return platform::WithoutExtension(sheet) + std::string(SidecarEnd);
}

bool IsLayoutPath(const std::string& path) {
  return IsPlainRelative(path, false) && platform::EndsInAnyCase(path, ".mat");
}

bool IsSidecarName(const std::string& name) { return platform::EndsInAnyCase(name, SidecarEnd); }

bool IsPngName(const std::string& name) { return platform::EndsInAnyCase(name, ".png"); }

std::string LayoutText(const SheetLayout& layout) {
  std::string text = "{\n  \"matkit sheet\": " + std::to_string(Version) + ",\n";
  using ordered = nlohmann::ordered_json;
  const auto field = [&](const char* key, const ordered& value) {
    text += "  " + Text(key) + ": " + Text(value) + ",\n";
  };
  field("image", layout.Image);
  field("width", layout.Width);
  field("height", layout.Height);
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", layout.GapColour[0], layout.GapColour[1],
                layout.GapColour[2]);
  field("gap", layout.Gap ? ordered{{"index", *layout.Gap}, {"colour", colour}} : ordered(nullptr));
  field("palette", layout.PaletteName
                       ? ordered{{"name", *layout.PaletteName}, {"file", layout.PaletteFile}}
                       : ordered(nullptr));
  field("root", layout.Root);
  text += "  \"textures\": [\n";
  for (std::size_t i = 0; i < layout.Places.size(); ++i) {
    const SheetPlace& place = layout.Places[i];
    const ordered texture{
        {"path", place.Path},     {"x", place.X},
        {"y", place.Y},           {"width", place.Width},
        {"height", place.Height}, {"rows", place.TopDown ? "top-down" : "bottom-up"}};
    text += "    " + Text(texture) + (i + 1 < layout.Places.size() ? ",\n" : "\n");
  }
  return text + "  ]\n}\n";
}

formats::Result<SheetLayout> ReadLayout(std::string_view text) {
  const json whole = json::parse(text.begin(), text.end(), nullptr, false);
  if (whole.is_discarded()) return Invalid("is not JSON");
  try {
    return FromJson(whole);
  } catch (const std::out_of_range& why) {
    return Invalid(why.what());
  } catch (const json::exception&) {
    return Invalid("lacks a field, or holds one of another kind");
  }
}

}  // namespace matkit

#include "matkit/jobs/sheet_making.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "formats/png/png_writer.h"
#include "matkit/jobs/mat_picture.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/jobs/sheet_packing.h"
#include "matkit/jobs/whole_target.h"
#include "platform/case_folding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace matkit {

namespace {

// The textures of one palette, as read.
struct PaletteGroup {
  std::string Suffix;  // of its sheets' names
  std::optional<std::string> Name;
  std::string File;
  std::vector<unsigned char> Triplets;
  std::optional<unsigned char> Transparent;
  std::vector<std::size_t> Members;  // of the textures read
};

struct ReadTexture {
  std::string Path;  // below the root, '/'-joined
  MatPicture Read;
};

// Whether a relative path (RelativePath's) climbs out of its folder.
bool Climbs(const std::string& relative) { return relative == ".." || relative.starts_with("../"); }

// The folder of the paths named, the deepest that holds them all: as the
// path to it from the sheet's folder, and as spelled from here; none where
// one lies on another drive than the others or the sheet.
std::optional<std::pair<std::string, std::string>> RootOf(const std::string& sheetFolder,
                                                          const std::vector<std::string>& paths) {
  std::optional<std::string> common;
  for (const std::string& path : paths) {
    const std::string folder = platform::TypeOf(path) == platform::EntryType::Directory
                                   ? path
                                   : platform::DirectoryPart(path);
    if (!common) {
      common = folder;
      continue;
    }
    for (;;) {
      const std::optional<std::string> below = platform::RelativePath(*common, folder);
      if (!below) return std::nullopt;
      if (!Climbs(*below)) break;
      common = platform::FollowPath(*common, "..");
    }
  }
  const std::optional<std::string> root = platform::RelativePath(sheetFolder, common.value_or(""));
  if (!root) return std::nullopt;
  return std::pair{*root, common.value_or("")};
}

std::string StemOf(const std::string& path) {
  return platform::BareName(platform::WithoutExtension(path));
}

bool IsUtf8(const std::string& text) {
  try {
    static_cast<void>(nlohmann::json(text).dump());
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// The index the gaps take: the palette's key colour, else the lowest entry
// no texture of the sheet uses.
std::optional<unsigned char> GapFor(const PaletteGroup& group, const std::vector<ReadTexture>& read,
                                    const std::vector<std::size_t>& members) {
  if (group.Transparent) return group.Transparent;
  std::vector<bool> used(256, false);
  for (const std::size_t member : members) {
    for (const unsigned char index : read[member].Read.Picture.Indices) used[index] = true;
  }
  const std::size_t entries = group.Triplets.size() / 3;
  for (std::size_t i = 0; i < entries; ++i) {
    if (!used[i]) return static_cast<unsigned char>(i);
  }
  return std::nullopt;
}

}  // namespace

SheetPlan PlanSheets(const SheetRequest& request) {
  SheetPlan plan;
  const std::string sheetFolder = platform::DirectoryPart(request.Sheet);
  const auto root = RootOf(sheetFolder, request.Paths);
  if (!root) {
    plan.Refusal = "the textures lie on another drive than the sheet";
    return plan;
  }
  const auto& [rootFromSheet, rootFolder] = *root;
  std::vector<ReadTexture> read;
  std::vector<PaletteGroup> groups;
  // By what a group shares: the palette file (its identity, else its path),
  // or the colours' bytes.
  std::map<std::string, std::size_t> byPalette;
  for (const std::string& source : request.Sources) {
    const std::optional<std::string> path = platform::RelativePath(rootFolder, source);
    if (!path || !IsUtf8(*path) || !IsLayoutPath(*path)) {
      plan.Left.push_back(
          {source, {codes::SheetInvalid, "a sheet cannot record its name (UTF-8, no \\ : * ?)"}});
      continue;
    }
    formats::Result<MatPicture> texture = ReadMatPicture(source, request.Palettes);
    if (!texture.Ok()) {
      plan.Left.push_back({source, texture.Error()});
      continue;
    }
    const formats::Picture& picture = texture->Picture;
    const auto rows = static_cast<std::uint32_t>(std::abs(std::int64_t{picture.Height}));
    if (static_cast<std::uint32_t>(picture.Width) > MaxSheetSide || rows > MaxSheetSide) {
      plan.Left.push_back(
          {source,
           {codes::SheetInvalid, "larger than a sheet holds (" + std::to_string(MaxSheetSide) +
                                     " pixels a side): export it alone"}});
      continue;
    }
    platform::FileIdentity identity;
    const std::string shared =
        !texture->PaletteName
            ? "colours " + std::string(picture.Palette.begin(), picture.Palette.end())
        : platform::IdentityOf(texture->PaletteFile, identity)
            ? "file " + std::to_string(identity.Volume) + ":" + std::to_string(identity.Index)
            : "path " + texture->PaletteFile;
    const std::size_t* group = &byPalette.try_emplace(shared, groups.size()).first->second;
    if (*group == groups.size()) {
      // (After the NAME, not the file's spelling, which differs between systems.)
      groups.push_back({texture->PaletteName ? *texture->PaletteName : StemOf(source),
                        texture->PaletteName,
                        texture->PaletteFile,
                        picture.Palette,
                        texture->Transparent,
                        {}});
    }
    PaletteGroup& into = groups[*group];
    // Entries made black for indices beyond the palette file stand on the
    // sheet too.
    if (picture.Palette.size() > into.Triplets.size()) into.Triplets = picture.Palette;
    into.Members.push_back(read.size());
    read.push_back({*path, std::move(*texture)});
  }
  std::set<std::string> taken;
  const std::string stem = request.Sheet.substr(0, request.Sheet.size() - 4);
  const std::string extension = request.Sheet.substr(request.Sheet.size() - 4);
  for (const PaletteGroup& group : groups) {
    std::vector<SheetSize> sizes;
    for (const std::size_t member : group.Members) {
      const formats::Picture& picture = read[member].Read.Picture;
      sizes.push_back({static_cast<std::uint32_t>(picture.Width),
                       static_cast<std::uint32_t>(std::abs(std::int64_t{picture.Height}))});
    }
    for (const PackedSheet& packed : PackSheets(sizes)) {
      std::vector<std::size_t> members;
      for (const std::size_t i : packed.Members) members.push_back(group.Members[i]);
      // The sheet's name: the one asked for where it is the only one.
      std::string name = groups.size() == 1 && taken.empty()
                             ? request.Sheet
                             : stem + "-" + group.Suffix + extension;
      for (unsigned number = 2; taken.contains(platform::FoldedCase(name)); ++number) {
        name = stem + "-" + group.Suffix + "-" + std::to_string(number) + extension;
      }
      taken.insert(platform::FoldedCase(name));
      PlannedSheet sheet;
      sheet.Path = name;
      SheetLayout& layout = sheet.Layout;
      layout.Image = platform::BareName(name);
      layout.Width = packed.Size.Width;
      layout.Height = packed.Size.Height;
      layout.Gap = GapFor(group, read, members);
      if (layout.Gap && 3u * *layout.Gap + 3 <= group.Triplets.size()) {
        std::copy_n(group.Triplets.begin() + 3 * *layout.Gap, 3, layout.GapColour.begin());
      }
      layout.PaletteName = group.Name;
      if (group.Name) {
        layout.PaletteFile = platform::RelativePath(sheetFolder, group.File).value_or(group.File);
      }
      layout.Root = rootFromSheet;
      std::vector<SheetTexture> textures;
      for (std::size_t i = 0; i < members.size(); ++i) {
        const ReadTexture& texture = read[members[i]];
        SheetPlace place = packed.Places[i];
        place.Path = texture.Path;
        place.TopDown = texture.Read.Picture.Height < 0;
        textures.push_back({texture.Read.Picture.Indices, place.TopDown});
        layout.Places.push_back(std::move(place));
      }
      sheet.Triplets = group.Triplets;
      sheet.Transparent = group.Transparent;
      sheet.Pixels = DrawSheet(packed, textures, layout.Gap.value_or(0));
      sheet.PaletteShown = group.Name ? group.File : "own colours of " + read[members.front()].Path;
      plan.Sheets.push_back(std::move(sheet));
    }
  }
  return plan;
}

ConversionResult WriteSheet(const PlannedSheet& sheet, bool force) {
  return WithFaultsAsResults([&] {
    const WholeTarget image(sheet.Path, force);
    const WholeTarget sidecar(SidecarName(sheet.Path), force);
    if (auto refused = image.Refusal()) return *refused;
    if (auto refused = sidecar.Refusal()) return *refused;
    if (const int error = platform::MakeFolderFor(sheet.Path)) {
      return Failure(
          {codes::FolderNotMade, "cannot make its folder: " + platform::ErrorText(error)});
    }
    const std::string layout = LayoutText(sheet.Layout);
    formats::Result<std::vector<unsigned char>> png = formats::EncodeIndexedPng(
        static_cast<std::int32_t>(sheet.Layout.Width),
        -static_cast<std::int32_t>(sheet.Layout.Height), sheet.Triplets, sheet.Pixels, false,
        sheet.Layout.PaletteName ? std::string_view(*sheet.Layout.PaletteName) : std::string_view(),
        sheet.Transparent, layout);
    if (!png.Ok()) return Failure(png.Error());
    ConversionResult written = image.Write(*png);
    if (written.Result != ConversionResult::Outcome::Converted) return written;
    return sidecar.Write(std::vector<unsigned char>(layout.begin(), layout.end()));
  });
}

}  // namespace matkit

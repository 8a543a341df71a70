#include "matkit/jobs/palette_usage.h"

#include <algorithm>
#include <map>

#include "platform/wildcard_match.h"

namespace matkit {

namespace {

// The palette a texture's report gives: its file, however its NAME is
// spelled, or its colours.
std::string KeyOf(const PaletteSource& palette) {
  if (palette.Origin == PaletteSource::From::MatName) return PaletteFileKey(palette.File);
  return "own:" + std::string(palette.Triplets.begin(), palette.Triplets.end());
}

}  // namespace

PackUsage UsageOf(const std::vector<FileReport>& textures) {
  PackUsage usage;
  std::map<std::string, std::size_t> palettes;  // by KeyOf, into usage.Palettes
  std::map<std::string, std::size_t> missing;   // by name, into usage.Missing
  for (const FileReport& texture : textures) {
    const PaletteSource* palette = texture.Palette ? &*texture.Palette : nullptr;
    if (palette && palette->Fault &&
        palette->Fault->Code == formats::ProblemCode::PaletteNotFound && palette->Name) {
      const auto [at, fresh] = missing.emplace(*palette->Name, usage.Missing.size());
      if (fresh) usage.Missing.push_back({*palette->Name, {}, palette->Fault->Text});
      usage.Missing[at->second].Textures.push_back(texture.Path);
      continue;
    }
    if (!palette || !texture.Problems.empty() || !texture.Used) {
      usage.Broken.push_back(texture);
      continue;
    }
    const auto [at, fresh] = palettes.emplace(KeyOf(*palette), usage.Palettes.size());
    if (fresh) {
      usage.Palettes.push_back({palette->Origin == PaletteSource::From::MatName
                                    ? SpelledOnDisk(palette->File)
                                    : std::string(),
                                palette->Name,
                                {},
                                palette->Triplets,
                                {},
                                {}});
    }
    PaletteUsage& used = usage.Palettes[at->second];
    if (palette->Name && std::find(used.Spellings.begin(), used.Spellings.end(), *palette->Name) ==
                             used.Spellings.end()) {
      used.Spellings.push_back(*palette->Name);
    }
    used.Textures.push_back(texture.Path);
    used.Used |= *texture.Used;
  }
  // Files of one name whose colours differ.
  std::map<std::string, std::vector<const PaletteUsage*>> byName;
  for (const PaletteUsage& palette : usage.Palettes) {
    if (palette.Name) byName[platform::FoldedCase(*palette.Name)].push_back(&palette);
  }
  for (const auto& [name, files] : byName) {
    bool differ = false;
    for (const PaletteUsage* file : files) differ = differ || file->Triplets != files[0]->Triplets;
    if (!differ) continue;
    NameConflict conflict{*files[0]->Name, {}};
    for (const PaletteUsage* file : files) conflict.Files.push_back(file->File);
    usage.Conflicts.push_back(std::move(conflict));
  }
  return usage;
}

// Colours red, blue, red give one group, {0, 2}; blue, met once, is left out. `order` is needed
// because the map sorts by colour bytes, not by first appearance.
std::vector<std::vector<std::size_t>> RepeatedEntries(const std::vector<unsigned char>& triplets) {
  std::map<std::string, std::vector<std::size_t>> byColour;
  std::vector<std::string> order;
  for (std::size_t entry = 0; entry < triplets.size() / 3; ++entry) {
    const std::string colour(triplets.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                             triplets.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3));
    std::vector<std::size_t>& entries = byColour[colour];
    if (entries.empty()) order.push_back(colour);
    entries.push_back(entry);
  }
  std::vector<std::vector<std::size_t>> repeated;
  for (const std::string& colour : order) {
    if (byColour[colour].size() > 1) repeated.push_back(byColour[colour]);
  }
  return repeated;
}

}  // namespace matkit

#include "corvane/external_palette.h"

#include <algorithm>
#include <vector>

#include "corvane/lines.h"
#include "iffreader/mat_layout.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_math.h"

namespace corvane {

namespace {

constexpr std::string_view PaletteExtension = ".pal";
constexpr std::string_view PaletteDirectory = "pal\\";

}  // namespace

std::string PaletteName::Text() const {
  return std::string(Field_.begin(), std::find(Field_.begin(), Field_.end(), '\0'));
}

void PaletteName::Store(std::string_view text) {
  Field_.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), Capacity), Field_.begin());
}

bool LocateExternalPalette(Console& console, const std::string& sourceName,
                           const ChunkInfo& nameEntry, ExternalPalette& found) {
  PaletteName name;
  IffReadBlock(sourceName, CheckedAdd(nameEntry.Offset, 8), name.Field(),
               std::min<std::int32_t>(nameEntry.Size, PaletteName::Capacity));
  // A name that could lead out of the working directory and pal, or to a
  // device, is never looked up.
  const bool safeName = platform::IsPlainFileName(platform::TextFromFile(name.Text()));

  // The candidates are cut as the field holds the file's own bytes, and
  // then taken as names.
  name.Store(name.Text() + std::string(PaletteExtension));
  const std::string inWorkingDirectory = name.Text();
  name.Store(std::string(PaletteDirectory) + inWorkingDirectory);
  const std::vector<std::string> candidates{platform::TextFromFile(inWorkingDirectory),
                                            platform::TextFromFile(name.Text())};
  std::size_t which = 0;
  const std::string path = safeName ? platform::LocateFile(candidates, which) : std::string();
  if (path.empty()) {
    console.WriteLine(lines::PaletteNotFound(candidates.back()));
    return false;
  }

  found.Candidate = candidates[which];
  found.Path = path;
  const std::int32_t handle = IffOpen(path);
  IffRewind(handle);
  const bool hasCmap = IffFindChunk(handle, found.Cmap, mat_layout::Cmap);
  IffClose(handle);
  if (!hasCmap) {
    console.WriteLine(lines::PaletteWithoutCmap(found.Candidate));
    return false;
  }
  return true;
}

}  // namespace corvane

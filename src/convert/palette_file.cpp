/*
 * Finds and reads palettes as red, green, blue triplets. ReadMatPalette is the way in for a
 * described MAT file: it takes the triplets from the file itself or, when the MAT holds a name,
 * searches for that palette file and reads its CMAP entry. Both ways end in ReadTriplets, which
 * seeks for itself and so does not depend on where an earlier read left the file. Missing or short
 * palettes are told through Problem texts.
 */
#include "convert/palette_file.h"

#include <algorithm>

#include "convert/mat_layout.h"
#include "platform/platform.h"

namespace corvane {

namespace {

// A folder as messages show it: "." for the working one.
std::string Shown(const std::string& folder) {
  if (folder.empty()) return ".";
  // The trailing separator is dropped, except from a folder of one character, so the root stays
  // "/".
  return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

}  // namespace

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:*?") == std::string::npos &&
         !platform::NamesWindowsDevice(name);
}

PaletteTriplets ReadTriplets(CheckedFile& file, const ChunkInfo& entry) {
  PaletteTriplets triplets;
  // Rounds down to whole triplets: a Size of 770 gives 768, and a negative one gives 0.
  const std::int32_t wanted = std::max(entry.Size, 0) / 3 * 3;
  if (wanted == 0) return triplets;
  // No more room than the file can fill: a length field may claim anything.
  const std::int64_t inFile = std::int64_t{file.Size()} - (std::int64_t{entry.Offset} + 8);
  triplets.Bytes.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(inFile, 0, wanted)));
  file.Seek(entry.Offset + 8);
  const std::int32_t got =
      file.ReadUpTo(triplets.Bytes.data(), static_cast<std::int32_t>(triplets.Bytes.size()));
  triplets.CutShort = got < wanted;
  // A read that ended inside a triplet loses the partial one: 100 bytes become 99.
  triplets.Bytes.resize(static_cast<std::size_t>(got / 3 * 3));
  return triplets;
}

PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name) {
  PaletteFileSearch search;
  if (!IsBareFileName(name)) {
    search.Problem = "palette name \"" + name + "\" is not a file name";
    return search;
  }
  // "./tex/" is "tex/": the same folder is looked in once, and named alike.
  std::string besideMat = platform::DirectoryPart(matPath);
  while (besideMat.size() >= 2 && besideMat[0] == '.' &&
         (besideMat[1] == '/' || besideMat[1] == platform::PathSeparator)) {
    besideMat.erase(0, 2);
  }
  const std::string sub = std::string("pal") + platform::PathSeparator;
  std::vector<std::string> folders;
  // The order is the search priority. When the MAT path has no folder part, the last two repeat
  // the first two and are skipped, leaving two places to look in.
  for (const std::string& folder : {besideMat, besideMat + sub, std::string(), sub}) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  std::vector<std::string> candidates;
  for (const std::string& folder : folders) {
    candidates.push_back(folder + name + ".pal");
    search.LookedIn.push_back(Shown(folder));
  }
  std::size_t which = 0;
  search.Path = platform::LocateFile(candidates, which);
  if (search.Path.empty()) {
    std::string places;
    for (const std::string& folder : search.LookedIn) {
      places += (places.empty() ? "" : ", ") + folder;
    }
    search.Problem = "palette \"" + name + "\" not found (looked in " + places + ")";
  }
  return search;
}

PaletteFileContent ReadPaletteFile(const std::string& path) {
  PaletteFileContent palette;
  CheckedFile file(path);
  file.Open();
  std::optional<ChunkInfo> cmap;
  IffWalkFile(file, [&](const ChunkInfo& entry) {
    if (SameId(entry.ID, mat_layout::Cmap)) cmap = entry;
    // Returning false once cmap is set ends the walk, so the first CMAP entry counts.
    return !cmap;
  });
  if (!cmap) {
    palette.Problem = "palette file " + path + " has no CMAP entry";
    return palette;
  }
  palette.Triplets = ReadTriplets(file, *cmap);
  if (palette.Triplets.CutShort) palette.Problem = "palette file " + path + " cut short";
  return palette;
}

MatPalette ReadMatPalette(CheckedFile& source, const MatDescription& mat) {
  MatPalette palette;
  if (!mat.PaletteName) {
    // Without a palette name the description must hold PaletteData, which is dereferenced
    // unchecked.
    palette.Triplets = ReadTriplets(source, *mat.PaletteData);
    if (palette.Triplets.CutShort) palette.Problem = "palette cut short by the end of the file";
    return palette;
  }
  palette.Name = platform::TextFromFile(*mat.PaletteName);
  palette.Search = FindPaletteFile(source.Name(), *palette.Name);
  if (palette.Search.Path.empty()) {
    palette.Problem = palette.Search.Problem;
    return palette;
  }
  PaletteFileContent read = ReadPaletteFile(palette.Search.Path);
  // Triplets are passed on even when the file was cut short, so callers must test Problem before
  // using them.
  palette.Triplets = std::move(read.Triplets);
  palette.Problem = std::move(read.Problem);
  return palette;
}

}  // namespace corvane

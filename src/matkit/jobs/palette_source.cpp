#include "matkit/jobs/palette_source.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"

namespace matkit {

using formats::Problem;
using formats::ProblemCode;

namespace {

// A folder as messages show it: "." for the working one.
std::string Shown(const std::string& folder) {
  if (folder.empty()) return ".";
  return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

// A folder as the lookup spells it: with a separator at its end, "" for the
// working one.
std::string AsFolder(const std::string& folder) {
  std::string spelled = platform::WithoutCurrentFolder(folder);
  if (spelled == ".") return {};
  if (!spelled.empty() && spelled.back() != '/' && spelled.back() != platform::PathSeparator) {
    spelled += platform::PathSeparator;
  }
  return spelled;
}

// The folders above `folder` (each ending in a separator) up to `root`,
// nearest first; none where `folder` does not lie below `root`.
std::vector<std::string> FoldersAbove(const std::string& folder, const std::string& root) {
  std::vector<std::string> above;
  if (folder.size() <= root.size() || folder.compare(0, root.size(), root) != 0) return above;
  std::string parent = folder;
  while (parent.size() > root.size()) {
    parent.pop_back();  // its separator
    const std::size_t cut = parent.find_last_of(std::string("/") + platform::PathSeparator);
    parent = cut == std::string::npos ? std::string() : parent.substr(0, cut + 1);
    if (parent.size() < root.size()) break;
    above.push_back(parent);
  }
  return above;
}

}  // namespace

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:*?") == std::string::npos &&
         !platform::NamesWindowsDevice(name);
}

PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name,
                                  const PalettePlaces& places) {
  PaletteFileSearch search;
  if (!IsBareFileName(name)) {
    search.Found = Problem{ProblemCode::PaletteNameInvalid,
                           "palette name \"" + name + "\" is not a file name"};
    return search;
  }
  // "./tex/" is "tex/": the same folder is looked in once, and named alike.
  const std::string besideMat = platform::WithoutCurrentFolder(platform::DirectoryPart(matPath));
  const std::string sub = std::string("pal") + platform::PathSeparator;
  std::vector<std::string> folders;
  const auto add = [&](const std::string& folder) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  };
  for (const std::string& folder : places.Folders) add(AsFolder(folder));
  add(besideMat);
  add(besideMat + sub);
  for (const std::string& above : FoldersAbove(besideMat, AsFolder(places.Root))) add(above + sub);
  add(std::string());
  add(sub);
  std::vector<std::string> candidates;
  for (const std::string& folder : folders) {
    candidates.push_back(folder + name + ".pal");
    search.LookedIn.push_back(Shown(folder));
  }
  std::size_t which = 0;
  std::string path = platform::LocateFile(candidates, which);
  if (path.empty()) {
    std::string lookedIn;
    for (const std::string& folder : search.LookedIn) {
      lookedIn += (lookedIn.empty() ? "" : ", ") + folder;
    }
    search.Found = Problem{ProblemCode::PaletteNotFound,
                           "palette \"" + name + "\" not found (looked in " + lookedIn + ")"};
  } else {
    search.Found = std::move(path);
  }
  return search;
}

formats::PaletteTriplets ReadPaletteFileAt(const std::string& path, std::optional<Problem>& fault) {
  support::CheckedFile file(path);
  file.Open();
  formats::Result<formats::PaletteTriplets> read = formats::ReadPaletteFile(file, path);
  if (!read.Ok()) {
    fault = read.Error();
    return {};
  }
  if (read->CutShort)
    fault = Problem{ProblemCode::PaletteCutShort, "palette file " + path + " cut short"};
  return std::move(*read);
}

MatPalette ReadMatPalette(support::CheckedFile& source, const formats::MatDescription& mat,
                          const PalettePlaces& places) {
  MatPalette palette;
  if (!mat.PaletteName) {
    palette.Triplets = formats::ReadTriplets(source, *mat.PaletteData);
    if (palette.Triplets.CutShort) {
      palette.Fault =
          Problem{ProblemCode::PaletteCutShort, "palette cut short by the end of the file"};
    }
    return palette;
  }
  palette.Name = platform::TextFromFile(*mat.PaletteName);
  palette.Search = FindPaletteFile(source.Name(), *palette.Name, places);
  if (!palette.Search.Found.Ok()) {
    palette.Fault = palette.Search.Found.Error();
    return palette;
  }
  palette.Triplets = ReadPaletteFileAt(*palette.Search.Found, palette.Fault);
  return palette;
}

}  // namespace matkit

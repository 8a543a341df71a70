/*
 * Gets the colours of a MAT file, either from the triplets stored in it or from the .pal file it
 * names. A stored name is turned into text, checked to be a bare file name and looked for beside
 * the MAT file and in the working folder; the file found is then read. A bad name, a missing
 * palette or data cut short comes back as a fault in the result, beside what was learnt before it.
 */
#include "matkit/palette_lookup.h"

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
  // Drops the closing separator, "tex/" to "tex", but leaves a lone "/" whole, as it would
  // otherwise show as nothing.
  return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

}  // namespace

bool IsBareFileName(const std::string& name) {
  // The name is appended to each folder searched, so a separator or colon in it would change where
  // the path leads.
  return !name.empty() && name.find_first_of("/\\:*?") == std::string::npos &&
         !platform::NamesWindowsDevice(name);
}

PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name) {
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
  // For "tex/a.mat" these are "tex/", "tex/pal/", "" and "pal/"; for "a.mat" the first pair equals
  // the second, leaving two.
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
  std::string path = platform::LocateFile(candidates, which);
  if (path.empty()) {
    std::string places;
    for (const std::string& folder : search.LookedIn) {
      places += (places.empty() ? "" : ", ") + folder;
    }
    search.Found = Problem{ProblemCode::PaletteNotFound,
                           "palette \"" + name + "\" not found (looked in " + places + ")"};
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
  // Unlike the failure above, this sets the fault and still returns the entries read.
  if (read->CutShort)
    fault = Problem{ProblemCode::PaletteCutShort, "palette file " + path + " cut short"};
  return std::move(*read);
}

MatPalette ReadMatPalette(support::CheckedFile& source, const formats::MatDescription& mat) {
  MatPalette palette;
  if (!mat.PaletteName) {
    // Without a name, PaletteData must be set; Name and Search keep their defaults.
    palette.Triplets = formats::ReadTriplets(source, *mat.PaletteData);
    if (palette.Triplets.CutShort) {
      palette.Fault =
          Problem{ProblemCode::PaletteCutShort, "palette cut short by the end of the file"};
    }
    return palette;
  }
  palette.Name = platform::TextFromFile(*mat.PaletteName);
  palette.Search = FindPaletteFile(source.Name(), *palette.Name);
  if (!palette.Search.Found.Ok()) {
    palette.Fault = palette.Search.Found.Error();
    return palette;
  }
  palette.Triplets = ReadPaletteFileAt(*palette.Search.Found, palette.Fault);
  return palette;
}

}  // namespace matkit

#include "matkit/jobs/palette_source.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "formats/file_kind.h"
#include "matkit/jobs/device_names.h"
#include "matkit/jobs/faults_as_problems.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/errors.h"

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

// The folders looked in as the message says them: each, but those folded
// (the climb above the working folder, or for a path from the root all but
// the nearest two above the MAT file) in one phrase that says where the
// climb ended: at the root, or at `last`, below a folder it does not enter.
std::string LookedInText(const std::vector<std::string>& shown, const std::vector<bool>& folded,
                         const std::optional<std::string>& last) {
  std::string text;
  bool said = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (folded[i] && said) continue;
    text += (text.empty() ? "" : ", ") +
            (folded[i] ? "each pal folder further up, to " + last.value_or("the root") : shown[i]);
    said = said || folded[i];
  }
  return text;
}

// The folders MATKIT_CEILING lists (as GIT_CEILING_DIRECTORIES does): the
// climb enters none of them. Read once a run; a folder that is not there
// stops nothing.
const std::set<platform::FileIdentity>& Ceilings() {
  static const std::set<platform::FileIdentity> ceilings = [] {
    std::set<platform::FileIdentity> found;
    const std::string list = platform::EnvironmentText("MATKIT_CEILING").value_or("");
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(platform::ListSeparator(), start);
      if (end == std::string::npos) end = list.size();
      if (platform::FileIdentity identity;
          end > start && platform::IdentityOf(list.substr(start, end - start), identity)) {
        found.insert(identity);
      }
      start = end + 1;
    }
    return found;
  }();
  return ceilings;
}

// Whether the climb to the palette folders above a texture stops below
// `folder`: a folder others may write or another user owns holds anyone's
// palettes, not the pack's (git and editorconfig stop alike), and a
// ceiling is where the user said to stop.
bool StopsTheClimb(const std::string& folder) {
  const std::string named = folder.empty() ? "." : folder;
  if (platform::IsSharedFolder(named)) return true;
  platform::FileIdentity identity;
  return !Ceilings().empty() && platform::IdentityOf(named, identity) &&
         Ceilings().count(identity) != 0;
}

// What the lookup learnt of each place this run, found or not: whether a
// palette file is there as spelled, and its spelling on disk in any letter
// case. A deep pack asks the places above for each texture below them; each
// is asked of the system once (without it 300 nested folders took 17 s).
class KnownPlaces {
 public:
  // StopsTheClimb, asked once a folder.
  bool Stops(const std::string& folder) {
    {
      const std::lock_guard<std::mutex> hold(Lock_);
      const auto known = Stops_.find(folder);
      if (known != Stops_.end()) return known->second;
    }
    const bool stops = StopsTheClimb(folder);
    const std::lock_guard<std::mutex> hold(Lock_);
    return Stops_.try_emplace(folder, stops).first->second;
  }

  // As platform::LocateFile: a name spelled exactly as on disk first, then
  // any in any letter case.
  std::string Locate(const std::vector<std::string>& candidates, std::size_t& which) {
    for (which = 0; which < candidates.size(); ++which) {
      if (Known(candidates[which]).Exact) return candidates[which];
    }
    for (which = 0; which < candidates.size(); ++which) {
      Place& place = Known(candidates[which]);
      const std::lock_guard<std::mutex> hold(Lock_);
      if (!place.AnyCase) {
        std::size_t one = 0;
        place.AnyCase = platform::LocateFile({candidates[which]}, one);
      }
      if (!place.AnyCase->empty()) return *place.AnyCase;
    }
    return {};
  }

 private:
  struct Place {
    bool Exact = false;
    std::optional<std::string> AnyCase;  // asked only where none is there as spelled
  };
  Place& Known(const std::string& path) {
    {
      const std::lock_guard<std::mutex> hold(Lock_);
      const auto known = Places_.find(path);
      if (known != Places_.end()) return known->second;
    }
    const bool exact = platform::FileExists(path);
    const std::lock_guard<std::mutex> hold(Lock_);
    return Places_.try_emplace(path, Place{exact, std::nullopt}).first->second;
  }

  std::mutex Lock_;
  std::map<std::string, Place> Places_;  // a map: its entries stay where they are
  std::map<std::string, bool> Stops_;
};

// At most 256 entries of `triplets`, of the `held` entries the file holds,
// on `palette`; the others dropped with a warning: a MAT file's indices
// reach no further.
void TakeEntries(PaletteSource& palette, std::vector<unsigned char> triplets, std::size_t held) {
  constexpr std::size_t most = formats::MostPaletteEntries;
  palette.HeldEntries = held;
  if (held > most) {
    palette.Warnings.push_back({ProblemCode::PaletteTruncated,
                                "palette of " + std::to_string(held) + " entries: the first " +
                                    std::to_string(most) + " written, " +
                                    std::to_string(held - most) + " dropped"});
  }
  triplets.resize(std::min(triplets.size(), 3 * most));
  palette.Triplets = std::move(triplets);
}

// The palette file a NAME found (at palette.File), read onto `palette`; a
// file that cannot be read (a pipe, /proc/self/mem) is the palette's fault,
// named as the palette file's.
void ReadNamedFile(PaletteSource& palette) {
  formats::Result<formats::PaletteTriplets> read =
      WithFaultsAsProblems([&]() -> formats::Result<formats::PaletteTriplets> {
        support::CheckedFile file(palette.File);
        file.Open();
        support::ReadAheadBytes bytes(file);  // read in one call
        return formats::ReadPaletteFile(bytes, palette.File);
      });
  if (!read.Ok()) {
    palette.Fault = read.Error();
    if (palette.Fault->Text.find(palette.File) == std::string::npos) {
      palette.Fault->Text = "palette file " + palette.File + ": " + palette.Fault->Text;
    }
    return;
  }
  if (read->CutShort) {
    palette.Fault =
        Problem{ProblemCode::PaletteCutShort, "palette file " + palette.File + " cut short"};
  }
  TakeEntries(palette, std::move(read->Bytes), read->Entries);
}

// The sidecar of the palette's file taken onto it; one that is no such
// record is the palette's fault.
void TakeUse(PaletteSource& palette, std::optional<platform::FileStamp>* stamp = nullptr) {
  formats::Result<PaletteUse> use = ReadPaletteUse(palette.File, stamp);
  if (!use.Ok()) {
    if (!palette.Fault) palette.Fault = use.Error();
    return;
  }
  palette.Use = *use;
}

void RefuseEmpty(PaletteSource& palette) {
  if (!palette.Fault && palette.Triplets.empty()) {
    palette.Fault = Problem{ProblemCode::PaletteEmpty, "the palette has no entries"};
  }
}

// The stamps of a palette file and of its sidecar before they were read.
struct Stamps {
  std::optional<platform::FileStamp> File;
  std::optional<platform::FileStamp> Use;  // none: no sidecar
};

// A palette found by NAME, read, with what stands in its way and its stamps.
PaletteSource SearchedSource(const std::string& matPath, const std::string& name,
                             const PalettePlaces& places, Stamps& stamps) {
  PaletteSource palette;
  palette.Origin = PaletteSource::From::MatName;
  palette.Name = name;
  palette.Search = FindPaletteFile(matPath, name, places);
  if (!palette.Search.Found.Ok()) {
    palette.Fault = palette.Search.Found.Error();
    return palette;
  }
  palette.File = *palette.Search.Found;
  palette.Kind = "the palette file " + palette.File + " of a MAT file";
  // Stamped before it is read: a file written while it is read is read
  // again next time.
  if (platform::FileStamp before; platform::StampOf(palette.File, before)) stamps.File = before;
  ReadNamedFile(palette);
  TakeUse(palette, &stamps.Use);
  RefuseEmpty(palette);
  return palette;
}

// The palettes found by NAME lately, by the folder, the name and the
// places looked in: the textures of a pack name one palette, which is then
// looked for and read once, not once a texture. One is taken again only
// while its file and its sidecar have the stamps they had when read; a few
// are kept, the oldest given up first.
class FoundPalettes {
 public:
  std::optional<PaletteSource> Find(const std::string& key, bool unchecked) {
    std::optional<Kept> kept;
    {
      const std::lock_guard<std::mutex> hold(Lock_);
      const auto at = std::find_if(Kept_.begin(), Kept_.end(),
                                   [&](const Kept& each) { return each.Key == key; });
      if (at == Kept_.end()) return std::nullopt;
      kept = *at;
    }
    if (unchecked) return std::move(kept->Palette);
    platform::FileStamp now;
    if (!platform::StampOf(kept->Palette.File, now) || now != *kept->Stamped.File) {
      return std::nullopt;
    }
    platform::FileStamp use;
    const bool hasUse = platform::StampOf(PaletteUseFile(kept->Palette.File), use);
    if (hasUse != kept->Stamped.Use.has_value() || (hasUse && use != *kept->Stamped.Use)) {
      return std::nullopt;
    }
    return std::move(kept->Palette);
  }
  void Keep(std::string key, const Stamps& stamps, const PaletteSource& palette) {
    const std::lock_guard<std::mutex> hold(Lock_);
    std::erase_if(Kept_, [&](const Kept& kept) { return kept.Key == key; });
    if (Kept_.size() == MostKept) Kept_.pop_front();
    Kept_.push_back({std::move(key), stamps, palette});
  }

 private:
  static constexpr std::size_t MostKept = 16;
  struct Kept {
    std::string Key;
    Stamps Stamped;  // File always
    PaletteSource Palette;
  };
  std::mutex Lock_;
  std::deque<Kept> Kept_;
};

PaletteSource NamedSource(const std::string& matPath, const std::string& name,
                          const PalettePlaces& places) {
  static FoundPalettes found;
  std::string key = platform::DirectoryPart(matPath) + '\0' + name;
  for (const std::string& folder : places.Folders) key += '\0' + folder;
  if (std::optional<PaletteSource> kept = found.Find(key, places.ReadOnce)) return std::move(*kept);
  Stamps stamps;
  PaletteSource palette = SearchedSource(matPath, name, places, stamps);
  if (!palette.Fault && stamps.File) found.Keep(std::move(key), stamps, palette);
  return palette;
}

std::string Colours(std::size_t entries) { return std::to_string(entries) + " colours"; }

}  // namespace

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:*?") == std::string::npos &&
         !platform::NamesWindowsDevice(name);
}

PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name,
                                  const PalettePlaces& places) {
  static KnownPlaces known;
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
  const std::size_t chosenFolders = folders.size();
  add(besideMat);
  add(besideMat + sub);
  const std::size_t ownFolders = folders.size();
  // The climb: the pal folder of each folder above the texture, the nearest
  // first, up to the root or to a folder it does not enter. Those within
  // the working folder come before the working folder and its pal, those
  // above it after them.
  const std::string up = std::string("..") + platform::PathSeparator;
  const bool fromRoot = !besideMat.empty() &&
                        (besideMat.front() == '/' || besideMat.front() == platform::PathSeparator ||
                         (besideMat.size() > 1 && besideMat[1] == ':'));
  std::vector<std::string> climbed;
  std::optional<std::string> last;  // where the climb stopped short of the root
  for (const std::string& above : platform::FoldersAbove(besideMat)) {
    if (known.Stops(above)) {
      last = Shown(climbed.empty() ? besideMat : climbed.back());
      break;
    }
    climbed.push_back(above);
  }
  std::vector<std::string> outside;
  for (const std::string& above : climbed) {
    if (!fromRoot && above.starts_with(up)) {
      outside.push_back(above + sub);
    } else {
      add(above + sub);
    }
  }
  const std::size_t insideEnd = folders.size();
  add(std::string());
  add(sub);
  for (const std::string& folder : outside) add(folder);
  std::vector<std::string> candidates;
  std::vector<bool> folded;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    candidates.push_back(folders[i] + name + ".pal");
    search.LookedIn.push_back(Shown(folders[i]));
    folded.push_back(fromRoot ? i >= ownFolders + 2 && i < insideEnd
                              : i >= ownFolders && folders[i].starts_with(up));
  }
  std::size_t which = 0;
  std::string path = known.Locate(candidates, which);
  if (path.empty()) {
    search.Found =
        Problem{ProblemCode::PaletteNotFound, "palette \"" + name + "\" not found (looked in " +
                                                  LookedInText(search.LookedIn, folded, last) +
                                                  "): --palette-dir DIR looks in DIR first"};
  } else {
    search.Found = std::move(path);
    search.Beside = which >= chosenFolders && which < ownFolders;
  }
  return search;
}

PaletteSource PaletteOfMat(const std::string& file, support::ByteSource& bytes,
                           const formats::MatDescription& mat, const PalettePlaces& places) {
  if (mat.PaletteName) {
    return NamedSource(file, platform::TextFromFile(*mat.PaletteName), places);
  }
  PaletteSource palette;
  palette.File = file;
  palette.Kind = "the internal palette of a MAT file";
  formats::PaletteTriplets triplets = formats::ReadTriplets(bytes, *mat.PaletteData);
  if (triplets.CutShort) {
    palette.Fault =
        Problem{ProblemCode::PaletteCutShort, "palette cut short by the end of the file"};
  }
  TakeEntries(palette, std::move(triplets.Bytes), triplets.Entries);
  RefuseEmpty(palette);
  return palette;
}

PaletteSource PaletteOfPaletteFile(formats::DecodedPalette decoded, const std::string& path) {
  PaletteSource palette;
  palette.Origin = PaletteSource::From::PaletteFile;
  palette.File = path;
  palette.Kind = std::move(decoded.Kind);
  palette.Records = std::move(decoded.Records);
  const std::size_t held = decoded.Triplets.size() / 3;
  TakeEntries(palette, std::move(decoded.Triplets), held);
  TakeUse(palette);
  return palette;
}

std::optional<std::string> PaletteFileOf(const std::string& path, const PalettePlaces& places) {
  try {
    support::CheckedFile file(path);
    file.Open();
    const formats::MatDescription mat = formats::DescribeMat(file);
    if (!mat.Readable || !mat.PaletteName) return std::nullopt;
    PaletteFileSearch search =
        FindPaletteFile(path, platform::TextFromFile(*mat.PaletteName), places);
    if (!search.Found.Ok()) return std::nullopt;
    return std::move(*search.Found);
  } catch (const support::Exception&) {
    return std::nullopt;
  }
}

std::optional<Problem> NoPaletteFileThere(const std::string& path) {
  if (auto device = NamesDevice(path)) return device;
  if (platform::TypeOf(path) == platform::EntryType::Directory) {
    return Problem{ProblemCode::PaletteMissing, "a folder, not a palette file"};
  }
  return std::nullopt;
}

formats::Result<PaletteSource> PaletteOfFile(const std::string& path, const PalettePlaces& places) {
  if (auto nothing = NoPaletteFileThere(path)) return *nothing;
  return WithFaultsAsProblems([&]() -> formats::Result<PaletteSource> {
    support::CheckedFile file(path);
    file.Open();
    support::ReadAheadBytes bytes(file);  // a small file read in one call
    if (formats::KindOf(bytes) == formats::FileKind::Mat) {
      const formats::MatDescription mat = formats::DescribeMat(bytes);
      if (!mat.PaletteData) {
        return mat.Problems.empty() ? Problem{ProblemCode::PaletteMissing, "no palette entry"}
                                    : mat.Problems.front();
      }
      PaletteSource palette = PaletteOfMat(file.Name(), bytes, mat, places);
      if (palette.Fault) return *palette.Fault;
      return palette;
    }
    formats::Result<formats::DecodedPalette> decoded = formats::DecodePalette(bytes, path);
    if (!decoded.Ok()) return decoded.Error();
    return PaletteOfPaletteFile(std::move(*decoded), path);
  });
}

formats::Result<PaletteSource> PaletteNamed(const std::string& matPath, const std::string& name,
                                            const PalettePlaces& places) {
  return WithFaultsAsProblems([&]() -> formats::Result<PaletteSource> {
    PaletteSource palette = NamedSource(matPath, name, places);
    if (palette.Fault) return *palette.Fault;
    return palette;
  });
}

std::optional<Problem> IndexBeyond(const PaletteSource& palette, unsigned char highest) {
  std::optional<Problem> beyond = formats::IndexBeyondPalette(highest, palette.Entries());
  if (beyond && palette.Name) {
    beyond->Text += " of " + palette.File + ", the first \"" + *palette.Name + "\" found";
  }
  return beyond;
}

std::optional<std::string> FoundAway(const PaletteSource& palette) {
  if (palette.Origin != PaletteSource::From::MatName || palette.Fault || palette.Search.Beside) {
    return std::nullopt;
  }
  return palette.File;
}

std::string UsedText(const PaletteSource& palette, bool fromAnotherFile) {
  const std::string colours = Colours(palette.Entries());
  if (palette.Name) return palette.File + ", " + colours;
  if (!fromAnotherFile) return "internal, " + colours;
  const bool mat = palette.Origin == PaletteSource::From::MatColours;
  return "internal, " + colours + (mat ? ", as in " : ", from ") + palette.File;
}

std::string BlackEntriesText(std::size_t entries, unsigned char highest) {
  if (entries == highest) return "entry " + std::to_string(entries);
  return "entries " + std::to_string(entries) + " to " + std::to_string(highest);
}

std::string SpelledOnDisk(const std::string& file) {
  const std::vector<std::string> spellings = platform::SpellingsOf(file);
  if (spellings.size() == 1) return spellings.front();
  return file;  // spelled as found, of several that differ in case
}

std::string PaletteFileKey(const std::string& file) {
  platform::FileIdentity identity;
  if (!platform::IdentityOf(file, identity)) return "path:" + platform::FileNameKey(file);
  return "file:" + std::to_string(identity.Volume) + ":" + std::to_string(identity.Index);
}

std::string DescribedText(const PaletteSource& palette) {
  const std::size_t entries = palette.HeldEntries;
  switch (palette.Origin) {
    case PaletteSource::From::PaletteFile: {
      std::string text = palette.Kind + ", " + std::to_string(entries) + " entries";
      for (std::size_t i = 0; i < palette.Records.size(); ++i) {
        const auto& [what, value] = palette.Records[i];
        text += i == 0 ? "; it records " : ", ";
        text += what;
        text += what == "palette" ? " \"" + platform::TextFromFile(value) + "\"" : " " + value;
      }
      return text;
    }
    case PaletteSource::From::MatColours:
      return "internal, " + Colours(entries);
    case PaletteSource::From::MatName:
      break;
  }
  if (!palette.Search.Found.Ok()) return palette.Search.Found.Error().Text;
  return "\"" + *palette.Name + "\" in " + palette.File + ", " + Colours(entries);
}

}  // namespace matkit

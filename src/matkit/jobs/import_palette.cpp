#include "matkit/jobs/import_palette.h"

#include <map>
#include <memory>
#include <mutex>

#include "formats/file_kind.h"
#include "matkit/jobs/error_text.h"
#include "matkit/jobs/palette_source.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_file.h"

namespace matkit {

using support::CheckedFile;

namespace {

std::string Colours(std::size_t entries) { return std::to_string(entries) + " colours"; }

// The size, pixels (in its row order) and, where small, bytes of the
// described MAT file `file`.
Replaced TextureOf(CheckedFile& file, const formats::MatDescription& mat) {
  Replaced texture{*mat.Width, *mat.Height, {}, {}};
  texture.Pixels.resize(static_cast<std::size_t>(formats::PixelsNeeded(*mat.Width, *mat.Height)));
  file.Seek(mat.Pixels->Offset + 8);
  file.ReadExact(texture.Pixels.data(), static_cast<std::int32_t>(texture.Pixels.size()));
  if (file.Length() <= static_cast<std::int64_t>(ImportPieceSize)) {
    texture.Bytes.resize(static_cast<std::size_t>(file.Length()));
    file.ReadAt(0, texture.Bytes.data(), static_cast<std::int32_t>(texture.Bytes.size()));
  }
  return texture;
}

// The palette a file gave, as the target takes it; one taken from another
// file than the MAT file written says which (`fromAnotherFile`).
TargetPalette TargetFrom(PaletteSource source, bool fromAnotherFile) {
  TargetPalette target;
  target.Shown = UsedText(source, fromAnotherFile);
  target.Triplets = std::move(source.Triplets);
  if (source.Name) target.Name = *source.Name;
  target.Warnings = std::move(source.Warnings);
  target.Use = source.Use;
  target.Away = FoundAway(source);
  if (source.Origin != PaletteSource::From::MatColours) target.PaletteFile = source.File;
  return target;
}

// The palette of a MAT file with its size, row order and pixels.
formats::Result<TargetPalette> MatWithPixels(CheckedFile& file, const PalettePlaces& places) {
  if (auto other = formats::WrongKind(file, {formats::FileKind::Mat})) return *other;
  const formats::MatDescription mat = formats::DescribeMat(file);
  if (!mat.Readable) return mat.Problems.front();
  PaletteSource source = PaletteOfMat(file.Name(), file, mat, places);
  if (source.Fault) return *source.Fault;
  TargetPalette target = TargetFrom(std::move(source), true);
  Replaced texture = TextureOf(file, mat);
  target.Width = texture.Width;
  target.Height = texture.Height;
  target.Pixels = std::move(texture.Pixels);
  target.FileBytes = std::move(texture.Bytes);
  return target;
}

// The palette of the file at `path` (with its pixels: a MAT file's), whose
// faults are told as that file's own.
formats::Result<TargetPalette> PaletteOfFileAt(const std::string& given, bool withPixels,
                                               const PalettePlaces& places) {
  std::string path = given;
  // A file named in another letter case than the pack's is that file.
  if (!NamesDevice(path) && platform::TypeOf(path) == platform::EntryType::Missing) {
    const std::vector<std::string> alike = platform::SpellingsOf(path);
    if (alike.size() > 1) {
      return Problem{ProblemCode::PaletteNotFound, path + ": could be " + AlikeText(alike)};
    }
    std::size_t which = 0;
    path = platform::LocateFile({path}, which);
    if (path.empty()) return Problem{ProblemCode::PaletteNotFound, given + ": no such file"};
  }
  formats::Result<TargetPalette> palette =
      WithFaultsAsProblems([&]() -> formats::Result<TargetPalette> {
        if (!withPixels) {
          formats::Result<PaletteSource> source = PaletteOfFile(path, places);
          if (!source.Ok()) return source.Error();
          return TargetFrom(std::move(*source), true);
        }
        if (auto nothing = NoPaletteFileThere(path)) return *nothing;
        CheckedFile file(path);
        file.Open();
        return MatWithPixels(file, places);
      });
  if (palette.Ok()) return palette;
  Problem problem = palette.Error();
  if (problem.Text.find(path) == std::string::npos) problem.Text = path + ": " + problem.Text;
  return problem;
}

formats::Result<TargetPalette> NamedPalette(const ImportRequest& request) {
  formats::Result<PaletteSource> source =
      PaletteNamed(request.Target, request.Palette.Argument, request.Palettes);
  if (!source.Ok()) return source.Error();
  return TargetFrom(std::move(*source), false);
}

}  // namespace

formats::Result<TargetPalette> RecordedPalette(const ImportRequest& request,
                                               const std::string& name) {
  formats::Result<PaletteSource> source =
      PaletteNamed(request.Target, platform::TextFromFile(name), request.Palettes);
  if (!source.Ok()) {
    Problem problem = source.Error();
    problem.Text = "it records the palette of the texture it was exported from: " + problem.Text +
                   "; --own-palette takes the image's own";
    return problem;
  }
  return TargetFrom(std::move(*source), false);
}

formats::Result<TargetPalette> ChoosePalette(const ImportRequest& request,
                                             const WholeTarget& target) {
  using From = PaletteChoice::From;
  switch (request.Palette.Source) {
    case From::Own:
      return TargetPalette{true, {}, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}};
    case From::Named:
      return NamedPalette(request);
    case From::FromFile:
      return PaletteOfFileAt(request.Palette.Argument, false, request.Palettes);
    case From::Onto:
      return PaletteOfFileAt(request.Palette.Argument, true, request.Palettes);
    case From::Colours: {
      TargetPalette colours;
      colours.Triplets = request.Palette.Triplets;
      colours.Height = request.Palette.Height;
      colours.Name = request.Palette.Argument;
      colours.Shown = (colours.Name.empty() ? "internal, " : "\"" + colours.Name + "\", ") +
                      Colours(colours.Triplets.size() / 3);
      return colours;
    }
    case From::Automatic:
      break;
  }
  if (!target.ReplacesFile()) {
    return TargetPalette{true, {}, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}};
  }
  formats::Result<TargetPalette> replaced = PaletteOfFileAt(request.Target, true, request.Palettes);
  if (replaced.Ok()) return replaced;
  Problem problem = replaced.Error();
  problem.Text = "the MAT file it replaces cannot give its palette: " + problem.Text +
                 "; --own-palette takes the image's own, dropping any name";
  return problem;
}

void TakeOwnPalette(TargetPalette& palette, const formats::Picture& picture) {
  palette.Triplets = picture.Palette;
  palette.Shown = "internal, " + Colours(picture.Entries());
}

std::optional<Replaced> ReplacedTexture(const ImportRequest& request, const WholeTarget& target,
                                        TargetPalette& palette) {
  if (request.Palette.Source == PaletteChoice::From::Automatic) {
    if (!palette.Height) return {};
    return Replaced{palette.Width, *palette.Height, std::move(palette.Pixels),
                    std::move(palette.FileBytes)};
  }
  if (!request.Force || !target.ReplacesFile()) return {};
  formats::Result<Replaced> read = WithFaultsAsProblems([&]() -> formats::Result<Replaced> {
    CheckedFile file(request.Target);
    file.Open();
    if (formats::WrongKind(file, {formats::FileKind::Mat})) return Problem{};
    const formats::MatDescription mat = formats::DescribeMat(file);
    if (!mat.Readable) return Problem{};
    return TextureOf(file, mat);
  });
  if (!read.Ok()) return {};
  return std::move(*read);
}

namespace {

// The palette files in the folders the lookup from a folder looks in,
// with their colours, each folder's list made once a run: a pack of new
// textures in one folder reads its palette files once, not once a texture.
class PaletteFilesAround {
 public:
  using Files = std::vector<std::pair<std::string, std::vector<unsigned char>>>;

  const Files& Of(const std::string& matPath, const PalettePlaces& places) {
    const std::string folder = platform::DirectoryPart(matPath);
    {
      const std::lock_guard<std::mutex> hold(Lock_);
      if (const auto known = Known_.find(folder); known != Known_.end()) return *known->second;
    }
    auto files = std::make_unique<Files>();
    // Any name: the folders looked in are the same for each.
    const PaletteFileSearch search = FindPaletteFile(matPath, "palette", places);
    for (const std::string& looked : search.LookedIn) {
      const std::string found = platform::LocateFolder(looked);
      if (found.empty()) continue;
      for (const platform::DirectoryEntry& entry :
           platform::FindFiles(platform::JoinPath(found, "*.pal"))) {
        if (entry.IsDirectory) continue;
        const std::string path =
            platform::WithoutCurrentFolder(platform::JoinPath(found, entry.Name));
        formats::Result<PaletteSource> palette = PaletteOfFile(path, places);
        if (palette.Ok() && !palette->Fault)
          files->emplace_back(path, std::move(palette->Triplets));
      }
    }
    const std::lock_guard<std::mutex> hold(Lock_);
    return *Known_.emplace(folder, std::move(files)).first->second;
  }

 private:
  std::mutex Lock_;
  std::map<std::string, std::unique_ptr<Files>> Known_;
};

// The first palette file in the folders the lookup from `matPath` looks
// in that holds exactly these colours.
std::optional<std::string> PaletteFileOfColours(const std::string& matPath,
                                                const std::vector<unsigned char>& triplets,
                                                const PalettePlaces& places) {
  static PaletteFilesAround around;
  for (const auto& [path, colours] : around.Of(matPath, places)) {
    if (colours == triplets) return path;
  }
  return std::nullopt;
}

}  // namespace

std::string NewTextureNote(const ImportRequest& request, const TargetPalette& palette) {
  if (!palette.Name.empty()) {
    return "new, on " + palette.Name +
           (palette.PaletteFile.empty() ? "" : " (" + palette.PaletteFile + ")");
  }
  const std::size_t colours = palette.Triplets.size() / 3;
  std::string note =
      "new, its own " + std::to_string(colours) + (colours == 1 ? " colour" : " colours");
  if (const auto file = PaletteFileOfColours(request.Target, palette.Triplets, request.Palettes)) {
    const std::string bare = platform::BareName(*file);
    note +=
        ", those of " + *file + ": --palette-name " + bare.substr(0, bare.rfind('.')) + " names it";
  }
  return note;
}

}  // namespace matkit

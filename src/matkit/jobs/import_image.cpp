#include "matkit/jobs/import_image.h"

#include <algorithm>
#include <cstdio>

#include "formats/file_kind.h"
#include "formats/image_reader.h"
#include "formats/mat/mat_writer.h"
#include "matkit/jobs/error_text.h"
#include "matkit/jobs/palette_source.h"
#include "matkit/jobs/whole_target.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/number_format.h"

namespace matkit {

using formats::Picture;
using support::CheckedFile;

namespace {

// Rows are written in pieces of about this many bytes.
constexpr std::size_t PieceSize = 1 << 20;

// The palette the new MAT file gets, and what comes with it.
struct TargetPalette {
  bool Own = false;                     // the image's own: no mapping
  std::vector<unsigned char> Triplets;  // at most 256 entries
  std::string Name;                     // not empty: the MAT file names this palette file
  std::string Shown;                    // for --verbose
  // Onto a MAT file: its row order, and its pixels where the image has its size.
  std::optional<std::int32_t> Height;
  std::int32_t Width = 0;
  std::vector<unsigned char> Pixels;
  std::vector<unsigned char> FileBytes;  // the MAT file's, where small
  std::vector<Problem> Warnings;
  PaletteUse Use;  // its file's reserved entries and key colour
};

std::string Colours(std::size_t entries) { return std::to_string(entries) + " colours"; }

// The MAT file a conversion replaces, as far as it is compared with the new one.
struct Replaced {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<unsigned char> Pixels;  // in its own row order
  std::vector<unsigned char> Bytes;   // the whole file, where small
};

// The size, pixels (in its row order) and, where small, bytes of the
// described MAT file `file`.
Replaced TextureOf(CheckedFile& file, const formats::MatDescription& mat) {
  Replaced texture{*mat.Width, *mat.Height, {}, {}};
  texture.Pixels.resize(static_cast<std::size_t>(formats::PixelsNeeded(*mat.Width, *mat.Height)));
  file.Seek(mat.Pixels->Offset + 8);
  file.ReadExact(texture.Pixels.data(), static_cast<std::int32_t>(texture.Pixels.size()));
  if (file.Length() <= static_cast<std::int64_t>(PieceSize)) {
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

// A new texture from an image that records the palette file its texture
// named (an export's copy) names that palette file too.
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
      return TargetPalette{true, {}, {}, {}, {}, 0, {}, {}, {}, {}};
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
    return TargetPalette{true, {}, {}, {}, {}, 0, {}, {}, {}, {}};
  }
  formats::Result<TargetPalette> replaced = PaletteOfFileAt(request.Target, true, request.Palettes);
  if (replaced.Ok()) return replaced;
  Problem problem = replaced.Error();
  problem.Text = "the MAT file it replaces cannot give its palette: " + problem.Text +
                 "; --own-palette takes the image's own, dropping any name";
  return problem;
}

// The MAT file at the target, where one is there to be replaced and can be
// read: the one the palette came from, else read here. Nothing to compare
// with otherwise.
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

// The note put before those on the result already.
void NoteFirst(ConversionResult& result, const std::string& note) {
  result.Note = note + (result.Note.empty() ? "" : "; " + result.Note);
}

// How the picture differs from the MAT file it replaces, shown as the
// picture is (a row order of its own reversed); on `result`. The refusal
// of a new size where the request forbids one.
std::optional<Problem> Compare(const Picture& picture, const Replaced& replaced,
                               const ImportRequest& request, ConversionResult& result) {
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{picture.Height}));
  const auto columns = static_cast<std::size_t>(picture.Width);
  if (picture.Width != replaced.Width ||
      rows != static_cast<std::size_t>(std::abs(std::int64_t{replaced.Height}))) {
    const std::string sizes = support::SizeText(replaced.Width, replaced.Height) + " -> " +
                              support::SizeText(picture.Width, picture.Height);
    if (request.SameSize) {
      return Problem{ProblemCode::PaletteMismatch,
                     "its size is not the texture's (" + sizes + "): --same-size refuses it"};
    }
    result.Against = ConversionResult::Change::Changed;
    NoteFirst(result, sizes);
    return std::nullopt;
  }
  if (picture.Indices.empty()) return std::nullopt;  // rows copied as they stand: not compared
  const bool reversed = (picture.Height > 0) != (replaced.Height > 0);
  std::size_t changed = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    const unsigned char* now = picture.Indices.data() + row * columns;
    const unsigned char* before =
        replaced.Pixels.data() + (reversed ? rows - 1 - row : row) * columns;
    for (std::size_t x = 0; x < columns; ++x) changed += now[x] != before[x] ? 1 : 0;
  }
  result.Counts.Changed = changed;
  result.Against = changed == 0 && !reversed ? ConversionResult::Change::Unchanged
                                             : ConversionResult::Change::Changed;
  NoteFirst(result,
            changed == 0 ? std::string(reversed ? "rows reversed" : "unchanged")
            : changed == rows * columns
                ? std::string("every pixel changed")
                : std::to_string(changed) + (changed == 1 ? " pixel changed" : " pixels changed"));
  return std::nullopt;
}

std::string Rounded(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The index each pixel had in a MAT file of the picture's size, where one
// is given: kept among equal colours.
std::span<const unsigned char> HintsFor(const Picture& picture, std::int32_t width,
                                        const std::vector<unsigned char>& pixels) {
  const std::size_t count = static_cast<std::size_t>(picture.Width) *
                            static_cast<std::size_t>(std::abs(std::int64_t{picture.Height}));
  if (width != picture.Width || pixels.size() != count) return {};
  return pixels;
}

// Maps the picture onto the palette, noting what moved on `result`; the
// refusal where --exact forbids it.
std::optional<Problem> MapPixels(Picture& picture, const TargetPalette& palette,
                                 std::span<const unsigned char> hints, const ImportRequest& request,
                                 ConversionResult& result) {
  const std::size_t entries = palette.Triplets.size() / 3;
  // The options given, else what the palette file's sidecar records.
  formats::MappingOptions options = request.Mapping;
  if (!options.TransparentIndex) options.TransparentIndex = palette.Use.Transparent;
  options.Reserved = request.Reserve.value_or(palette.Use.Reserved);
  const auto& transparent = options.TransparentIndex;
  if (auto unusable = PaletteUseProblem({options.Reserved, transparent}, entries)) {
    return unusable;
  }
  formats::Mapping mapping = formats::MapOntoPalette(picture, palette.Triplets, hints, options);
  result.Counts.Moved = mapping.Moved;
  result.Counts.LargestDifference = mapping.LargestDifference;
  result.Counts.Transparent = mapping.Transparent;
  result.Counts.ReservedKept = mapping.ReservedKept;
  const std::string moved =
      std::to_string(mapping.Moved) + (mapping.Moved == 1 ? " pixel" : " pixels");
  if (request.Exact && mapping.Moved > 0) {
    return Problem{ProblemCode::PaletteMismatch,
                   moved + " of colours the palette lacks (largest difference " +
                       Rounded(mapping.LargestDifference) + "): " + request.ExactRefusal};
  }
  std::vector<std::string> notes;
  if (mapping.Moved > 0) {
    notes.push_back(moved +
                    (request.Mapping.Dither ? " dithered" : " moved to the nearest colour") +
                    ", largest difference " + Rounded(mapping.LargestDifference));
  }
  if (mapping.Transparent > 0) {
    notes.push_back(std::to_string(mapping.Transparent) + " transparent pixels made index " +
                    std::to_string(*transparent));
  }
  if (mapping.ReservedKept > 0) {
    notes.push_back(std::to_string(mapping.ReservedKept) +
                    (mapping.ReservedKept == 1 ? " pixel" : " pixels") +
                    " of reserved entries' own colours kept");
  }
  for (const std::string& note : notes) {
    result.Note += (result.Note.empty() ? "" : "; ") + note;
  }
  if (mapping.UnmarkedTransparent > 0) {
    result.Warnings.push_back(
        {ProblemCode::PaletteMismatch,
         std::to_string(mapping.UnmarkedTransparent) +
             " pixels are transparent (alpha below half), mapped by their colour: "
             "--transparent-index N makes them index N"});
  }
  picture.Indices = std::move(mapping.Indices);
  return std::nullopt;
}

// Plain rows left in the source are copied from there by the system where it
// can, without passing through the program.
void WriteRows(CheckedFile* source, const Picture& picture, CheckedFile& file) {
  const auto columns = static_cast<std::size_t>(picture.Width);
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{picture.Height}));
  if (picture.Indices.empty()) {
    std::vector<char> buffer(std::min(PieceSize, columns * rows));
    source->Seek(static_cast<std::int32_t>(*picture.PlainRowsAt));
    const auto count = static_cast<std::int32_t>(columns * rows);
    if (source->CopyTo(file, count, buffer) < count) {
      throw support::EInOutError(support::CodeReadBeyondEnd);
    }
    return;
  }
  const std::size_t rowsAPiece = std::max<std::size_t>(1, PieceSize / columns);
  for (std::size_t done = 0; done < rows;) {
    const std::size_t count = std::min(rowsAPiece, rows - done);
    file.Write(picture.Indices.data() + done * columns, static_cast<std::int32_t>(count * columns));
    done += count;
  }
}

// The MAT file: small images in one piece, large ones streamed.
ConversionResult Write(const WholeTarget& target, CheckedFile* source, const Picture& picture,
                       const formats::MatContent& content) {
  const bool large = picture.Indices.empty() || picture.Indices.size() > PieceSize;
  if (!large) return target.Write(formats::EncodeMat(content, false));
  return target.Write([&](CheckedFile& file) {
    const std::vector<unsigned char> head = formats::EncodeMatHead(content);
    file.Write(head.data(), static_cast<std::int32_t>(head.size()));
    WriteRows(source, picture, file);
    if (formats::MatPixelBytes(content) % 2 == 1) file.Write("", 1);
  });
}

// Whether the MAT file written stores its rows bottom-up: onto a MAT file
// in its order, as over one replaced (but for the image's own palette and
// indices, taken as they are); a new texture in the order asked for, else
// the one its file records, else bottom-up, as the game's own textures.
bool WrittenBottomUp(const ImportRequest& request, const TargetPalette& palette,
                     const std::optional<Replaced>& replaced, const Picture& picture) {
  if (palette.Height) return *palette.Height > 0;
  if (replaced && request.Palette.Source != PaletteChoice::From::Own) return replaced->Height > 0;
  if (request.Rows != RowOrder::AsRecorded) return request.Rows == RowOrder::BottomUp;
  return !picture.RowOrderRecorded || picture.Height > 0;
}

// The picture written as the MAT file, on the palette chosen; plain rows
// left in `source` (none for a picture in memory) are copied from there.
ConversionResult WritePicture(const ImportRequest& request, const WholeTarget& target,
                              TargetPalette& palette, Picture& picture, CheckedFile* source) {
  ConversionResult result = Converted();
  result.Warnings = std::move(picture.Warnings);
  result.Warnings.insert(result.Warnings.end(), palette.Warnings.begin(), palette.Warnings.end());
  if (palette.Own) {
    if (!picture.Indexed()) {
      return Failure({ProblemCode::PaletteNeeded,
                      picture.Kind +
                          " has no palette of its own: --palette, --palette-name or --onto "
                          "names the one to map it onto"});
    }
    palette.Triplets = picture.Palette;
    palette.Shown = "internal, " + Colours(picture.Entries());
  }
  const std::optional<Replaced> replaced = ReplacedTexture(request, target, palette);
  const bool bottomUp = WrittenBottomUp(request, palette, replaced, picture);
  if (bottomUp != (picture.Height > 0)) {
    ReverseRows(picture);
    picture.Height = -picture.Height;
  }
  if (request.Flip) ReverseRows(picture);
  if (!palette.Own || request.Mapping.TransparentIndex) {
    const bool automatic = request.Palette.Source == PaletteChoice::From::Automatic;
    const std::span<const unsigned char> hints =
        automatic && replaced ? HintsFor(picture, replaced->Width, replaced->Pixels)
                              : HintsFor(picture, palette.Width, palette.Pixels);
    if (auto refusal = MapPixels(picture, palette, hints, request, result)) {
      // What moved is told with the refusal, as its text tells it.
      ConversionResult refused = Failure(*refusal);
      refused.Counts = result.Counts;
      return refused;
    }
  }
  if (replaced) {
    if (auto refusal = Compare(picture, *replaced, request, result)) return Failure(*refusal);
  }
  result.Palette = palette.Shown;
  const formats::MatContent content{picture.Width, picture.Height, palette.Triplets,
                                    platform::TextForFile(palette.Name), picture.Indices};
  if (request.DryRun) return result;
  // The same bytes as the file there: it is left as it is, its time too.
  if (replaced && !replaced->Bytes.empty() && !picture.Indices.empty() &&
      picture.Indices.size() <= PieceSize &&
      formats::EncodeMat(content, false) == replaced->Bytes) {
    return result;
  }
  ConversionResult written = Write(target, source, picture, content);
  if (written.Result != ConversionResult::Outcome::Converted) return written;
  written.Palette = std::move(result.Palette);
  written.Note = std::move(result.Note);
  written.Warnings = std::move(result.Warnings);
  written.Against = result.Against;
  written.Counts = result.Counts;
  return written;
}

ConversionResult Import(const ImportRequest& request) {
  const WholeTarget target(request.Target, request.Force);
  CheckedFile source;
  support::ReadAheadBytes bytes(source);  // a small file read in one call
  if (auto refusal = CheckSourceAndTarget(request, {formats::FileKind::Bmp, formats::FileKind::Png},
                                          source, bytes, target)) {
    return *refusal;
  }
  if (auto same = target.SameAs(source)) return *same;
  formats::Result<TargetPalette> chosen = ChoosePalette(request, target);
  if (!chosen.Ok()) return Failure(chosen.Error());
  // The plain rows of a large file are copied from the source as they stand,
  // never read, where nothing changes them.
  const bool asTheyStand = chosen->Own && !request.Flip && !request.Mapping.TransparentIndex &&
                           request.Rows == RowOrder::AsRecorded && !target.ReplacesFile();
  const bool large = bytes.Length() > static_cast<std::int64_t>(PieceSize);
  formats::Result<Picture> read = formats::ReadImage(
      bytes, formats::MaxMatPixels,
      large && asTheyStand ? formats::PixelReading::LeavePlainRows : formats::PixelReading::Read);
  if (!read.Ok()) return Failure(read.Error());
  if (request.Palette.Source == PaletteChoice::From::Automatic && chosen->Own &&
      read->RecordedPaletteName && !target.ReplacesFile()) {
    chosen = RecordedPalette(request, *read->RecordedPaletteName);
    if (!chosen.Ok()) return Failure(chosen.Error());
  }
  return WritePicture(request, target, *chosen, *read, &source);
}

ConversionResult ImportInMemory(const ImportRequest& request, Picture& picture) {
  const WholeTarget target(request.Target, request.Force);
  if (auto refusal = target.Refusal()) return *refusal;
  formats::Result<TargetPalette> chosen = ChoosePalette(request, target);
  if (!chosen.Ok()) return Failure(chosen.Error());
  return WritePicture(request, target, *chosen, picture, nullptr);
}

}  // namespace

ConversionResult ImportImage(const ImportRequest& request) {
  return WithFaultsAsResults([&] { return Import(request); });
}

ConversionResult ImportPicture(const ImportRequest& request, formats::Picture picture) {
  return WithFaultsAsResults([&] { return ImportInMemory(request, picture); });
}

std::optional<std::string> PaletteNameProblem(const std::string& name) {
  if (name.empty()) return "an empty palette name";
  if (!IsBareFileName(name)) {
    return "palette name \"" + name + "\" is not a bare file name";
  }
  if (platform::TextFromFile(platform::TextForFile(name)) != name) {
    return "palette name \"" + name + "\" holds characters this system's code page cannot write";
  }
  return std::nullopt;
}

}  // namespace matkit

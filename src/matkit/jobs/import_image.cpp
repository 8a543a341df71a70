#include "matkit/jobs/import_image.h"

#include <algorithm>
#include <cstdio>

#include "formats/file_kind.h"
#include "formats/image_reader.h"
#include "formats/mat/mat_writer.h"
#include "matkit/jobs/import_palette.h"
#include "matkit/jobs/palette_source.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/jobs/whole_target.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/number_format.h"

namespace matkit {

using formats::Picture;
using support::CheckedFile;

namespace {

// A MAT file is written over a MAT file, an empty file or a new name only:
// never over a file of another kind (notes.txt), nor over the palette file
// it maps onto, which every texture naming it would lose. (Onto the palette
// of the file replaced, the choice has read that file as a MAT file.)
std::optional<ConversionResult> ForeignTarget(const ImportRequest& request,
                                              const WholeTarget& target,
                                              const TargetPalette& palette) {
  if (!target.ReplacesFile() || request.Palette.Source == PaletteChoice::From::Automatic) {
    return std::nullopt;
  }
  const std::string& name = request.Target;
  CheckedFile file(name);
  file.Open();
  if (!palette.PaletteFile.empty() && file.IsSameFileAs(palette.PaletteFile)) {
    return Failure({codes::TargetForeign, name + " is the palette file it maps onto"});
  }
  const formats::FileKind kind = formats::KindOf(file);
  if (kind == formats::FileKind::Mat || kind == formats::FileKind::Empty) return std::nullopt;
  const std::string what = kind == formats::FileKind::Unknown ? "" : formats::KindText(kind) + ", ";
  return Failure({codes::TargetForeign,
                  name + " is " + what + "not a MAT file: import replaces MAT files only"});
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
                     "its size is not the texture's (" + sizes + "): " + request.SizeRefusal};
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
  result.Counts.Changed = static_cast<std::uint32_t>(changed);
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
  result.Counts.LargestDifference = mapping.LargestDifference;
  result.Counts.Moved = static_cast<std::uint32_t>(mapping.Moved);
  result.Counts.Transparent = static_cast<std::uint32_t>(mapping.Transparent);
  result.Counts.ReservedKept = static_cast<std::uint32_t>(mapping.ReservedKept);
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
    notes.push_back(std::to_string(mapping.Transparent) +
                    (mapping.Transparent == 1 ? " transparent pixel" : " transparent pixels") +
                    " made index " + std::to_string(*transparent));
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
             (mapping.UnmarkedTransparent == 1
                  ? " pixel is transparent (alpha below half), mapped by its colour: "
                    "--transparent-index N makes it index N"
                  : " pixels are transparent (alpha below half), mapped by their colour: "
                    "--transparent-index N makes them index N")});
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
    std::vector<char> buffer(std::min(ImportPieceSize, columns * rows));
    source->Seek(static_cast<std::int32_t>(*picture.PlainRowsAt));
    const auto count = static_cast<std::int32_t>(columns * rows);
    if (source->CopyTo(file, count, buffer) < count) {
      throw support::EInOutError(support::CodeReadBeyondEnd);
    }
    return;
  }
  const std::size_t rowsAPiece = std::max<std::size_t>(1, ImportPieceSize / columns);
  for (std::size_t done = 0; done < rows;) {
    const std::size_t count = std::min(rowsAPiece, rows - done);
    file.Write(picture.Indices.data() + done * columns, static_cast<std::int32_t>(count * columns));
    done += count;
  }
}

// The MAT file: small images in one piece, large ones streamed.
ConversionResult Write(const WholeTarget& target, CheckedFile* source, const Picture& picture,
                       const formats::MatContent& content) {
  const bool large = picture.Indices.empty() || picture.Indices.size() > ImportPieceSize;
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
    TakeOwnPalette(palette, picture);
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
  if (!target.ReplacesFile()) {
    NoteFirst(result, NewTextureNote(request, palette));
  } else if (palette.Away) {
    NoteFirst(result, "palette " + *palette.Away);
  }
  const formats::MatContent content{picture.Width, picture.Height, palette.Triplets,
                                    platform::TextForFile(palette.Name), picture.Indices};
  if (request.DryRun) return result;
  if (request.Encoded) {
    *request.Encoded = formats::EncodeMat(content, false);
    return result;
  }
  // The same bytes as the file there: it is left as it is, its time too.
  if (replaced && !replaced->Bytes.empty() && !picture.Indices.empty() &&
      picture.Indices.size() <= ImportPieceSize &&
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
  if (auto foreign = ForeignTarget(request, target, *chosen)) return *foreign;
  // The plain rows of a large file are copied from the source as they stand,
  // never read, where nothing changes them.
  const bool asTheyStand = chosen->Own && !request.Flip && !request.Mapping.TransparentIndex &&
                           request.Rows == RowOrder::AsRecorded && !target.ReplacesFile();
  const bool large = bytes.Length() > static_cast<std::int64_t>(ImportPieceSize);
  formats::Result<Picture> read = formats::ReadImage(
      bytes, formats::MaxMatPixels,
      large && asTheyStand ? formats::PixelReading::LeavePlainRows : formats::PixelReading::Read);
  if (!read.Ok()) return Failure(read.Error());
  if (read->RecordsSheet) {
    return Failure({codes::SheetInvalid,
                    "a sheet of many textures (matkit sheet), whose sidecar is not beside it: "
                    "matkit import naming it alone brings them back"});
  }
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
  if (auto foreign = ForeignTarget(request, target, *chosen)) return *foreign;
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

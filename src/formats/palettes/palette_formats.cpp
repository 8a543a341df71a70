/*
 * Picks the encoder for a chosen format, and finds the decoder for a file by looking at its
 * content. DecodePalette tries the kinds in a fixed order, the least certain test last, and
 * gathers triplets, entry count and records in locals. The empty and too-large checks then stand
 * once at the end, for all formats alike.
 */
#include "formats/palettes/palette_formats.h"

#include "formats/file_kind.h"
#include "formats/image_reader.h"
#include "formats/mat/palette_file.h"
#include "formats/palettes/act_palette.h"
#include "formats/palettes/gimp_palette.h"
#include "formats/palettes/jasc_palette.h"
#include "formats/palettes/swatches.h"

namespace formats {

namespace {

// Whether the file begins with `heading`.
bool StartsWith(support::ByteSource& bytes, const std::string& heading) {
  // A file shorter than the heading gives a smaller count from ReadAt and so does not match.
  std::string head(heading.size(), '\0');
  const std::int32_t got = bytes.ReadAt(0, head.data(), static_cast<std::int32_t>(head.size()));
  return got == static_cast<std::int32_t>(head.size()) && head == heading;
}

}  // namespace

std::string PaletteExtension(PaletteFormat format) {
  switch (format) {
    case PaletteFormat::Gimp:
      return ".gpl";
    case PaletteFormat::Act:
      return ".act";
    case PaletteFormat::Swatches:
      return ".png";
    // Both formats share ".pal", returned after the switch.
    case PaletteFormat::Mat:
    case PaletteFormat::Jasc:
      break;
  }
  return ".pal";
}

// Only the GIMP format uses the name. Mat leaves the switch for the palette file encoder at the
// end.
Result<std::vector<unsigned char>> EncodePalette(PaletteFormat format,
                                                 std::span<const unsigned char> triplets,
                                                 const std::string& name) {
  switch (format) {
    case PaletteFormat::Gimp:
      return EncodeGimpPalette(triplets, name);
    case PaletteFormat::Jasc:
      return EncodeJascPalette(triplets);
    case PaletteFormat::Act:
      return EncodeActPalette(triplets);
    case PaletteFormat::Swatches:
      return EncodeSwatches(triplets);
    case PaletteFormat::Mat:
      break;
  }
  return EncodePaletteFile(triplets);
}

// The order of the tests matters: the text headings are looked for before other known kinds are
// refused, and the ACT test, which sees only name and length, runs once all others have failed.
Result<DecodedPalette> DecodePalette(support::ByteSource& bytes, const std::string& name,
                                     std::size_t maxPixels) {
  Result<std::vector<unsigned char>> read = std::vector<unsigned char>{};
  std::optional<std::size_t> held;  // the entries a palette file's CMAP holds, of which are read
  std::string kind;
  ImageRecords records;
  const FileKind fileKind = KindOf(bytes);
  if (fileKind == FileKind::PaletteFile) {
    Result<PaletteTriplets> file = ReadPaletteFile(bytes, name);
    if (!file.Ok()) return file.Error();
    // A palette file that ends early is refused here, although ReadPaletteFile returns the
    // triplets it could read.
    if (file->CutShort) {
      return Problem{ProblemCode::PaletteCutShort, "cut short inside its CMAP entry"};
    }
    read = std::move(file->Bytes);
    // ReadTriplets stops at 256 entries, so the size of read cannot show that a file holds more.
    // With 300 in the CMAP, read has 256 and held 300, and the limit below refuses it.
    held = file->Entries;
    kind = "a MAT palette file";
  } else if (fileKind == FileKind::Bmp || fileKind == FileKind::Png) {
    Result<Picture> image = ReadImage(bytes, maxPixels);
    if (!image.Ok()) return image.Error();
    if (!image->Indexed()) {
      return Problem{ProblemCode::PaletteMissing, image->Kind + " has no palette"};
    }
    read = std::move(image->Palette);
    kind = image->Kind;
    // A BMP file's height always tells a row order: only a PNG file's text
    // is a record worth telling.
    if (fileKind == FileKind::Png && image->RowOrderRecorded) {
      // A positive height stands for rows stored bottom-up, any other for top-down.
      records.emplace_back("rows", image->Height > 0 ? "bottom-up" : "top-down");
    }
    if (image->RecordedPaletteName) records.emplace_back("palette", *image->RecordedPaletteName);
  } else if (StartsWith(bytes, GimpHeading)) {
    read = ReadGimpPalette(bytes);
    kind = "a GIMP palette";
  } else if (StartsWith(bytes, JascHeading)) {
    read = ReadJascPalette(bytes);
    kind = "a JASC palette";
  } else if (fileKind != FileKind::Unknown) {
    // Comes before the ACT test, so a file of a known kind that happens to be 768 bytes long and
    // named ".act" is not read as a colour table.
    return Problem{ProblemCode::PaletteMissing,
                   KindText(fileKind) + ", not a palette file matkit reads"};
  } else if (IsActPalette(name, bytes.Length())) {
    read = ReadActPalette(bytes);
    kind = "a Photoshop colour table";
  } else {
    return Problem{ProblemCode::PaletteMissing,
                   "no palette file matkit reads (MAT, GIMP, JASC, ACT, or an indexed BMP or PNG "
                   "file)"};
  }
  // Errors of the GIMP, JASC and ACT readers are all passed on here; the branches above only store
  // the result. Reading through read before this check would be wrong on failure.
  if (!read.Ok()) return read.Error();
  const std::size_t entries = held.value_or(read->size() / 3);
  if (entries == 0) return Problem{ProblemCode::PaletteEmpty, "a palette without entries"};
  // The text readers set no limit on entries, so this is also where a GIMP or JASC file of 257 is
  // refused.
  if (entries > MostPaletteEntries) {
    return Problem{ProblemCode::PaletteTooLarge,
                   "a palette of " + std::to_string(entries) +
                       " entries, more than the 256 a MAT file's indices reach"};
  }
  return DecodedPalette{std::move(*read), std::move(kind), std::move(records)};
}

}  // namespace formats

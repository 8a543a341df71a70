/*
 * Converts a palette BMP file into a MAT file, with either its colours or the name of a palette
 * file inside. Import checks source and target, reads the image, compares a named palette file
 * with the image's colours, and writes last, so a fault in the checks leaves the target unwritten.
 * The pixels travel in one of two ways: as indices in memory, or, for large plain images, left in
 * the open source until WriteRows copies them. The source must therefore stay open until the write
 * is done. ImportBmp turns raised faults into results.
 */
#include "matkit/import_bmp.h"

#include <algorithm>

#include "formats/bmp_reader.h"
#include "formats/file_kind.h"
#include "formats/mat_writer.h"
#include "matkit/palette_lookup.h"
#include "matkit/whole_target.h"
#include "platform/text.h"
#include "support/checked_file.h"

namespace matkit {

using formats::BmpImage;
using support::CheckedFile;

namespace {

// Rows are written in pieces of about this many bytes.
constexpr std::size_t PieceSize = 1 << 20;

// The image's rows in the order of the file, or the reverse with `flip`;
// plain rows left in the source (never with `flip`) are copied from there by
// the system where it can, without passing through the program.
void WriteRows(CheckedFile& source, const BmpImage& image, bool flip, CheckedFile& file) {
  const auto columns = static_cast<std::size_t>(image.Width);
  // A BMP height may be negative, for rows stored from the top down. It is widened before abs
  // because the lowest 32-bit value has no positive counterpart in 32 bits.
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{image.Height}));
  if (image.Indices.empty()) {
    std::vector<char> buffer(std::min(PieceSize, columns * rows));
    source.Seek(static_cast<std::int32_t>(*image.PlainRowsAt));
    const auto count = static_cast<std::int32_t>(columns * rows);
    // A source that ends early raises an error here, which ImportBmp returns as a result, rather
    // than leaving a MAT file with rows missing.
    if (source.CopyTo(file, count, buffer) < count) {
      throw support::EInOutError(support::CodeReadBeyondEnd);
    }
    return;
  }
  // At 1000 columns a piece holds 1048 rows. A row wider than PieceSize would give 0 and the loop
  // would never advance, hence at least one row.
  const std::size_t rowsAPiece = std::max<std::size_t>(1, PieceSize / columns);
  std::vector<unsigned char> piece;
  for (std::size_t done = 0; done < rows;) {
    const std::size_t count = std::min(rowsAPiece, rows - done);
    const unsigned char* from = image.Indices.data() + done * columns;
    if (flip) {
      piece.resize(count * columns);
      for (std::size_t row = 0; row < count; ++row) {
        // Output row done + row comes from the mirrored place in the image: with 2500 rows and
        // 1048 done, the next piece starts with row 1451.
        std::copy_n(image.Indices.data() + (rows - 1 - done - row) * columns, columns,
                    piece.data() + row * columns);
      }
      from = piece.data();
    }
    file.Write(from, static_cast<std::int32_t>(count * columns));
    done += count;
  }
}

// Entry 2 is read from bytes 6, 7 and 8; the entry must exist in the triplets.
std::string Colour(std::span<const unsigned char> triplets, std::size_t entry) {
  return std::to_string(triplets[3 * entry]) + "," + std::to_string(triplets[3 * entry + 1]) + "," +
         std::to_string(triplets[3 * entry + 2]);
}

// The palette file that a "NAME" entry leads to, or why it would change the
// image's colours.
formats::Result<std::string> PaletteFileFor(const BmpImage& image, const ImportRequest& request) {
  // The search starts from the target, not the BMP file, since the name will be looked up from the
  // MAT file's place.
  const PaletteFileSearch search = FindPaletteFile(request.Target, request.PaletteName);
  if (!search.Found.Ok()) return search.Found.Error();
  const std::string& path = *search.Found;
  std::optional<Problem> fault;
  const formats::PaletteTriplets file = ReadPaletteFileAt(path, fault);
  if (fault) return *fault;
  const std::vector<unsigned char>& theirs = file.Bytes;
  // The highest index counts from 0, so an image that uses index 200 needs 201 entries.
  const std::size_t used = std::size_t{image.Highest} + 1;
  if (theirs.size() / 3 < used) {
    return Problem{ProblemCode::PaletteMismatch,
                   "index " + std::to_string(used - 1) + " is used, the palette file " + path +
                       " has " + std::to_string(theirs.size() / 3) + " entries"};
  }
  // Entries that both palettes have must agree, used or not; those beyond the shorter one are
  // ignored. If the BMP file has 256 entries and uses indices up to 9, a palette file of 16 is
  // long enough, and entries 0 to 15 are compared.
  const std::size_t common = std::min(theirs.size(), image.Palette.size()) / 3;
  for (std::size_t entry = 0; entry < common; ++entry) {
    if (!std::equal(theirs.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                    theirs.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3),
                    image.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry))) {
      return Problem{ProblemCode::PaletteMismatch, "palette entry " + std::to_string(entry) +
                                                       " is " + Colour(image.Palette, entry) +
                                                       " in the BMP file and " +
                                                       Colour(theirs, entry) + " in " + path};
    }
  }
  return path;
}

// The MAT file: small images in one piece, large ones streamed.
ConversionResult Write(const WholeTarget& target, CheckedFile& source, const BmpImage& image,
                       const formats::MatContent& content, bool flip) {
  // Empty indices mean that the rows were left in the source, so there is nothing in memory for
  // EncodeMat and the file must be streamed.
  const bool large = image.Indices.empty() || image.Indices.size() > PieceSize;
  if (!large) return target.Write(formats::EncodeMat(content, flip));
  return target.Write([&](CheckedFile& file) {
    const std::vector<unsigned char> head = formats::EncodeMatHead(content);
    file.Write(head.data(), static_cast<std::int32_t>(head.size()));
    WriteRows(source, image, flip, file);
    // Pixel data of odd length is followed by one pad byte, so that 75 bytes take up 76. The
    // streamed way has to add it itself.
    if (formats::MatPixelBytes(content) % 2 == 1) file.Write("", 1);
  });
}

ConversionResult Import(const ImportRequest& request) {
  const WholeTarget target(request.Target, request.Force);
  CheckedFile source;
  // The check is handed an unopened source and must leave it open, because the steps below measure
  // and read it.
  if (auto refusal = CheckSourceAndTarget(request, formats::FileKind::Bmp, source, target)) {
    return *refusal;
  }
  if (auto same = target.SameAs(source)) return *same;
  // The plain rows of a large file are copied from the source as they stand,
  // never read, unless they are to be reordered.
  const bool large = source.Length() > static_cast<std::int64_t>(PieceSize);
  // A file of exactly 1,048,576 bytes is still read into memory; one byte more and its plain rows
  // may stay in the source.
  const formats::Result<BmpImage> read = formats::ReadBmp(
      source, formats::MaxMatPixels,
      large && !request.Flip ? formats::PixelReading::LeavePlainRows : formats::PixelReading::Read);
  if (!read.Ok()) return Failure(read.Error());
  const BmpImage& image = *read;
  ConversionResult result = Converted();
  result.Palette = "internal, " + std::to_string(image.Palette.size() / 3) + " colours";
  // The named file is checked in a dry run too, so a mismatch shows up before anything is written.
  if (!request.PaletteName.empty()) {
    const formats::Result<std::string> file = PaletteFileFor(image, request);
    if (!file.Ok()) return Failure(file.Error());
    result.Palette = *file;
  }
  const formats::MatContent content{image.Width, image.Height, image.Palette,
                                    platform::TextForFile(request.PaletteName), image.Indices};
  if (request.DryRun) return result;
  ConversionResult written = Write(target, source, image, content, request.Flip);
  // Write knows nothing of the palette, so its description is carried over, and just for a file
  // that was converted.
  if (written.Result == ConversionResult::Outcome::Converted) written.Palette = result.Palette;
  return written;
}

}  // namespace

ConversionResult ImportBmp(const ImportRequest& request) {
  return WithFaultsAsResults([&] { return Import(request); });
}

std::optional<std::string> PaletteNameProblem(const std::string& name) {
  if (name.empty()) return "an empty palette name";
  if (!IsBareFileName(name)) {
    return "palette name \"" + name + "\" is not a bare file name";
  }
  // The name is turned into the file's encoding and back. A character that the encoding cannot
  // hold does not survive the trip, and the two texts differ.
  if (platform::TextFromFile(platform::TextForFile(name)) != name) {
    return "palette name \"" + name + "\" holds characters this system's code page cannot write";
  }
  return std::nullopt;
}

}  // namespace matkit

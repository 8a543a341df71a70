#include "matkit/jobs/export_mat.h"

#include <algorithm>
#include <cstdlib>

#include "formats/bmp/bmp_writer.h"
#include "formats/file_kind.h"
#include "formats/pixels/entry_ranges.h"
#include "formats/pixels/highest_index.h"
#include "formats/pixels/packed_rows.h"
#include "formats/pixels/used_entries.h"
#include "formats/png/png_writer.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/jobs/whole_target.h"
#include "support/byte_source.h"
#include "support/checked_file.h"
#include "support/errors.h"
#include "support/sha256.h"

namespace matkit {

using formats::MatDescription;
using support::CheckedFile;

namespace {

// Rows are moved in pieces of about this many bytes.
constexpr std::size_t PieceSize = 1 << 20;

// The image's rows from `source` at `pixels` into `target` as a standard BMP
// holds them, packed at `bits` a pixel and padded to four bytes, in the
// reverse order with `flip`. Rows that need neither packing, padding nor
// reordering are copied by the system where it can, without passing
// through the program.
void WriteRows(CheckedFile& source, std::int32_t pixels, std::int32_t width, std::int32_t height,
               unsigned bits, bool flip, CheckedFile& target) {
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
  const std::size_t rowSize = formats::StandardBmpRowSize(width, bits);
  if (bits == 8 && rowSize == columns && (!flip || rows == 1)) {
    std::vector<char> buffer(std::min(PieceSize, columns * rows));
    source.Seek(pixels);
    const auto count = static_cast<std::int32_t>(columns * rows);
    if (source.CopyTo(target, count, buffer) < count) {
      throw support::EInOutError(support::CodeReadBeyondEnd);
    }
    return;
  }
  const std::size_t rowsAPiece = std::max<std::size_t>(1, PieceSize / rowSize);
  std::vector<unsigned char> in(columns * std::min(rowsAPiece, rows));
  std::vector<unsigned char> out(rowSize * std::min(rowsAPiece, rows), 0);
  for (std::size_t done = 0; done < rows;) {
    const std::size_t count = std::min(rowsAPiece, rows - done);
    // The rows written next, as they lie in the source.
    const std::size_t first = flip ? rows - done - count : done;
    source.Seek(static_cast<std::int32_t>(pixels + static_cast<std::int64_t>(first * columns)));
    source.ReadExact(in.data(), static_cast<std::int32_t>(count * columns));
    for (std::size_t row = 0; row < count; ++row) {
      const std::size_t from = (flip ? count - 1 - row : row) * columns;
      formats::PackRow(in.data() + from, columns, bits, out.data() + row * rowSize);
    }
    target.Write(out.data(), static_cast<std::int32_t>(count * rowSize));
    done += count;
  }
}

ConversionResult Export(const ExportRequest& request, ExportedMat* exported) {
  const WholeTarget target(request.Target, request.Force);
  CheckedFile source;
  support::ReadAheadBytes bytes(source);  // a small file read in one call
  if (auto refusal =
          CheckSourceAndTarget(request, {formats::FileKind::Mat}, source, bytes, target)) {
    return *refusal;
  }
  MatDescription mat = formats::DescribeMat(bytes);
  if (!mat.Readable) return Failure(mat.Problems.front());
  if (auto same = target.SameAs(source)) return *same;
  PaletteSource palette = PaletteOfMat(source.Name(), bytes, mat, request.Palettes);
  if (palette.Fault) return Failure(*palette.Fault);
  mat.Warnings.insert(mat.Warnings.end(), palette.Warnings.begin(), palette.Warnings.end());

  // Every index a pixel uses has an entry, black where the palette has none,
  // so that every reader opens the file.
  const std::int32_t pixels = mat.Pixels->Offset + 8;
  const std::int64_t needed = formats::PixelsNeeded(*mat.Width, *mat.Height);
  // A small image is read once and written with its headers in one piece;
  // a large one is moved in pieces, by the system where it can. A PNG file
  // is encoded from the pixels in memory, and a caller that asks for them
  // has them.
  const bool png = request.Format == ImageFormat::Png;
  std::vector<unsigned char> small;
  if (needed <= static_cast<std::int64_t>(PieceSize) || png || exported) {
    small.resize(static_cast<std::size_t>(needed));
    if (bytes.ReadAt(pixels, small.data(), static_cast<std::int32_t>(needed)) < needed) {
      throw support::EInOutError(support::CodeReadBeyondEnd);
    }
  }
  support::MemoryBytes inMemory(small);
  std::vector<unsigned char> table = palette.Triplets;
  // The entries used only for a caller that asks for them (a store a
  // pixel); the highest alone takes a fraction of that.
  std::optional<formats::EntrySet> used;
  if (exported && !small.empty()) used = formats::UsedEntries(small);
  const unsigned char highest = used             ? formats::HighestEntry(*used)
                                : !small.empty() ? formats::HighestIndex(inMemory, 0, needed)
                                                 : formats::HighestIndex(source, pixels, needed);
  if (auto beyond = IndexBeyond(palette, highest)) {
    beyond->Text += ": " + BlackEntriesText(table.size() / 3, highest) + " written black";
    mat.Warnings.push_back(std::move(*beyond));
    table.resize(3 * (std::size_t{highest} + 1), 0);
  }
  std::optional<unsigned char> transparent =
      request.TransparentIndex ? request.TransparentIndex : palette.Use.Transparent;
  if (auto beyond = PaletteUseProblem({{}, transparent}, table.size() / 3)) {
    // An index asked for a whole run holds for the palettes that have it.
    if (!request.TransparentIndex) return Failure(*beyond);
    mat.Warnings.push_back(
        {codes::KeyColourDropped, beyond->Text + ": written without a key colour"});
    transparent.reset();
  }
  if (request.TransparentIndex && transparent && !png) {
    mat.Warnings.push_back(
        {ProblemCode::PaletteUseInvalid, "a BMP file has no see-through entry: index " +
                                             std::to_string(*transparent) +
                                             " is written as its colour (--format png keeps it)"});
  }
  if (request.DryRun) {
    ConversionResult result = Converted();
    result.Warnings = std::move(mat.Warnings);
    result.Palette = UsedText(palette);
    if (auto away = FoundAway(palette)) result.Note = "palette " + *away;
    return result;
  }
  ConversionResult result = Converted();
  std::int64_t size = -1;  // of the file written, where it was made in memory
  std::string sha256;
  if (png || !small.empty()) {
    const formats::Result<std::vector<unsigned char>> encoded =
        png ? formats::EncodeIndexedPng(
                  *mat.Width, *mat.Height, table, small, request.Flip,
                  mat.PaletteName ? std::string_view(*mat.PaletteName) : std::string_view(),
                  transparent)
            : formats::Result<std::vector<unsigned char>>(
                  formats::EncodeStandardBmp(*mat.Width, *mat.Height, table, small, request.Flip));
    if (!encoded.Ok()) return Failure(encoded.Error());
    size = static_cast<std::int64_t>(encoded->size());
    if (exported) sha256 = support::Sha256Text(*encoded);
    result = target.Write(*encoded);
  } else {
    result = target.Write([&](CheckedFile& file) {
      const std::vector<unsigned char> head =
          formats::EncodeStandardBmpHead(*mat.Width, *mat.Height, table);
      file.Write(head.data(), static_cast<std::int32_t>(head.size()));
      WriteRows(source, pixels, *mat.Width, *mat.Height, formats::StandardBmpBits(table.size() / 3),
                request.Flip, file);
    });
  }
  source.Close();
  result.Warnings = std::move(mat.Warnings);
  result.Palette = UsedText(palette);
  if (auto away = FoundAway(palette)) result.Note = "palette " + *away;
  if (exported && result.Result == ConversionResult::Outcome::Converted) {
    *exported = {std::move(mat), std::move(palette), used, std::move(small),
                 size,           std::move(sha256)};
  }
  return result;
}

}  // namespace

ConversionResult ExportMat(const ExportRequest& request, ExportedMat* exported) {
  return WithFaultsAsResults([&] { return Export(request, exported); });
}

}  // namespace matkit

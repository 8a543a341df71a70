#include "formats/mat/mat_description.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "iffreader/mat_layout.h"
#include "support/byte_order.h"
#include "support/errors.h"

namespace formats {

using iffreader::ChunkId;
using iffreader::ChunkInfo;
using iffreader::SameId;
using support::ByteSource;
namespace mat_layout = iffreader::mat_layout;

namespace {

// Up to `count` bytes of the file at `position`; fewer where it ends (and no
// more room taken than the file can fill, whatever a length field claims).
std::vector<unsigned char> ReadAt(ByteSource& file, std::int64_t fileSize, std::int64_t position,
                                  std::int32_t count) {
  if (position < 0 || position > INT32_MAX) return {};
  const std::int64_t inFile = fileSize - position;
  std::vector<unsigned char> bytes(
      static_cast<std::size_t>(std::clamp<std::int64_t>(inFile, 0, std::max(count, 0))));
  bytes.resize(static_cast<std::size_t>(file.ReadAt(
      static_cast<std::int32_t>(position), bytes.data(), static_cast<std::int32_t>(bytes.size()))));
  return bytes;
}

void DescribeSize(ByteSource& file, const ChunkInfo& info, MatDescription& mat) {
  // Width and height are the entry's own eight bytes, never those of what follows it.
  const std::vector<unsigned char> size =
      ReadAt(file, mat.FileSize, std::int64_t{info.Offset} + 8, 8);
  if (info.Size < 8 || size.size() < 8) {
    mat.Problems.push_back(
        {ProblemCode::InfoCutShort, "INFO entry cut short: width and height need 8 bytes"});
    return;
  }
  mat.Width = static_cast<std::int32_t>(support::GetLittleEndian(size.data(), 4));
  mat.Height = static_cast<std::int32_t>(support::GetLittleEndian(size.data() + 4, 4));
  if (*mat.Width < 1) {
    mat.Problems.push_back({ProblemCode::SizeInvalid,
                            "width " + std::to_string(*mat.Width) + " in INFO: at least 1 needed"});
  }
  if (*mat.Height == 0) mat.Problems.push_back({ProblemCode::SizeInvalid, "height 0 in INFO"});
}

void DescribePixels(ByteSource& file, const ChunkInfo& pixels, MatDescription& mat) {
  const std::vector<unsigned char> field =
      ReadAt(file, mat.FileSize, std::int64_t{pixels.Offset} + 4, 4);
  const std::int32_t length = field.size() == 4 ? support::GetBigEndian32(field.data()) : -1;
  if (length < 0) {
    mat.Problems.push_back(
        {ProblemCode::PixelsInvalid, "PXLS length field unreadable or negative"});
    return;
  }
  mat.PixelBytes = length;
  const std::int64_t inFile = mat.FileSize - (std::int64_t{pixels.Offset} + 8);
  if (inFile < length) {
    mat.Problems.push_back(
        {ProblemCode::CutShort,
         "pixel data cut short: " + std::to_string(std::max<std::int64_t>(inFile, 0)) + " of " +
             std::to_string(length) + " bytes in the file"});
    return;
  }
  if (!mat.Width || !mat.Height || *mat.Width < 1 || *mat.Height == 0) return;
  const std::int64_t needed = PixelsNeeded(*mat.Width, *mat.Height);
  if (length < needed) {
    mat.Problems.push_back(
        {ProblemCode::PixelsTooFew, "pixel data holds " + std::to_string(length) +
                                        " bytes, width x height is " + std::to_string(needed)});
  } else if (length > needed) {
    mat.Warnings.push_back({ProblemCode::PixelsExtra, "pixel data holds " + std::to_string(length) +
                                                          " bytes, width x height is " +
                                                          std::to_string(needed) +
                                                          ": the rest is ignored"});
  }
}

// The entries a conversion reads, as the walk meets them: the first of each,
// and the one after the first "PAL ".
struct Found {
  bool Bitm = false;
  std::optional<ChunkInfo> Info;
  std::optional<ChunkInfo> Pixels;
  bool Pal = false;
  std::optional<ChunkInfo> AfterPal;

  // Most entries of a long file are none of these: each is compared, and
  // nothing is written.
  void Note(const ChunkInfo& entry) {
    if (AwaitingAfterPal_) {
      AfterPal = entry;
      AwaitingAfterPal_ = false;
    }
    if (SameId(entry.ID, mat_layout::Bitm)) {
      Bitm = true;
    } else if (SameId(entry.ID, mat_layout::Pal)) {
      AwaitingAfterPal_ = !Pal;
      Pal = true;
    } else if (SameId(entry.ID, mat_layout::Info)) {
      if (!Info) Info = entry;
    } else if (SameId(entry.ID, mat_layout::Pxls)) {
      if (!Pixels) Pixels = entry;
    }
  }

 private:
  bool AwaitingAfterPal_ = false;
};

void DescribePalette(ByteSource& file, const Found& found, MatDescription& mat) {
  if (!found.Pal) {
    mat.Problems.push_back({ProblemCode::PaletteMissing, "no PAL entry"});
    return;
  }
  if (!found.AfterPal) {
    mat.Problems.push_back({ProblemCode::PaletteMissing, "no palette entry after PAL"});
    return;
  }
  mat.PaletteData = found.AfterPal;
  if (!SameId(mat.PaletteData->ID, mat_layout::Name)) return;
  const std::vector<unsigned char> text =
      ReadAt(file, mat.FileSize, std::int64_t{mat.PaletteData->Offset} + 8,
             std::max(mat.PaletteData->Size, 0));
  mat.PaletteName = std::string(text.begin(), std::find(text.begin(), text.end(), '\0'));
}

}  // namespace

std::int64_t PixelsNeeded(std::int32_t width, std::int32_t height) {
  return std::int64_t{width} * std::abs(std::int64_t{height});
}

std::optional<Problem> IndexBeyondPalette(unsigned char highest, std::size_t entries) {
  if (highest < entries) return std::nullopt;
  return Problem{ProblemCode::IndexBeyondPalette, "pixel index " + std::to_string(highest) +
                                                      " is beyond the palette's " +
                                                      std::to_string(entries) + " entries"};
}

MatDescription DescribeMat(ByteSource& file) {
  MatDescription mat;
  Found found;
  mat.FileSize = file.Length();
  // Counted in a local, which the walk of millions of entries keeps at hand,
  // and listed into room made before: a step that may call a function (to
  // make room) keeps the walk's cursor in memory, not in a register. The
  // room is left uncleared and the list copied out of it at the end: a
  // small file's few entries cost no clearing of room for the most.
  std::int64_t count = 0;
  struct Room {
    alignas(ChunkInfo) unsigned char Bytes[sizeof(ChunkInfo) * MaxListedEntries];
  } room;
  unsigned char* const listed = room.Bytes;
  try {
    iffreader::IffWalk(file, [&](const ChunkInfo& entry) {
      if (count < std::int64_t{MaxListedEntries}) {
        std::memcpy(listed + static_cast<std::size_t>(count) * sizeof entry, &entry, sizeof entry);
      }
      ++count;
      found.Note(entry);
      return true;
    });
  } catch (const support::Exception& error) {
    // A file that does not walk to its end: what was found so far stands.
    mat.Problems.push_back({ProblemCode::Damaged, "damaged: " + error.Message()});
  }
  const auto kept = static_cast<std::size_t>(std::min(count, std::int64_t{MaxListedEntries}));
  mat.Entries.resize(kept);
  if (kept > 0) std::memcpy(mat.Entries.data(), listed, kept * sizeof(ChunkInfo));
  mat.EntryCount = count;
  mat.IsMat = found.Bitm;
  if (!mat.IsMat) {
    mat.Problems.insert(mat.Problems.begin(),
                        {ProblemCode::NotMat, "not a MAT file (no BITM entry)"});
    return mat;
  }
  if (found.Info) {
    DescribeSize(file, *found.Info, mat);
  } else {
    mat.Problems.push_back({ProblemCode::InfoMissing, "no INFO entry"});
  }
  if (found.Pixels) {
    mat.Pixels = found.Pixels;
    DescribePixels(file, *found.Pixels, mat);
  } else {
    mat.Problems.push_back({ProblemCode::PixelsMissing, "no PXLS entry"});
  }
  DescribePalette(file, found, mat);
  mat.Readable = mat.Problems.empty();
  return mat;
}

}  // namespace formats

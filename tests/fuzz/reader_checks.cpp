/*
 * Runs one reader over bytes in memory and checks that its answer agrees with itself. CheckReader
 * wraps the input in a byte source, Answer picks the reader, and the matching check returns the
 * first broken rule as text, or nothing. A refusal passes, because broken input may be refused; a
 * value that contradicts itself does not.
 */
#include "fuzz/reader_checks.h"

#include <cstdlib>
#include <vector>

#include "formats/bmp/bmp_reader.h"
#include "formats/mat/mat_description.h"
#include "formats/palettes/palette_formats.h"
#include "formats/png/png_reader.h"
#include "support/byte_source.h"
#include "support/errors.h"

namespace fuzzing {

namespace {

// Images of more pixels are refused before their pixels are read: the
// memory an input costs stays near its image's.
constexpr std::size_t MostPixels = std::size_t{1} << 22;

// The rules run from the outside in: the size comes first because the counts of indices and
// colours are compared with the pixels worked out from it.
std::optional<std::string> CheckPicture(const formats::Result<formats::Picture>& read) {
  if (!read.Ok()) return std::nullopt;
  const formats::Picture& picture = *read;
  if (picture.Width < 1 || picture.Height == 0) return "a picture of no size";
  // Height may be negative, so its absolute value counts. It is widened to 64 bits first because
  // -2147483648 has no positive counterpart in 32 bits.
  const std::size_t pixels = static_cast<std::size_t>(picture.Width) *
                             static_cast<std::size_t>(std::abs(std::int64_t{picture.Height}));
  if (pixels > MostPixels) return "a picture beyond the pixels allowed";
  if (picture.Indexed()) {
    if (picture.Palette.size() % 3 != 0 || picture.Entries() > 256) return "a broken palette";
    if (picture.Indices.size() != pixels) return "indices of another count than the pixels";
    for (const unsigned char index : picture.Indices) {
      if (index > picture.Highest) return "an index above the highest one told";
    }
  } else if (picture.Colours.size() != 4 * pixels) {
    return "colours of another count than the pixels";
  }
  return std::nullopt;
}

std::optional<std::string> CheckDescription(support::ByteSource& bytes) {
  const formats::MatDescription mat = formats::DescribeMat(bytes);
  // The two must say the same: readable means an empty list of problems, unreadable at least one.
  if (mat.Readable != mat.Problems.empty()) return "readable, yet with problems (or not, without)";
  if (mat.Entries.size() > formats::MaxListedEntries) return "more entries listed than allowed";
  if (!mat.Readable) return std::nullopt;
  if (!mat.Width || !mat.Height || !mat.Pixels || !mat.PaletteData)
    return "a readable part missing";
  const std::int64_t needed = formats::PixelsNeeded(*mat.Width, *mat.Height);
  // The 8 skips the identifier and length in front of the chunk's content. With the chunk at
  // offset 100 and 8 bytes of pixels needed, the file must have at least 116 bytes.
  if (std::int64_t{mat.Pixels->Offset} + 8 + needed > mat.FileSize) {
    return "pixels said to be readable beyond the end of the file";
  }
  return std::nullopt;
}

std::optional<std::string> CheckPalette(support::ByteSource& bytes) {
  // The name is the same for each input, so the bytes alone decide the answer.
  const formats::Result<formats::DecodedPalette> read =
      formats::DecodePalette(bytes, "fuzz.act", MostPixels);
  if (!read.Ok()) return std::nullopt;
  const std::size_t entries = read->Triplets.size() / 3;
  // The division above rounds down, so 769 bytes would pass as 256 entries; the remainder catches
  // them.
  if (read->Triplets.size() % 3 != 0 || entries < 1 || entries > 256) {
    return "a palette of " + std::to_string(read->Triplets.size()) + " bytes";
  }
  if (read->Kind.empty()) return "a palette of no kind";
  return std::nullopt;
}

// The answer of one reader. A fault of the bytes may raise (the IFF walk
// does, on a length it cannot follow): every front end turns that into the
// file's problem, so it is an answer too.
std::optional<std::string> Answer(Reader reader, support::ByteSource& bytes) {
  // There is no default, so a compiler that warns of unhandled enumerators points here when a
  // reader is added.
  switch (reader) {
    case Reader::Bmp:
      return CheckPicture(formats::ReadBmp(bytes, MostPixels));
    case Reader::Png:
      return CheckPicture(formats::ReadPng(bytes, MostPixels));
    case Reader::MatDescription:
      return CheckDescription(bytes);
    case Reader::PaletteFormats:
      return CheckPalette(bytes);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckReader(Reader reader, std::span<const std::uint8_t> input) {
  // Declared before the byte source built on it, so it is destroyed after it.
  const std::vector<unsigned char> copy(input.begin(), input.end());
  support::MemoryBytes bytes(copy);
  try {
    return Answer(reader, bytes);
  } catch (const support::Exception&) {
    // Exceptions of other types are not caught and reach the caller.
    return std::nullopt;
  }
}

}  // namespace fuzzing

#include "formats/palettes/palette_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "formats/file_kind.h"
#include "formats/image_reader.h"
#include "formats/mat/mat_writer.h"
#include "formats/mat/palette_file.h"
#include "formats/png/png_writer.h"

namespace formats {

namespace {

constexpr std::size_t ActTableSize = 3 * 256;
constexpr std::size_t ActWithCountSize = ActTableSize + 4;
constexpr std::int32_t SwatchSize = 16;
constexpr std::int32_t SwatchesARow = 16;
// Text palettes are read whole: no more than this many bytes.
constexpr std::int64_t MostTextBytes = 1 << 20;

std::string Triplet(std::span<const unsigned char> triplets, std::size_t entry, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*u %*u %*u", width, triplets[3 * entry], width,
                triplets[3 * entry + 1], width, triplets[3 * entry + 2]);
  return text;
}

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<unsigned char> EncodeGimp(std::span<const unsigned char> triplets,
                                      const std::string& name) {
  std::string text = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
  for (std::size_t i = 0; i < triplets.size() / 3; ++i) {
    text += Triplet(triplets, i, 3) + "\tIndex " + std::to_string(i) + "\n";
  }
  return Bytes(text);
}

std::vector<unsigned char> EncodeJasc(std::span<const unsigned char> triplets) {
  std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(triplets.size() / 3) + "\r\n";
  for (std::size_t i = 0; i < triplets.size() / 3; ++i) text += Triplet(triplets, i, 0) + "\r\n";
  return Bytes(text);
}

// 256 triplets, then the count where fewer are used (no transparent index).
std::vector<unsigned char> EncodeAct(std::span<const unsigned char> triplets) {
  std::vector<unsigned char> table(triplets.begin(), triplets.end());
  table.resize(ActTableSize, 0);
  const std::size_t entries = triplets.size() / 3;
  if (entries < 256) {
    table.insert(table.end(), {static_cast<unsigned char>(entries >> 8),
                               static_cast<unsigned char>(entries), 0xFF, 0xFF});
  }
  return table;
}

std::vector<unsigned char> EncodeSwatches(std::span<const unsigned char> triplets) {
  const auto entries = static_cast<std::int32_t>(triplets.size() / 3);
  const std::int32_t columns = std::min(entries, SwatchesARow);
  const std::int32_t rows = (entries + SwatchesARow - 1) / SwatchesARow;
  const std::int32_t width = columns * SwatchSize;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(rows * SwatchSize));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(width)) / SwatchSize;
    const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(width)) / SwatchSize;
    const std::int32_t entry = y * SwatchesARow + x;
    pixels[i] = static_cast<unsigned char>(entry < entries ? entry : 0);
  }
  return *EncodeIndexedPng(width, -rows * SwatchSize, triplets, pixels, false);
}

Problem Unreadable(const std::string& why) { return {ProblemCode::PaletteFileWithoutCmap, why}; }

// The entries of a text palette: lines of three numbers from 0 to 255, after
// `skip` lines of heading; GIMP's "Name:" and "Columns:" and comments passed over.
Result<std::vector<unsigned char>> ReadTextEntries(std::istringstream& lines, std::size_t skip) {
  std::vector<unsigned char> triplets;
  std::string line;
  std::size_t number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number <= skip) continue;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#' || line.starts_with("Name:") ||
        line.starts_with("Columns:")) {
      continue;
    }
    std::istringstream fields(line);
    int red = -1;
    int green = -1;
    int blue = -1;
    if (!(fields >> red >> green >> blue) || std::max({red, green, blue}) > 255 ||
        std::min({red, green, blue}) < 0) {
      return Unreadable("line " + std::to_string(number) + " is no red, green, blue entry");
    }
    triplets.insert(triplets.end(),
                    {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                     static_cast<unsigned char>(blue)});
  }
  return triplets;
}

// The first line, as text, where the file begins with `heading`.
bool StartsWith(support::ByteSource& bytes, const std::string& heading) {
  std::string head(heading.size(), '\0');
  const std::int32_t got = bytes.ReadAt(0, head.data(), static_cast<std::int32_t>(head.size()));
  return got == static_cast<std::int32_t>(head.size()) && head == heading;
}

Result<std::vector<unsigned char>> ReadText(support::ByteSource& bytes, bool jasc) {
  if (bytes.Length() > MostTextBytes) {
    return Unreadable("more than " + std::to_string(MostTextBytes) + " bytes of text");
  }
  std::string text(static_cast<std::size_t>(bytes.Length()), '\0');
  bytes.ReadAt(0, text.data(), static_cast<std::int32_t>(text.size()));
  std::istringstream lines(text);
  if (!jasc) return ReadTextEntries(lines, 1);
  // JASC-PAL, its version, the count: the entries must be as many.
  std::string heading;
  std::string version;
  std::string count;
  std::getline(lines, heading);
  std::getline(lines, version);
  std::getline(lines, count);
  Result<std::vector<unsigned char>> entries = ReadTextEntries(lines, 0);
  if (!entries.Ok()) return entries;
  const std::string stated = count.substr(0, count.find_last_not_of("\r \t") + 1);
  if (stated != std::to_string(entries->size() / 3)) {
    return Unreadable("it says " + stated + " entries and holds " +
                      std::to_string(entries->size() / 3));
  }
  return entries;
}

Result<std::vector<unsigned char>> ReadAct(support::ByteSource& bytes) {
  std::vector<unsigned char> table(static_cast<std::size_t>(bytes.Length()));
  bytes.ReadAt(0, table.data(), static_cast<std::int32_t>(table.size()));
  std::size_t entries = 256;
  if (table.size() == ActWithCountSize) {
    entries = std::size_t{table[ActTableSize]} << 8 | table[ActTableSize + 1];
    entries = std::clamp<std::size_t>(entries, 1, 256);
  }
  table.resize(3 * entries);
  return table;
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
    case PaletteFormat::Mat:
    case PaletteFormat::Jasc:
      break;
  }
  return ".pal";
}

std::vector<unsigned char> EncodePalette(PaletteFormat format,
                                         std::span<const unsigned char> triplets,
                                         const std::string& name) {
  switch (format) {
    case PaletteFormat::Gimp:
      return EncodeGimp(triplets, name);
    case PaletteFormat::Jasc:
      return EncodeJasc(triplets);
    case PaletteFormat::Act:
      return EncodeAct(triplets);
    case PaletteFormat::Swatches:
      return EncodeSwatches(triplets);
    case PaletteFormat::Mat:
      break;
  }
  return EncodePaletteFile(triplets);
}

Result<DecodedPalette> DecodePalette(support::ByteSource& bytes, const std::string& name) {
  Result<std::vector<unsigned char>> read = std::vector<unsigned char>{};
  std::string kind;
  const FileKind fileKind = KindOf(bytes);
  if (fileKind == FileKind::PaletteFile) {
    Result<PaletteTriplets> file = ReadPaletteFile(bytes, name);
    if (!file.Ok()) return file.Error();
    if (file->CutShort) {
      return Problem{ProblemCode::PaletteCutShort, "cut short inside its CMAP entry"};
    }
    read = std::move(file->Bytes);
    kind = "a MAT palette file";
  } else if (fileKind == FileKind::Bmp || fileKind == FileKind::Png) {
    Result<Picture> image = ReadImage(bytes, MaxMatPixels);
    if (!image.Ok()) return image.Error();
    if (!image->Indexed()) {
      return Problem{ProblemCode::PaletteMissing, image->Kind + " has no palette"};
    }
    read = std::move(image->Palette);
    kind = image->Kind;
  } else if (StartsWith(bytes, "GIMP Palette")) {
    read = ReadText(bytes, false);
    kind = "a GIMP palette";
  } else if (StartsWith(bytes, "JASC-PAL")) {
    read = ReadText(bytes, true);
    kind = "a JASC palette";
  } else if (bytes.Length() == ActTableSize || bytes.Length() == ActWithCountSize) {
    read = ReadAct(bytes);
    kind = "a Photoshop colour table";
  } else {
    return Problem{ProblemCode::PaletteMissing,
                   "no palette file matkit reads (MAT, GIMP, JASC, ACT, or an indexed BMP or PNG "
                   "file)"};
  }
  if (!read.Ok()) return read.Error();
  const std::size_t entries = read->size() / 3;
  if (entries == 0) return Problem{ProblemCode::PaletteEmpty, "a palette without entries"};
  if (entries > MostPaletteEntries) {
    return Problem{ProblemCode::PaletteTooLarge,
                   "a palette of " + std::to_string(entries) +
                       " entries, more than the 256 a MAT file's indices reach"};
  }
  return DecodedPalette{std::move(*read), std::move(kind)};
}

}  // namespace formats

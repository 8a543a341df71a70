/*
 * Matches up to twelve bytes from the start of a file against known signatures, and words the
 * refusal of a file of an unwanted kind. WrongKind gets the kind from KindOf and its wording from
 * KindText. No state is kept between calls.
 */
#include "formats/file_kind.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace formats {

namespace {

bool StartsWith(const std::array<unsigned char, 12>& head, std::size_t got, std::size_t at,
                const char* text, std::size_t length) {
  // The length test comes first, so bytes a short file did not fill are never compared: the four
  // letters at 8 need 12 bytes, and a 10-byte file fails there.
  return got >= at + length && std::memcmp(head.data() + at, text, length) == 0;
}

}  // namespace

FileKind KindOf(support::ByteSource& bytes) {
  std::array<unsigned char, 12> head{};
  const auto got = static_cast<std::size_t>(
      bytes.ReadAt(0, head.data(), static_cast<std::int32_t>(head.size())));
  if (got == 0) return FileKind::Empty;
  if (StartsWith(head, got, 0, "FORM", 4)) {
    if (StartsWith(head, got, 8, "BITM", 4)) return FileKind::Mat;
    if (StartsWith(head, got, 8, "PAL ", 4)) return FileKind::PaletteFile;
    return FileKind::Unknown;
  }
  if (StartsWith(head, got, 0, "BM", 2)) return FileKind::Bmp;
  if (StartsWith(head, got, 0, "\x89PNG\r\n\x1a\n", 8)) return FileKind::Png;
  if (StartsWith(head, got, 0, "\xFF\xD8\xFF", 3)) return FileKind::Jpeg;
  if (StartsWith(head, got, 0, "GIF87a", 6) || StartsWith(head, got, 0, "GIF89a", 6)) {
    return FileKind::Gif;
  }
  return FileKind::Unknown;
}

std::string KindText(FileKind kind) {
  switch (kind) {
    case FileKind::Empty:
      return "an empty file";
    case FileKind::Mat:
      return "a MAT file";
    case FileKind::PaletteFile:
      return "a palette file";
    case FileKind::Bmp:
      return "a BMP image";
    case FileKind::Png:
      return "a PNG image";
    case FileKind::Jpeg:
      return "a JPEG image";
    case FileKind::Gif:
      return "a GIF image";
    case FileKind::Unknown:
      break;
  }
  return {};
}

std::optional<Problem> WrongKind(support::ByteSource& bytes,
                                 std::initializer_list<FileKind> wanted) {
  const FileKind kind = KindOf(bytes);
  // An empty file is a kind of its own, so it is refused here unless Empty is wanted.
  if (kind == FileKind::Unknown || std::find(wanted.begin(), wanted.end(), kind) != wanted.end()) {
    return std::nullopt;
  }
  std::string names;
  for (const FileKind one : wanted) {
    if (!names.empty()) names += " or ";
    // Wanted kinds must be Mat, Bmp or Png, as the last name stands for whatever is not the first
    // two.
    names += one == FileKind::Mat ? "MAT" : one == FileKind::Bmp ? "BMP" : "PNG";
  }
  // The list must hold at least one kind, or there is no first element to read. Bmp with Png gives
  // NotImage in either order.
  const FileKind first = *wanted.begin();
  const ProblemCode code = wanted.size() > 1        ? ProblemCode::NotImage
                           : first == FileKind::Mat ? ProblemCode::NotMat
                                                    : ProblemCode::NotBmp;
  return Problem{code, KindText(kind) + ", not a " + names + " file"};
}

}  // namespace formats

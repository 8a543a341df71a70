// What kind of file a file is, told from its first bytes, so that a refusal
// names what the file is ("a PNG image, not a BMP file"):
//
//   pos  bytes                      kind
//   ---  -------------------------  ------------------------------------
//    0   "FORM", 8: "BITM"          a MAT file (the canonical layout)
//    0   "FORM", 8: "PAL "          a palette file
//    0   "BM"                       a BMP image
//    0   89 "PNG" 0D 0A 1A 0A       a PNG image
//    0   FF D8 FF                   a JPEG image
//    0   "GIF87a" or "GIF89a"       a GIF image
//
// Anything else is of no kind known here: a MAT file may hold its BITM entry
// anywhere, so only the readers themselves can refuse it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

enum class FileKind { Unknown, Empty, Mat, PaletteFile, Bmp, Png, Jpeg, Gif };

FileKind KindOf(support::ByteSource& bytes);

// "a PNG image", "an empty file", ...; empty for Unknown.
std::string KindText(FileKind kind);

// Why the bytes are not of the kind wanted (a MAT file or a BMP image), where
// their first bytes tell another kind: "a PNG image, not a BMP file".
std::optional<Problem> WrongKind(support::ByteSource& bytes, FileKind wanted);

}  // namespace formats

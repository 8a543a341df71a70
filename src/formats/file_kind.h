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
#include <initializer_list>
#include <optional>
#include <string>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

enum class FileKind { Unknown, Empty, Mat, PaletteFile, Bmp, Png, Jpeg, Gif };

FileKind KindOf(support::ByteSource& bytes);

// "a PNG image", "an empty file", ...; empty for Unknown.
std::string KindText(FileKind kind);

// Why the bytes are of none of the kinds wanted (a MAT file; a BMP or PNG
// image), where their first bytes tell another kind: "a GIF image, not a BMP
// or PNG file".
std::optional<Problem> WrongKind(support::ByteSource& bytes,
                                 std::initializer_list<FileKind> wanted);

}  // namespace formats

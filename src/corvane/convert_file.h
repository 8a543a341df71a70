// ConvertFile: one MAT file into one 8-bit indexed BMP file.
//
// A MAT file is an IFF file holding, anywhere in its walk:
//   "BITM"  marks it as a MAT file (normally the FORM around everything)
//   "PAL "  palette group; the entry after it holds the palette itself
//           (normally "CMAP": red, green, blue triplets) or, as "NAME", the
//           base name of a separate palette file
//   "PXLS"  the pixel bytes, one palette index each
//   "INFO"  width and height, four bytes each
#pragma once

#include <string>

#include "corvane/console.h"
#include "corvane/layers.h"
#include "platform/files.h"

namespace corvane {

// True when the target is a complete BMP. False after a failure that the
// call has reported itself with one line; no target is then left behind.
// Every other failure raises one of the error kinds. `targetLinks`: whether
// a target name that is a symbolic link is followed; a name the program
// picked itself, where a file it converts could have planted a link, is not
// (opening it is access denied).
bool ConvertFile(Console& console, const std::string& sourceName, const std::string& targetName,
                 platform::Links targetLinks);

}  // namespace corvane

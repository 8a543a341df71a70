// Every code matkit reports: the codecs' (formats/problem.h) and its own,
// about the files it writes, numbered on from the codecs' last. `info
// --json` and the manual page name them from this table.
#pragma once

#include <span>
#include <string_view>

#include "formats/problem.h"

namespace matkit {

namespace codes {

constexpr formats::ProblemCode Own(int offset) {
  return static_cast<formats::ProblemCode>(static_cast<int>(formats::ProblemCode::FirstOwnCode) +
                                           offset);
}

inline constexpr formats::ProblemCode TargetExists = Own(0);    // kept; --force replaces it
inline constexpr formats::ProblemCode TargetIsFolder = Own(1);  // a folder stands there
inline constexpr formats::ProblemCode NamesDevice = Own(2);     // CON, AUX.BMP, COM1 (Windows)
inline constexpr formats::ProblemCode TargetIsSource = Own(3);  // the source under another name
inline constexpr formats::ProblemCode TargetTaken = Own(4);  // another source of the run writes it
inline constexpr formats::ProblemCode FolderNotMade = Own(5);   // its folder cannot be made
inline constexpr formats::ProblemCode TargetNotAFile = Own(6);  // a device, pipe or socket
inline constexpr formats::ProblemCode TargetForeign = Own(7);   // a file import must not replace
inline constexpr formats::ProblemCode EditsDiffer = Own(8);  // two edits of a texture, both needed
inline constexpr formats::ProblemCode KeyColourDropped =
    Own(9);  // the run's index beyond its palette
// A sheet's layout that cannot be, or no longer fits its image or textures.
inline constexpr formats::ProblemCode SheetInvalid = Own(10);

}  // namespace codes

// The codecs' entries, then matkit's own, in the order of their numbers.
std::span<const formats::ProblemCodeEntry> ProblemCodes();

std::string_view ProblemCodeName(formats::ProblemCode code);

}  // namespace matkit

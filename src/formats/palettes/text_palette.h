// What the text palettes (GIMP's and JASC's) share: a file read whole as
// lines, no more than MostTextBytes of it, and entries of three numbers
// from 0 to 255 a line.
#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

// Text palettes are read whole: no more than this many bytes.
inline constexpr std::int64_t MostTextBytes = 1 << 20;

// A palette file that cannot be read, and why.
Problem UnreadablePalette(const std::string& why);

// The whole file as lines (ended by LF, CR LF or CR), where it is short
// enough.
Result<std::istringstream> TextLines(support::ByteSource& bytes);

// The entries of the lines left: three numbers from 0 to 255 a line; empty
// lines, "# comments" and GIMP's "Name:" and "Columns:" passed over.
// `linesRead` lines of heading were read already: a message names a line
// by its number in the file.
Result<std::vector<unsigned char>> ReadTextEntries(std::istringstream& lines,
                                                   std::size_t linesRead);

// `name` without its control characters (a line break, an escape): a name
// on a line of its own, or in a file's name, stays one name.
std::string WithoutControlCharacters(std::string_view name);

// "R G B" of the entry, each number `width` wide.
std::string TripletText(std::span<const unsigned char> triplets, std::size_t entry, int width);

}  // namespace formats

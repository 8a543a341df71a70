/*
 * Writes a palette as GIMP text and reads one back through the line parser shared with the JASC
 * format. The reader skips the first line without checking it, since DecodePalette has already
 * matched the heading.
 */
#include "formats/palettes/gimp_palette.h"

#include "formats/palettes/text_palette.h"

namespace formats {

std::vector<unsigned char> EncodeGimpPalette(std::span<const unsigned char> triplets,
                                             const std::string& name) {
  // A line break inside the name would end the Name: line early and leave the rest to be read as
  // an entry.
  std::string text =
      std::string(GimpHeading) + "\nName: " + WithoutControlCharacters(name) + "\nColumns: 16\n#\n";
  for (std::size_t i = 0; i < triplets.size() / 3; ++i) {
    text += TripletText(triplets, i, 3) + "\tIndex " + std::to_string(i) + "\n";
  }
  return {text.begin(), text.end()};
}

Result<std::vector<unsigned char>> ReadGimpPalette(support::ByteSource& bytes) {
  Result<std::istringstream> lines = TextLines(bytes);
  if (!lines.Ok()) return lines.Error();
  std::string heading;
  std::getline(*lines, heading);
  // One line is already consumed, so error messages number the next one 2.
  return ReadTextEntries(*lines, 1);
}

}  // namespace formats

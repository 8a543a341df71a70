/*
 * Writes a palette as JASC text and reads one back, holding the stated count against the entries
 * found. The reader consumes three header lines, then hands the rest to the shared parser. Heading
 * and version are not checked here.
 */
#include "formats/palettes/jasc_palette.h"

#include "formats/palettes/text_palette.h"

namespace formats {

std::vector<unsigned char> EncodeJascPalette(std::span<const unsigned char> triplets) {
  std::string text =
      std::string(JascHeading) + "\r\n0100\r\n" + std::to_string(triplets.size() / 3) + "\r\n";
  for (std::size_t i = 0; i < triplets.size() / 3; ++i) {
    text += TripletText(triplets, i, 0) + "\r\n";
  }
  return {text.begin(), text.end()};
}

Result<std::vector<unsigned char>> ReadJascPalette(support::ByteSource& bytes) {
  Result<std::istringstream> lines = TextLines(bytes);
  if (!lines.Ok()) return lines.Error();
  std::string heading;
  std::string version;
  std::string count;
  std::getline(*lines, heading);
  std::getline(*lines, version);
  std::getline(*lines, count);
  Result<std::vector<unsigned char>> entries = ReadTextEntries(*lines, 3);
  if (!entries.Ok()) return entries;
  // Cuts the CR that a CR LF file leaves, and trailing blanks. A blank line becomes empty text, as
  // npos + 1 is 0.
  const std::string stated = count.substr(0, count.find_last_not_of("\r \t") + 1);
  // Compared as text, so "016" does not match 16 entries.
  if (stated != std::to_string(entries->size() / 3)) {
    return UnreadablePalette("it says " + stated + " entries and holds " +
                             std::to_string(entries->size() / 3));
  }
  return entries;
}

}  // namespace formats

/*
 * Holds what the GIMP and JASC formats share: loading a file as lines, parsing entries and
 * formatting them. TextLines turns lone CRs into LFs, and ReadTextEntries then drops the CR left
 * by CR LF. Callers consume their own header lines in between.
 */
#include "formats/palettes/text_palette.h"

#include <algorithm>
#include <cstdio>

namespace formats {

Problem UnreadablePalette(const std::string& why) {
  return {ProblemCode::PaletteFileWithoutCmap, why};
}

Result<std::istringstream> TextLines(support::ByteSource& bytes) {
  // Checked before the buffer is allocated, so a huge file costs no memory.
  if (bytes.Length() > MostTextBytes) {
    return UnreadablePalette("more than " + std::to_string(MostTextBytes) + " bytes of text");
  }
  std::string text(static_cast<std::size_t>(bytes.Length()), '\0');
  bytes.ReadAt(0, text.data(), static_cast<std::int32_t>(text.size()));
  // Lines may end in LF, CR LF or, as on old Macs, CR alone.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) text[i] = '\n';
  }
  return std::istringstream(text);
}

// Starts wherever the stream stands; linesRead only sets the numbers in messages. Without any
// entry line the result is empty rather than an error, and DecodePalette refuses it.
Result<std::vector<unsigned char>> ReadTextEntries(std::istringstream& lines,
                                                   std::size_t linesRead) {
  std::vector<unsigned char> triplets;
  std::string line;
  std::size_t number = linesRead;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    // A "#" may follow blanks, but "Name:" and "Columns:" are skipped only at the very start of a
    // line.
    if (first == std::string::npos || line[first] == '#' || line.starts_with("Name:") ||
        line.starts_with("Columns:")) {
      continue;
    }
    std::istringstream fields(line);
    int red = -1;
    int green = -1;
    int blue = -1;
    // Text after the third number is ignored, which lets GIMP's entry names through. "12 300 4"
    // fails on the range, "12.5 3 4" on the second field.
    if (!(fields >> red >> green >> blue) || std::max({red, green, blue}) > 255 ||
        std::min({red, green, blue}) < 0) {
      return UnreadablePalette("line " + std::to_string(number) + " is no red, green, blue entry");
    }
    triplets.insert(triplets.end(),
                    {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                     static_cast<unsigned char>(blue)});
  }
  return triplets;
}

std::string WithoutControlCharacters(std::string_view name) {
  std::string kept;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the test below, losing
    // the non-ASCII letters of a UTF-8 name.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) kept += c;
  }
  return kept;
}

// The width is a minimum: 3 lines the numbers up in columns ("  7 128 255"), 0 adds no blanks.
// With these widths a triplet takes at most 11 characters, well within the buffer.
std::string TripletText(std::span<const unsigned char> triplets, std::size_t entry, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*u %*u %*u", width, triplets[3 * entry], width,
                triplets[3 * entry + 1], width, triplets[3 * entry + 2]);
  return text;
}

}  // namespace formats

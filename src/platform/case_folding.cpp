#include "platform/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/case_folding_table.h"

namespace platform {

namespace {

// The character that starts at `at` and its length, where the bytes there
// are one in UTF-8 (shortest form, no surrogate); else 0.
std::size_t DecodeAt(std::string_view text, std::size_t at, char32_t& character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    value = value << 6 | (byte(i) & 0x3Fu);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  character = value;
  return length;
}

void Encode(char32_t character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace

char32_t FoldedCharacter(char32_t character) {
  if (character >= 'A' && character <= 'Z') return character + ('a' - 'A');
  if (character < 0x80) return character;
  // The last run that starts at or before it.
  const auto after = std::upper_bound(
      std::begin(FoldingRuns), std::end(FoldingRuns), std::uint32_t{character},
      [](std::uint32_t value, const FoldingRun& run) { return value < run.First; });
  if (after == std::begin(FoldingRuns)) return character;
  const FoldingRun& run = *std::prev(after);
  if (character > run.Last || (run.Stride == 2 && (character - run.First) % 2 != 0)) {
    return character;
  }
  return static_cast<char32_t>(static_cast<std::int64_t>(character) + run.Delta);
}

std::string FoldedCase(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const char c = name[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      ++at;
      continue;
    }
    char32_t character = 0;
    const std::size_t length = DecodeAt(name, at, character);
    if (length == 0) {
      folded += c;  // not UTF-8: the byte itself
      ++at;
      continue;
    }
    Encode(FoldedCharacter(character), folded);
    at += length;
  }
  return folded;
}

bool EndsInAnyCase(std::string_view name, std::string_view end) {
  return name.size() > end.size() && FoldedCase(name.substr(name.size() - end.size())) == end;
}

}  // namespace platform

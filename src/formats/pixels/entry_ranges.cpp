#include "formats/pixels/entry_ranges.h"

#include <algorithm>
#include <charconv>

namespace formats {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// An index 0 to 255, digits only.
bool ParseIndex(std::string_view text, unsigned& index) {
  if (text.empty() || text.size() > 3) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  return error == std::errc{} && end == text.data() + text.size() && index <= 255;
}

}  // namespace

Result<EntrySet> ParseEntryRanges(std::string_view text) {
  EntrySet entries;
  if (Trimmed(text) == "none") return entries;
  const auto refused = [&](std::string_view part) {
    std::string why = "\"";
    why += part;
    why += "\" is no entry range (entries 0 to 255, as 224-255 or 0,240-255)";
    return Problem{ProblemCode::PaletteUseInvalid, std::move(why)};
  };
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view part = Trimmed(text.substr(0, comma));
    const std::size_t dash = part.find('-');
    unsigned first = 0;
    unsigned last = 0;
    if (!ParseIndex(Trimmed(part.substr(0, dash)), first)) return refused(part);
    last = first;
    if (dash != std::string_view::npos &&
        (!ParseIndex(Trimmed(part.substr(dash + 1)), last) || last < first)) {
      return refused(part);
    }
    for (unsigned index = first; index <= last; ++index) entries.set(index);
    if (comma == std::string_view::npos) return entries;
    text.remove_prefix(comma + 1);
  }
}

EntrySet FirstEntries(std::size_t count) {
  EntrySet entries;
  for (std::size_t index = 0; index < std::min(count, entries.size()); ++index) entries.set(index);
  return entries;
}

unsigned char HighestEntry(const EntrySet& entries) {
  std::size_t highest = entries.size();
  while (highest > 1 && !entries[highest - 1]) --highest;
  return static_cast<unsigned char>(highest - 1);
}

std::string EntryRangesText(const EntrySet& entries) {
  std::string text;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (!entries[index]) continue;
    std::size_t last = index;
    while (last + 1 < entries.size() && entries[last + 1]) ++last;
    if (!text.empty()) text += ',';
    text += std::to_string(index);
    if (last > index) {
      text += '-';
      text += std::to_string(last);
    }
    index = last;
  }
  return text.empty() ? "none" : text;
}

std::string EntriesText(const EntrySet& entries) {
  return (entries.count() == 1 ? "entry " : "entries ") + EntryRangesText(entries);
}

}  // namespace formats

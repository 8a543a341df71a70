#include "formats/png/png_head.h"

#include <algorithm>
#include <vector>

namespace formats {

namespace {

constexpr unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

Problem CutShort() { return {ProblemCode::CutShort, "cut short: the PNG file ends early"}; }

}  // namespace

Result<PngHead> ReadPngHead(support::ByteSource& file, std::string_view keyword) {
  unsigned char start[8 + 8 + 13];
  if (file.ReadAt(0, start, sizeof start) != static_cast<std::int32_t>(sizeof start) ||
      !std::equal(start, start + 8, Signature) || BigEndian(start + 8) != 13 ||
      std::string_view(reinterpret_cast<const char*>(start + 12), 4) != "IHDR") {
    return Problem{ProblemCode::PngDamaged, "not a PNG file: no IHDR chunk at its start"};
  }
  PngHead head{BigEndian(start + 16), BigEndian(start + 20), std::nullopt};
  const std::int64_t length = file.Length();
  for (std::int64_t at = 8 + 12 + 13; at < length;) {
    unsigned char chunk[8];
    if (file.ReadAt(at, chunk, 8) != 8) return CutShort();
    const std::uint32_t size = BigEndian(chunk);
    const std::string_view type(reinterpret_cast<const char*>(chunk + 4), 4);
    if (type == "IDAT" || type == "IEND") break;
    if (size > INT32_MAX || at + 12 + size > length) return CutShort();
    if (type == "tEXt" && size > keyword.size() && size - keyword.size() - 1 <= MaxHeadText) {
      std::vector<char> data(keyword.size() + 1);
      if (file.ReadAt(at + 8, data.data(), static_cast<std::int32_t>(data.size())) !=
          static_cast<std::int32_t>(data.size())) {
        return CutShort();
      }
      if (std::string_view(data.data(), keyword.size()) == keyword && data.back() == '\0') {
        if (head.Text) {
          return Problem{ProblemCode::RecordsDisagree,
                         "its texts record \"" + std::string(keyword) + "\" twice"};
        }
        std::string text(size - data.size(), '\0');
        const auto count = static_cast<std::int32_t>(text.size());
        if (file.ReadAt(at + 8 + static_cast<std::int64_t>(data.size()), text.data(), count) !=
            count) {
          return CutShort();
        }
        head.Text = std::move(text);
      }
    }
    at += 12 + std::int64_t{size};
  }
  return head;
}

}  // namespace formats

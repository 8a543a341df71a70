#include "matkit/cli/gallery_indices.h"

#include <cstdlib>
#include <string_view>

#include "formats/pixels/picture.h"
#include "support/checked_file.h"
#include "support/errors.h"

namespace matkit {

namespace {

// The call the page answers; nothing of the texture's names stands in the
// script, so nothing in it needs escaping.
constexpr std::string_view ScriptStart = "matkitIndices(document.currentScript,\"";
constexpr std::string_view ScriptEnd = "\");\n";

void AppendBase64(std::string& out, const std::vector<unsigned char>& bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const unsigned group = unsigned{bytes[at]} << 16 | unsigned{bytes[at + 1]} << 8 | bytes[at + 2];
    out += Digits[group >> 18];
    out += Digits[(group >> 12) & 63];
    out += Digits[(group >> 6) & 63];
    out += Digits[group & 63];
  }
  const std::size_t left = bytes.size() - at;
  if (left == 0) return;
  const unsigned group =
      unsigned{bytes[at]} << 16 | (left == 2 ? unsigned{bytes[at + 1]} << 8 : 0u);
  out += Digits[group >> 18];
  out += Digits[(group >> 12) & 63];
  out += left == 2 ? Digits[(group >> 6) & 63] : '=';
  out += '=';
}

}  // namespace

std::string IndexScriptName(const std::string& image) { return image + ".js"; }

std::vector<unsigned char> IndexScript(std::int32_t width, std::int32_t height, bool flip,
                                       std::vector<unsigned char> indices) {
  // The image shows the top row first: a MAT file stored bottom-up is read
  // from its end, unless the image was flipped.
  if ((height > 0) != flip) formats::ReverseRows(indices, static_cast<std::size_t>(width));
  std::string text(ScriptStart);
  text.reserve(ScriptStart.size() + (indices.size() + 2) / 3 * 4 + ScriptEnd.size());
  AppendBase64(text, indices);
  text += ScriptEnd;
  return {text.begin(), text.end()};
}

bool IsIndexScript(const std::string& path) {
  try {
    support::CheckedFile file(path);
    file.Open();
    std::string head(ScriptStart.size(), '\0');
    const std::int32_t read = file.ReadAt(0, head.data(), static_cast<std::int32_t>(head.size()));
    return read == static_cast<std::int32_t>(head.size()) && head == ScriptStart;
  } catch (const support::Exception&) {
    return false;
  }
}

}  // namespace matkit

#include "matkit/cli/gallery_indices.h"

#include <algorithm>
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

// Base64 of `bytes` into `out`, which has room for it: written by pointer,
// a group of three bytes at a time (a string appended to a character at a
// time costs several times as much, and a gallery writes one a texture).
unsigned char* Base64(const std::vector<unsigned char>& bytes, unsigned char* out) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* in = bytes.data();
  const unsigned char* const end = in + bytes.size() / 3 * 3;
  for (; in != end; in += 3) {
    const unsigned group = unsigned{in[0]} << 16 | unsigned{in[1]} << 8 | in[2];
    *out++ = static_cast<unsigned char>(Digits[group >> 18]);
    *out++ = static_cast<unsigned char>(Digits[(group >> 12) & 63]);
    *out++ = static_cast<unsigned char>(Digits[(group >> 6) & 63]);
    *out++ = static_cast<unsigned char>(Digits[group & 63]);
  }
  const std::size_t left = bytes.size() % 3;
  if (left == 0) return out;
  const unsigned group = unsigned{in[0]} << 16 | (left == 2 ? unsigned{in[1]} << 8 : 0u);
  *out++ = static_cast<unsigned char>(Digits[group >> 18]);
  *out++ = static_cast<unsigned char>(Digits[(group >> 12) & 63]);
  *out++ = static_cast<unsigned char>(left == 2 ? Digits[(group >> 6) & 63] : '=');
  *out++ = '=';
  return out;
}

}  // namespace

std::string IndexScriptName(const std::string& image) { return image + ".js"; }

std::vector<unsigned char> IndexScript(std::int32_t width, std::int32_t height, bool flip,
                                       std::vector<unsigned char> indices) {
  // The image shows the top row first: a MAT file stored bottom-up is read
  // from its end, unless the image was flipped.
  if ((height > 0) != flip) formats::ReverseRows(indices, static_cast<std::size_t>(width));
  std::vector<unsigned char> script(ScriptStart.size() + (indices.size() + 2) / 3 * 4 +
                                    ScriptEnd.size());
  unsigned char* at = std::copy(ScriptStart.begin(), ScriptStart.end(), script.data());
  at = Base64(indices, at);
  std::copy(ScriptEnd.begin(), ScriptEnd.end(), at);
  return script;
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

#include "matkit/pages/gallery_indices.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "formats/pixels/picture.h"
#include "matkit/pages/gallery_page.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/errors.h"

namespace matkit {

namespace {

// The call the page answers, with a table of the images' addresses.
constexpr std::string_view BundleStart = "matkitIndices({";
constexpr std::string_view BundleEnd = "});\n";

constexpr std::size_t ImagesABundle = 64;

// The base64 digits of every 12 bits, two characters each.
const std::array<std::array<char, 2>, 4096>& DigitPairs() {
  static const std::array<std::array<char, 2>, 4096> pairs = [] {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::array<char, 2>, 4096> made{};
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = {digits[i >> 6], digits[i & 63]};
    return made;
  }();
  return pairs;
}

// Base64 of `bytes` into `out`, which has room for it: written by pointer,
// three bytes at a time through a table of digit pairs (a gallery writes
// the indices of every texture).
void Base64(const std::vector<unsigned char>& bytes, char* out) {
  const auto& pairs = DigitPairs();
  const unsigned char* in = bytes.data();
  const unsigned char* const end = in + bytes.size() / 3 * 3;
  for (; in != end; in += 3, out += 4) {
    const unsigned group = unsigned{in[0]} << 16 | unsigned{in[1]} << 8 | in[2];
    std::memcpy(out, pairs[group >> 12].data(), 2);
    std::memcpy(out + 2, pairs[group & 4095].data(), 2);
  }
  const std::size_t left = bytes.size() % 3;
  if (left == 0) return;
  const unsigned group = unsigned{in[0]} << 16 | (left == 2 ? unsigned{in[1]} << 8 : 0u);
  std::memcpy(out, pairs[group >> 12].data(), 2);
  out[2] = left == 2 ? pairs[group & 4095][0] : '=';
  out[3] = '=';
}

}  // namespace

std::size_t IndexBundleCount(std::size_t images) {
  std::size_t bundles = 1;
  while (bundles * ImagesABundle < images) bundles *= 2;
  return bundles;
}

std::string IndexBundleName(const std::string& image, std::size_t bundles) {
  // FNV-1a of the name as the file system compares names: the same bundle
  // on every system and in every run.
  std::uint32_t hash = 2166136261u;
  for (const char c : platform::FileNameKey(image)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return "indices-" + std::to_string(bundles) + "-" + std::to_string(hash % bundles) + ".js";
}

std::string IndexText(std::int32_t width, std::int32_t height, bool flip,
                      std::vector<unsigned char> indices) {
  // The image shows the top row first: a MAT file stored bottom-up is read
  // from its end, unless the image was flipped.
  if ((height > 0) != flip) formats::ReverseRows(indices, static_cast<std::size_t>(width));
  std::string text((indices.size() + 2) / 3 * 4, '\0');
  Base64(indices, text.data());
  return text;
}

std::vector<unsigned char> IndexBundle(
    const std::vector<std::pair<std::string, std::string_view>>& images) {
  std::vector<std::string> addresses;
  std::size_t size = BundleStart.size() + BundleEnd.size();
  for (const auto& [address, text] : images) {
    addresses.push_back(JsonText(address));
    size += addresses.back().size() + text.size() + 5;
  }
  // Made in the bytes it is written from, in one piece: a bundle is some
  // hundred KiB, which a copy would fault in again.
  std::vector<unsigned char> script(size);
  unsigned char* at = script.data();
  const auto add = [&at](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  add(BundleStart);
  for (std::size_t i = 0; i < images.size(); ++i) {
    add(i == 0 ? "\n" : ",\n");
    add(addresses[i]);
    add(":\"");
    add(images[i].second);
    add("\"");
  }
  add(BundleEnd);
  script.resize(static_cast<std::size_t>(at - script.data()));
  return script;
}

}  // namespace matkit

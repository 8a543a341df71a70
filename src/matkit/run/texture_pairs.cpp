#include "matkit/run/texture_pairs.h"

#include <algorithm>
#include <map>

#include "matkit/run/source_walk.h"
#include "platform/paths.h"
#include "platform/wildcard_match.h"

namespace matkit {

namespace {

struct Below {
  std::string Path;                  // below the folder, the first met
  std::vector<std::string> Sources;  // more than one: alike but for letter case
};

// The MAT files below `folder`, by their path below it in lower case.
std::map<std::string, Below> TexturesBelow(const std::string& folder, bool recursive) {
  std::map<std::string, Below> textures;
  WalkSources({folder}, {".mat"}, recursive, [&](std::string source, const std::string& in) {
    std::string below = platform::JoinPath(in, platform::BareName(source));
    Below& entry = textures[platform::FoldedCase(below)];
    if (entry.Sources.empty()) entry.Path = std::move(below);
    entry.Sources.push_back(std::move(source));
  });
  return textures;
}

TexturePair PairOf(const Below* a, const Below* b) {
  TexturePair pair{(a ? a : b)->Path, a ? a->Sources.front() : "", b ? b->Sources.front() : "", {}};
  for (const Below* side : {a, b}) {
    if (side && side->Sources.size() > 1) {
      pair.Alike.insert(pair.Alike.end(), side->Sources.begin(), side->Sources.end());
    }
  }
  return pair;
}

}  // namespace

std::vector<TexturePair> PairTextures(const std::string& a, const std::string& b, bool recursive) {
  auto inA = TexturesBelow(a, recursive);
  std::vector<TexturePair> pairs;
  for (const auto& [key, found] : TexturesBelow(b, recursive)) {
    const auto there = inA.find(key);
    pairs.push_back(PairOf(there == inA.end() ? nullptr : &there->second, &found));
    if (there != inA.end()) inA.erase(there);
  }
  for (const auto& [key, found] : inA) pairs.push_back(PairOf(&found, nullptr));
  std::sort(pairs.begin(), pairs.end(), [](const TexturePair& x, const TexturePair& y) {
    return platform::FoldedCase(x.Name) < platform::FoldedCase(y.Name);
  });
  return pairs;
}

}  // namespace matkit

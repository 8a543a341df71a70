#include "matkit/run/texture_pairs.h"

#include <algorithm>
#include <map>
#include <utility>

#include "matkit/run/source_walk.h"
#include "platform/paths.h"
#include "platform/wildcard_match.h"

namespace matkit {

namespace {

// The MAT files below `folder`, as their path below it and their own, by
// that path in lower case.
std::map<std::string, std::pair<std::string, std::string>> TexturesBelow(const std::string& folder,
                                                                         bool recursive) {
  std::map<std::string, std::pair<std::string, std::string>> textures;
  for (FoundFile& found : WalkSources({folder}, {".mat"}, recursive).Files) {
    std::string below = platform::JoinPath(found.Below, platform::BareName(found.Source));
    std::string key = platform::FoldedCase(below);
    textures.emplace(std::move(key), std::make_pair(std::move(below), std::move(found.Source)));
  }
  return textures;
}

}  // namespace

std::vector<TexturePair> PairTextures(const std::string& a, const std::string& b, bool recursive) {
  auto inA = TexturesBelow(a, recursive);
  std::vector<TexturePair> pairs;
  for (auto& [key, found] : TexturesBelow(b, recursive)) {
    const auto there = inA.find(key);
    if (there == inA.end()) {
      pairs.push_back({found.first, "", found.second});
    } else {
      pairs.push_back({there->second.first, there->second.second, found.second});
      inA.erase(there);
    }
  }
  for (auto& [key, found] : inA) pairs.push_back({found.first, found.second, ""});
  std::sort(pairs.begin(), pairs.end(), [](const TexturePair& x, const TexturePair& y) {
    return platform::FoldedCase(x.Name) < platform::FoldedCase(y.Name);
  });
  return pairs;
}

}  // namespace matkit

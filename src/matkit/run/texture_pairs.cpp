#include "matkit/run/texture_pairs.h"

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
  const auto inA = TexturesBelow(a, recursive);
  const auto inB = TexturesBelow(b, recursive);
  // Both in the order of their paths in lower case, merged.
  std::vector<TexturePair> pairs;
  auto x = inA.begin();
  auto y = inB.begin();
  while (x != inA.end() || y != inB.end()) {
    if (y == inB.end() || (x != inA.end() && x->first < y->first)) {
      pairs.push_back(PairOf(&(x++)->second, nullptr));
    } else if (x == inA.end() || y->first < x->first) {
      pairs.push_back(PairOf(nullptr, &(y++)->second));
    } else {
      pairs.push_back(PairOf(&(x++)->second, &(y++)->second));
    }
  }
  return pairs;
}

}  // namespace matkit

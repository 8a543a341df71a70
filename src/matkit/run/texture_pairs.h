// The textures two folders hold, paired for a comparison by their paths
// below the folders in any letter case (TEX/WALL.MAT with tex/wall.mat).
#pragma once

#include <string>
#include <vector>

namespace matkit {

// One side is empty where the texture is only in the other. Where one side
// holds several files whose paths differ only in letter case, which one is
// meant is not known: they are all named, and none is compared.
struct TexturePair {
  std::string Name;  // its path below the folders, as the lines show it
  std::string A;
  std::string B;
  std::vector<std::string> Alike;  // of one side, the files of that path in any case
};

// In name order, whatever the letter case.
std::vector<TexturePair> PairTextures(const std::string& a, const std::string& b, bool recursive);

}  // namespace matkit

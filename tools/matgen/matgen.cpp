// corvane-matgen: writes MAT and palette files of a chosen shape.
//
//   corvane-matgen mat OUT.mat WIDTH HEIGHT COLOURS   internal palette
//   corvane-matgen mat OUT.mat WIDTH HEIGHT COLOURS NAME
//                                                    palette in NAME.pal
//   corvane-matgen pal OUT.pal COLOURS               palette file
//
// The pixels are stripes and squares over all COLOURS entries.
#include <cstdio>
#include <exception>
#include <string>

#include "matgen/mat_builder.h"

namespace {

std::uint32_t Number(const char* text) { return static_cast<std::uint32_t>(std::stoul(text)); }

int Usage() {
  std::fputs(
      "usage: corvane-matgen mat OUT.mat WIDTH HEIGHT COLOURS [PALETTE-NAME]\n"
      "       corvane-matgen pal OUT.pal COLOURS\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "mat" && (argc == 6 || argc == 7)) {
      const matgen::MatImage image = matgen::SampleImage(Number(argv[3]), Number(argv[4]),
                                                         Number(argv[5]), argc == 7 ? argv[6] : "");
      matgen::WriteFile(argv[2], matgen::MakeMat(image));
      return 0;
    }
    if (kind == "pal" && argc == 4) {
      matgen::WriteFile(argv[2], matgen::MakePaletteFile(matgen::SamplePalette(Number(argv[3]))));
      return 0;
    }
    return Usage();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-matgen: %s\n", error.what());
    return 1;
  }
}

// One fuzz input holds a MAT file and, after the marker "#PAL#", the
// palette file fz.pal that a "NAME" entry of "fz" leads to. The whole input
// is also a BMP file for import.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "matgen/mat_builder.h"

namespace fuzzing {

inline constexpr std::string_view PaletteMarker = "#PAL#";
inline constexpr const char* PaletteBaseName = "fz";

matgen::Bytes JoinFuzzInput(const matgen::Bytes& mat, const matgen::Bytes& paletteFile);

// Valid files of each shape and one for every way a file can be broken,
// by name.
std::vector<std::pair<std::string, matgen::Bytes>> SeedInputs();

}  // namespace fuzzing

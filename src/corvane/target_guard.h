// Targets that must not be replaced: opening a target for writing and
// truncating it would destroy the source, the palette file or another MAT
// file. The checks look at the target's own open file, once the program
// holds it and nobody else can change it, so what is checked is what would
// be truncated.
#pragma once

#include <string>

#include "corvane/layers.h"
#include "support/checked_file.h"

namespace corvane {

enum class TargetConflict { None, IsSource, IsPaletteFile, IsMatFile };

// What the open `target` is. `paletteFile` is empty when there is none. A
// target is a MAT file when a walk of it finds "BITM", as for a source; one
// whose walk fails on its content is not. A read the system refuses raises.
TargetConflict CheckOpenTarget(CheckedFile& target, const std::string& source,
                               const std::string& paletteFile);

}  // namespace corvane

// The wildcard batch mode.
#pragma once

#include <string>

#include "corvane/console.h"
#include "corvane/layers.h"

namespace corvane {

// Converts every file the pattern matches into a BMP file in the working
// directory and reports how many conversions succeeded.
void RunBatch(Console& console, const std::string& pattern);

}  // namespace corvane

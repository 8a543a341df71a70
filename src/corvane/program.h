// The program's top: banner, choice of mode, and the report of an error
// that ends the run.
#pragma once

#include <string>
#include <vector>

#include "corvane/console.h"
#include "corvane/layers.h"

namespace corvane {

// Runs the program on its arguments (empty ones already left out) and
// returns the exit code: 0 after a normal run, 1 after the FatalReport.
int RunProgram(Console& console, const std::vector<std::string>& arguments,
               const std::string& moduleName);

}  // namespace corvane

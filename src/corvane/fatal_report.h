// The report written when an error ends the run.
#pragma once

#include <string>

#include "corvane/layers.h"
#include "support/errors.h"

namespace corvane {

// "Exception <kind> in module <module> at <address>.\n<message>" and a
// full stop when the message does not already end in one. The module name
// is cut to 63 characters.
std::string FatalReport(const Exception& error, const std::string& moduleName);

}  // namespace corvane

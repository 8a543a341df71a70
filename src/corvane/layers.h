// The classic converter is one program written in the names of the layers
// below it (its files, its errors, its reader): those names are its own.
#pragma once

#include "iffreader/iffreader.h"
#include "support/checked_file.h"
#include "support/checked_math.h"
#include "support/errors.h"

namespace corvane {

using namespace support;
using namespace iffreader;

}  // namespace corvane

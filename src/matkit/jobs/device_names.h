// Names that lead to no file on disk: on Windows a name such as CON or
// AUX.BMP names a device, whatever its folder. Every command checks a file
// it reads or writes here first, so that each one says the same.
#pragma once

#include <optional>
#include <string>

#include "formats/problem.h"

namespace matkit {

// Why a file of that name is no file to read or write, if it is none.
std::optional<formats::Problem> NamesDevice(const std::string& path);

}  // namespace matkit

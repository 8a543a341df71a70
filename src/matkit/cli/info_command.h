// matkit info: what each MAT file holds, for people or, with --json, for
// scripts.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "matkit/cli/command.h"
#include "matkit/run/messages.h"

namespace matkit {

struct InfoOptions {
  std::vector<std::string> Paths;
  bool Recursive = false;
  bool Json = false;
  bool Short = false;  // one line a file
  std::vector<std::string> PaletteDirs;
};

void AddInfoCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit

// matkit info: what each MAT file holds, for people or, with --json, for
// scripts.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "matkit/cli/command.h"
#include "matkit/cli/messages.h"

namespace matkit {

struct InfoOptions {
  std::vector<std::string> Paths;
  bool Recursive = false;
  bool Json = false;
  bool Short = false;  // one line a file
  std::vector<std::string> PaletteDirs;
};

// The exit code: 0 when no file has a problem, 1 when any has, 2 when a
// path leads to nothing.
int RunInfo(const InfoOptions& options, Messages& messages);

void AddInfoCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit

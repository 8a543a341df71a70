// How one file's conversion ended, as the JSON object `--json` prints for
// it: for scripts and plug-ins, which decide by its codes and numbers, never
// by the words of a line.
#pragma once

#include <nlohmann/json.hpp>

#include "matkit/jobs/conversion_result.h"
#include "matkit/run/task_list.h"

namespace matkit {

nlohmann::json OutcomeJson(const FileTask& task, const ConversionResult& result);

}  // namespace matkit

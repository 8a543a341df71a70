// What matkit info --json says of a file (file_report.h), as one JSON
// object: for info's array, and for the Python package's picture info.
#pragma once

#include <nlohmann/json.hpp>

#include "matkit/jobs/file_report.h"

namespace matkit {

nlohmann::json ReportJson(const FileReport& report);

// An entry's identifier as text ("PXLS"), as info shows it.
std::string EntryIdText(const iffreader::ChunkInfo& entry);

}  // namespace matkit

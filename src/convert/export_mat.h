// matkit's export: one MAT file into a standard BMP file (standard_bmp.h)
// that every reader opens, written whole or not at all (whole_target.h).
#pragma once

#include <string>

#include "convert/conversion_result.h"

namespace corvane {

struct ExportRequest {
  std::string Source;
  std::string Target;
  bool Flip = false;   // write the rows in the reverse order
  bool Force = false;  // replace an existing target
};

// Never raises for a fault of the files: every one is a result.
ConversionResult ExportMat(const ExportRequest& request);

}  // namespace corvane

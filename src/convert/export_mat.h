// matkit's export: one MAT file into a standard BMP file (standard_bmp.h)
// that every reader opens. The target is written under a temporary name in
// its own folder and renamed into place, so a failure never leaves a part of
// a file behind and never changes an existing one.
#pragma once

#include <string>
#include <vector>

namespace corvane {

struct ExportRequest {
  std::string Source;
  std::string Target;
  bool Flip = false;   // write the rows in the reverse order
  bool Force = false;  // replace an existing target
};

struct ExportResult {
  enum class Outcome { Converted, Failed, Kept };
  Outcome Result = Outcome::Failed;
  std::string Problem;                // why it failed or was kept
  std::vector<std::string> Warnings;  // noted on a conversion that went on
};

// Never raises for a fault of the files: every one is a result.
ExportResult ExportMat(const ExportRequest& request);

}  // namespace corvane

#include "matkit/jobs/error_text.h"

#include "platform/files.h"
#include "support/errors.h"

namespace matkit {

std::string ErrorText(std::int32_t code) {
  switch (code) {
    case support::CodeReadBeyondEnd:
      return "the file ends before what its entries announce";
    case support::CodeDiskFull:
      return "the disk took only part of a write (full)";
    case support::CodeFileNotAssigned:
    case support::CodeFileNotOpen:
      return support::InOutErrorMessage(code);
    default:
      return platform::ErrorText(code);
  }
}

}  // namespace matkit

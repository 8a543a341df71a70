/*
 * Turns error numbers into text: the library's own codes are picked out first, and any other
 * number is passed to the system for its wording.
 */
#include "matkit/jobs/error_text.h"

#include "platform/files.h"
#include "support/errors.h"

namespace matkit {

std::string ErrorText(std::int32_t code) {
  switch (code) {
    case support::CodeReadBeyondEnd:
      return "the file ends before what its entries announce";
    case support::CodeDiskFull:
      return platform::ErrorText(platform::ErrorDiskFull);
    case support::CodeFileNotAssigned:
    case support::CodeFileNotOpen:
      return support::InOutErrorMessage(code);
    default:
      return platform::ErrorText(code);
  }
}

std::string ErrorText(const support::EInOutError& error) {
  // A recorded cause is more exact than the general disk-full code; with a cause of 0 the code
  // alone decides.
  if (error.Code() == support::CodeDiskFull && error.Cause() != 0) {
    return platform::ErrorText(error.Cause());
  }
  return ErrorText(error.Code());
}

std::string AlikeText(const std::vector<std::string>& files) {
  std::string names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Three names give "a, b and c", two give "a and b".
    names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i];
  }
  return names + ", which differ only in letter case";
}

}  // namespace matkit

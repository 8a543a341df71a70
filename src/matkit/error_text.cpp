#include "matkit/error_text.h"

#include "platform/files.h"
#include "support/errors.h"

namespace matkit {

std::string ErrorText(std::int32_t code) {
  switch (code) {
    case platform::ErrorSharingViolation:
      return "in use by another program";
    case platform::ErrorFileExists:
      return "a file of that name is in the way";
    case platform::ErrorBrokenPipe:
      return "the reader has gone (a closed pipe)";
    case platform::ErrorDiskFull:
      return "disk full";
    case platform::ErrorInvalidName:
      return "invalid name";
    default:
      return support::InOutErrorMessage(code);
  }
}

}  // namespace matkit

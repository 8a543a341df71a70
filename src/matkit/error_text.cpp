#include "matkit/error_text.h"

#include "platform/files.h"
#include "support/errors.h"

namespace matkit {

namespace {

struct KnownError {
  std::int32_t Code;
  const char* Text;
};

// Beside the classic texts, which matkit keeps for the failures they name.
constexpr KnownError Known[] = {
    {platform::ErrorSharingViolation, "in use by another program"},
    {platform::ErrorFileExists, "a file of that name is in the way"},
    {platform::ErrorBrokenPipe, "the reader has gone (a closed pipe)"},
    {platform::ErrorDiskFull, "disk full"},
    {platform::ErrorInvalidName, "invalid name"},
};

}  // namespace

std::string ErrorText(std::int32_t code) {
  for (const KnownError& known : Known) {
    if (known.Code == code) return known.Text;
  }
  return support::InOutErrorMessage(code);
}

}  // namespace matkit

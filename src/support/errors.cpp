/*
 * Builds the message of an EInOutError from its code alone; the cause is kept but does not show in
 * the text. A code without a wording of its own appears as a number: 103 gives "I/O error 103".
 */
#include "support/errors.h"

#include "platform/files.h"

namespace support {

std::string InOutErrorMessage(std::int32_t code) {
  switch (code) {
    case platform::ErrorFileNotFound:
      return "File not found";
    case platform::ErrorPathNotFound:
      return "Invalid filename";
    case platform::ErrorTooManyOpenFiles:
      return "Too many open files";
    case platform::ErrorAccessDenied:
      return "File access denied";
    case CodeReadBeyondEnd:
      return "Read beyond end of file";
    case CodeDiskFull:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(std::int32_t code, std::int32_t cause)
    : Exception("EInOutError", InOutErrorMessage(code)), Code_(code), Cause_(cause) {}

}  // namespace support

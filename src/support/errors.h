// The error kinds of the program. Every message it can end a run with is
// built here or in InOutErrorMessage.
#pragma once

#include <cstdint>
#include <string>

namespace support {

class Exception {
 public:
  Exception(const char* kindName, std::string message)
      : KindName_(kindName), Message_(std::move(message)) {}
  virtual ~Exception() = default;
  const char* KindName() const { return KindName_; }
  const std::string& Message() const { return Message_; }

 private:
  const char* KindName_;
  std::string Message_;
};

// A file operation failed; Code is the error number (see InOutErrorMessage).
// A write that stopped short is CodeDiskFull whatever stopped it, as the
// classic rule has it; Cause keeps the system's own error where it gave one
// (a file-size limit, the disk full), 0 where the write just stopped.
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::int32_t code, std::int32_t cause = 0);
  std::int32_t Code() const { return Code_; }
  std::int32_t Cause() const { return Cause_; }

 private:
  std::int32_t Code_;
  std::int32_t Cause_;
};

class EIntOverflow : public Exception {
 public:
  EIntOverflow() : Exception("EIntOverflow", "Integer overflow") {}
};

class ERangeError : public Exception {
 public:
  ERangeError() : Exception("ERangeError", "Range check error") {}
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("EOutOfMemory", "Out of memory") {}
};

class EIffReader_NoFreeFileHandles : public Exception {
 public:
  explicit EIffReader_NoFreeFileHandles(const std::string& fileName)
      : Exception(
            "EIffReader_NoFreeFileHandles",
            "EIffReader_NoFreeFileHandles: No free file handles! Cannot open file " + fileName) {}
};

// IdText is the identifier as text, OffsetHex the entry's offset in hexadecimal.
class EIffReader_ErrorInForm : public Exception {
 public:
  EIffReader_ErrorInForm(const std::string& idText, const std::string& offsetHex)
      : Exception("EIffReader_ErrorInForm", "EIffReader_ErrorInForm: Error in Form \"" + idText +
                                                "\" at offset " + offsetHex) {}
};

class EIffReader_ErrorInChunk : public Exception {
 public:
  EIffReader_ErrorInChunk(const std::string& idText, const std::string& offsetHex)
      : Exception("EIffReader_ErrorInChunk", "EIffReader_ErrorInChunk: Error in Chunk \"" + idText +
                                                 "\" at offset " + offsetHex) {}
};

// Run-time library codes of file operations, beside the system's numbers.
inline constexpr std::int32_t CodeReadBeyondEnd = 100;
inline constexpr std::int32_t CodeDiskFull = 101;
inline constexpr std::int32_t CodeFileNotAssigned = 102;
inline constexpr std::int32_t CodeFileNotOpen = 103;
// A seek to a position before the start, which the program refuses itself,
// under the number Windows gives it.
inline constexpr std::int32_t CodeNegativeSeek = 131;

// Message of an EInOutError by its code.
std::string InOutErrorMessage(std::int32_t code);

}  // namespace support

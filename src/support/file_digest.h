// The SHA-256 of a file's bytes, read in pieces: what a program compares to
// tell whether a file holds what it held (a record of what was written, a
// save like the one before).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace support {

struct FileDigest {
  std::int64_t Size = 0;
  std::string Sha256;  // hex
};

// None where the file cannot be opened or read, or where `size` is given
// and the file holds another number of bytes (it is then not read).
std::optional<FileDigest> DigestOfFile(const std::string& name,
                                       std::optional<std::int64_t> size = std::nullopt);

}  // namespace support

#include "support/file_digest.h"

#include <vector>

#include "support/checked_file.h"
#include "support/errors.h"
#include "support/sha256.h"

namespace support {

namespace {

constexpr std::int32_t Piece = 1 << 16;

}  // namespace

std::optional<FileDigest> DigestOfFile(const std::string& name, std::optional<std::int64_t> size) {
  try {
    CheckedFile file(name);
    file.Open();
    const std::int64_t length = file.Length();
    if (size && length != *size) return std::nullopt;
    Sha256 hash;
    std::vector<unsigned char> piece(static_cast<std::size_t>(Piece));
    for (std::int64_t at = 0; at < length;) {
      const std::int32_t read = file.ReadAt(at, piece.data(), Piece);
      if (read <= 0) return std::nullopt;
      hash.Add({piece.data(), static_cast<std::size_t>(read)});
      at += read;
    }
    return FileDigest{length, hash.Finish()};
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace support

// SHA-256 (FIPS 180-4) of bytes in memory, as the 64 lower-case hex digits
// that sha256sum prints: the proof a page folder's record keeps of each file
// matkit wrote there, which a file planted in its place cannot forge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace support {

class Sha256 {
 public:
  // The rounds in the processor's own SHA instructions where it has them
  // (x86 since 2016: several times as fast), else in plain C++; a test asks
  // for the plain ones.
  enum class Rounds { Fastest, Plain };
  explicit Sha256(Rounds rounds = Rounds::Fastest);
  void Add(std::span<const unsigned char> bytes);
  // The digest's hex text; the object is spent after it.
  std::string Finish();

 private:
  void Block(const unsigned char* block);

  bool Extensions_;  // the processor's instructions are used
  std::array<std::uint32_t, 8> State_;
  std::array<unsigned char, 64> Pending_{};
  std::size_t PendingSize_ = 0;
  std::uint64_t Length_ = 0;  // bytes added
};

std::string Sha256Text(std::span<const unsigned char> bytes);

}  // namespace support

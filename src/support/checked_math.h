// Checked signed 32-bit arithmetic: every file position, length and count
// goes through these, and a result outside the range raises EIntOverflow.
#pragma once

#include <cstdint>

#include "support/errors.h"

namespace support {

inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t result;
  if (__builtin_add_overflow(a, b, &result)) throw EIntOverflow();
  return result;
}

inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
  std::int32_t result;
  if (__builtin_sub_overflow(a, b, &result)) throw EIntOverflow();
  return result;
}

inline std::int32_t CheckedMul(std::int32_t a, std::int32_t b) {
  std::int32_t result;
  if (__builtin_mul_overflow(a, b, &result)) throw EIntOverflow();
  return result;
}

// A 64-bit quantity the system reports (a file size) taken into the range.
inline std::int32_t CheckedNarrow(std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) throw EIntOverflow();
  return static_cast<std::int32_t>(value);
}

}  // namespace support

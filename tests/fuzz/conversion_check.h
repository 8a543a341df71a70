// One whole conversion of a fuzz input, checked beyond the sanitizers: the
// source and palette file stay as they were, nothing appears outside the
// working directory, a converted file has exactly the size and headers it
// must have, and a conversion that reports failure leaves no target. The
// input goes through matkit's export as a MAT file and through its import as
// a BMP file: an imported MAT file has the canonical layout, corvane converts
// it to the indices import read, and exported again it imports to the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fuzzing {

// The rule the conversion broke; nothing when it kept them all.
std::optional<std::string> CheckOneConversion(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzing

// One whole conversion of a fuzz input, checked beyond the sanitizers: the
// source and palette file stay as they were, nothing appears outside the
// working directory, a converted file has exactly the size and headers it
// must have, and a conversion that reports failure leaves no target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fuzzing {

// The rule the conversion broke; nothing when it kept them all.
std::optional<std::string> CheckOneConversion(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzing

// One whole conversion of a fuzz input, checked beyond the sanitizers: the
// source and palette file stay as they were, nothing appears outside the
// working directory, a converted file has exactly the size and headers it
// must have, and a conversion that reports failure leaves no target.
// A broken rule aborts the process with a line on standard error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

void CheckOneConversion(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzing

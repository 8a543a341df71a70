// libFuzzer entry: every input is one conversion, checked.
#include <cstddef>
#include <cstdint>

#include "fuzz/conversion_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::CheckOneConversion(data, size);
  return 0;
}

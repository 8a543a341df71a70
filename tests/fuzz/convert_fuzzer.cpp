// libFuzzer entry: every input is one conversion, checked; a broken rule
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/conversion_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto broken = fuzzing::CheckOneConversion(data, size)) {
    std::fprintf(stderr, "conversion check failed: %s\n", broken->c_str());
    std::abort();
  }
  return 0;
}

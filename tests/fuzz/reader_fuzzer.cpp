// libFuzzer entry for one reader in memory, chosen when it is built
// (CORVANE_FUZZ_READER: Bmp, Png, MatDescription or PaletteFormats).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr fuzzing::Reader reader = fuzzing::Reader::CORVANE_FUZZ_READER;
  if (const auto broken = fuzzing::CheckReader(reader, {data, size})) {
    std::fprintf(stderr, "reader check failed: %s\n", broken->c_str());
    std::abort();
  }
  return 0;
}

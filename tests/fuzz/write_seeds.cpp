// Writes the fuzzer's seed corpus into a directory: write_seeds DIR
#include <cstdio>
#include <filesystem>

#include "fuzz/fuzz_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: corvane-fuzz-seeds DIR\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (const auto& [name, content] : fuzzing::SeedInputs()) {
    matgen::WriteFile((std::filesystem::path(argv[1]) / name).string(), content);
  }
  return 0;
}

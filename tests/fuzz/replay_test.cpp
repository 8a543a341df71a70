// The normal test run replays every seed and every input that once broke
// the program through the fuzzer's own check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/conversion_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/reader_checks.h"

namespace fuzzing {
namespace {

void Replay(const std::string& name, const matgen::Bytes& input) {
  EXPECT_EQ(CheckOneConversion(input.data(), input.size()), std::nullopt) << name;
  // The readers on their own take every input too, whatever its kind.
  for (const Reader reader : EveryReader) {
    EXPECT_EQ(CheckReader(reader, input), std::nullopt)
        << name << ", reader " << static_cast<int>(reader);
  }
}

TEST(FuzzReplay, SeedsPassTheCheck) {
  for (const auto& [name, content] : SeedInputs()) Replay(name, content);
}

TEST(FuzzReplay, KeptRegressionsPassTheCheck) {
  for (const auto& entry : std::filesystem::directory_iterator(CORVANE_FUZZ_REGRESSIONS)) {
    if (entry.path().filename() == "README") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Replay(entry.path().string(),
           matgen::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
}

}  // namespace
}  // namespace fuzzing

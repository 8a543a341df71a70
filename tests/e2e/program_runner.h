// Runs the built program in a working directory and collects what it
// writes to standard output.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int ExitCode = -1;
  std::string Output;  // standard output, byte for byte, code address masked
};

RunResult RunProgram(const std::string& workingDirectory,
                     const std::vector<std::string>& arguments);

// The same as a user without privileges, whom file permissions hold back
// (when the tests run as root, the program runs as user and group 65534).
RunResult RunProgramUnprivileged(const std::string& workingDirectory,
                                 const std::vector<std::string>& arguments);

// The lines joined, each ended by carriage return and line feed.
std::string Lines(const std::vector<std::string>& lines);
// The banner every run begins with.
std::string Banner();

// The four progress lines of a conversion, for the palette text shown
// ("internal pal..." or "wood.pal...") and the size of the BMP file.
std::vector<std::string> ProgressLines(const std::string& palette, std::size_t size);

// The report that ends a run, as RunResult::Output holds it: its code
// address, which any run may show differently, reads XXXXXXXX.
std::string Report(const std::string& kind, const std::string& message);

}  // namespace testing_support

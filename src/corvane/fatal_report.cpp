#include "corvane/fatal_report.h"

#include <cstdint>

#include "corvane/lines.h"
#include "support/number_format.h"

namespace corvane {

namespace {

constexpr std::size_t MaxModuleName = 63;

// Where the report was made, as the code address the report shows.
std::uint32_t CodeAddress() {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&FatalReport));
}

}  // namespace

std::string FatalReport(const Exception& error, const std::string& moduleName) {
  return lines::FatalReport(error.KindName(), moduleName.substr(0, MaxModuleName),
                            FormatHex8(CodeAddress()), error.Message());
}

}  // namespace corvane

#include "cli/fatal_report.h"

#include <cstdint>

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
  const std::string& message = error.Message();
  const bool addStop = !message.empty() && message.back() != '.';
  return std::string("Exception ") + error.KindName() + " in module " +
         moduleName.substr(0, MaxModuleName) + " at " + FormatHex8(CodeAddress()) + ".\n" +
         message + (addStop ? "." : "");
}

}  // namespace corvane

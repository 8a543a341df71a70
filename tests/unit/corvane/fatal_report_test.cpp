#include "corvane/fatal_report.h"

#include <gtest/gtest.h>

#include <regex>

namespace corvane {
namespace {

TEST(FatalReport, KindModuleAddressThenTheMessageWithOneFullStop) {
  const struct {
    std::string Message;
    std::string Shown;
  } cases[] = {{"Read beyond end of file", "Read beyond end of file."},
               {"already ends.", "already ends."},
               {"", ""}};
  for (const auto& c : cases) {
    const std::string report = FatalReport(Exception("EInOutError", c.Message), "corvane");
    EXPECT_TRUE(std::regex_match(
        report, std::regex("Exception EInOutError in module corvane at [0-9A-F]{8}\\.\n.*")))
        << report;
    EXPECT_EQ(report.substr(report.find('\n') + 1), c.Shown);
  }
}

TEST(FatalReport, ModuleNameIsCutTo63Characters) {
  const std::string report = FatalReport(EIntOverflow(), std::string(70, 'm'));
  EXPECT_NE(report.find(" in module " + std::string(63, 'm') + " at "), std::string::npos)
      << report;
}

}  // namespace
}  // namespace corvane

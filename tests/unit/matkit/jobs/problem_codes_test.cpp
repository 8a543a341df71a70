// The codes scripts match, the codecs' and matkit's own: one distinct name
// each, in the table's order, and every one of them explained in matkit's
// manual page.
#include "matkit/jobs/problem_codes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace matkit {
namespace {

using formats::ProblemCodeEntry;

TEST(ProblemCodes, EachCodeHasItsOwnNameInTheOrderOfTheEnum) {
  std::set<std::string_view> names;
  std::size_t index = 0;
  for (const ProblemCodeEntry& entry : ProblemCodes()) {
    EXPECT_EQ(static_cast<std::size_t>(entry.Code), index++) << entry.Name;
    EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name << " twice";
    EXPECT_EQ(entry.Name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos)
        << entry.Name;
    EXPECT_EQ(matkit::ProblemCodeName(entry.Code), entry.Name);
  }
  EXPECT_EQ(index, static_cast<std::size_t>(codes::SheetInvalid) + 1);
  // The codecs' own table stops where matkit's codes begin.
  EXPECT_EQ(formats::ProblemCodes().size(),
            static_cast<std::size_t>(formats::ProblemCode::FirstOwnCode));
  EXPECT_EQ(formats::ProblemCodeName(codes::TargetExists), "");
}

TEST(ProblemCodes, TheManualPageListsEveryCode) {
  std::ifstream page(MATKIT_MANUAL_PAGE);
  ASSERT_TRUE(page) << MATKIT_MANUAL_PAGE;
  std::stringstream text;
  text << page.rdbuf();
  for (const ProblemCodeEntry& entry : ProblemCodes()) {
    // Each code stands as a tagged paragraph of its own, ".B name" after
    // ".TP", its hyphens written as roff writes a hyphen to type: "\\-".
    std::string roff(entry.Name);
    for (std::size_t at = roff.find('-'); at != std::string::npos; at = roff.find('-', at + 2)) {
      roff.insert(at, 1, '\\');
    }
    EXPECT_NE(text.str().find(".TP\n.B " + roff + "\n"), std::string::npos)
        << entry.Name << " is not in the manual page";
  }
}

}  // namespace
}  // namespace matkit

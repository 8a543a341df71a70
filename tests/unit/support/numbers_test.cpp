#include <gtest/gtest.h>

#include <climits>

#include "support/checked_math.h"
#include "support/errors.h"
#include "support/number_format.h"

namespace support {
namespace {

TEST(NumberFormat, HexIsUnsignedUpperCaseWithoutLeadingZeros) {
  const struct {
    std::int32_t Value;
    const char* Text;
  } cases[] = {
      {0, "0"}, {26, "1A"}, {0xABCDEF, "ABCDEF"}, {-1, "FFFFFFFF"}, {INT32_MIN, "80000000"}};
  for (const auto& c : cases) EXPECT_EQ(FormatHex(c.Value), c.Text) << c.Value;
  EXPECT_EQ(FormatHex8(0x1A), "0000001A");
}

TEST(CheckedMath, OverflowRaisesIntOverflow) {
  EXPECT_EQ(CheckedAdd(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_THROW(CheckedAdd(INT32_MAX, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(INT32_MIN, 1), EIntOverflow);
  EXPECT_EQ(CheckedMul(32767, 65536), 32767 * 65536);
  EXPECT_THROW(CheckedMul(32768, 65536), EIntOverflow);
  EXPECT_THROW(CheckedNarrow(std::int64_t{INT32_MAX} + 1), EIntOverflow);
  try {
    CheckedAdd(INT32_MAX, INT32_MAX);
  } catch (const Exception& error) {
    EXPECT_STREQ(error.KindName(), "EIntOverflow");
    EXPECT_EQ(error.Message(), "Integer overflow");
  }
}

TEST(Errors, InOutMessagesByCode) {
  const struct {
    std::int32_t Code;
    const char* Message;
  } cases[] = {
      {2, "File not found"},     {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
      {32, "I/O error 32"},      {123, "I/O error 123"},           {103, "I/O error 103"}};
  for (const auto& c : cases) {
    const EInOutError error(c.Code);
    EXPECT_EQ(error.Message(), c.Message) << c.Code;
    EXPECT_EQ(error.Code(), c.Code);
    EXPECT_STREQ(error.KindName(), "EInOutError");
  }
}

}  // namespace
}  // namespace support

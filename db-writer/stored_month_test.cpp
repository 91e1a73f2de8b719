/*
 * Tests normalize_month, its optional form, next_month_key and month_text, reading each failure
 * through error_detail.
 */
#include "db-writer/stored_month.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

// Leading and trailing Unicode spaces are trimmed, and a full date is cut to day 01.
TEST(NormalizeMonth, AcceptsAndCutsToTheMonth) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2024-05", "2024-05-01"},
      {"  2024-05 \t", "2024-05-01"},
      {"2024-05-17", "2024-05-01"},
      {"\xC2\xA0" "2024-01" "\xE3\x80\x80", "2024-01-01"},  // NBSP before, ideographic space after
  };
  for (const auto& c : cases) {
    auto r = normalize_month(c.in);
    ASSERT_TRUE(r.has_value()) << c.in << ": " << error_detail(r.error());
    EXPECT_EQ(*r, c.out) << c.in;
  }
}

// Besides the shape checks, this test expects a day that does not exist, year 0000 and any text
// after a date to be refused. Each message keeps the trimmed input.
TEST(NormalizeMonth, RefusesWithTheTrimmedText) {
  struct Case {
    const char* in;
    const char* message;
  } cases[] = {
      {"2024-5", "bad month: 2024-5"},
      {"2024/05", "bad month: 2024/05"},
      {"24-05", "bad month: 24-05"},
      {"", "bad month: "},
      {"   ", "bad month: "},
      {"  2024-5  ", "bad month: 2024-5"},
      // Only real months and digits: these used to pass a length-only test.
      {"2025-13", "bad month: 2025-13"},
      {"2025-00", "bad month: 2025-00"},
      {"20x4-05", "bad month: 20x4-05"},
      {"2024-+5", "bad month: 2024-+5"},
      {"-202-05", "bad month: -202-05"},
      {"2024-05x", "bad month: 2024-05x"},
      // Nothing but a month or a real date: a day no month has, year 0, or
      // anything after the month would be stored as a month never named.
      {"2027-01-32", "bad month: 2027-01-32"},
      {"0000-01", "bad month: 0000-01"},
      {"2024-05-17-extra", "bad month: 2024-05-17-extra"},
      {"2024-12-xx", "bad month: 2024-12-xx"},
  };
  for (const auto& c : cases) {
    auto r = normalize_month(c.in);
    ASSERT_FALSE(r.has_value()) << c.in;
    // The error code is checked on its own as well as through the text, since error_detail writes
    // the code name first.
    EXPECT_TRUE(r.error().code == ErrorCode::invalid) << c.in;
    EXPECT_EQ(error_detail(r.error()), std::string("invalid: ") + c.message) << c.in;
  }
}

// An absent month is not an error, but an empty string counts as present text and fails like any
// other bad month.
TEST(NormalizeMonth, OptionalForm) {
  auto none = normalize_optional_month(std::nullopt);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  auto some = normalize_optional_month(std::string("2030-02-09"));
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(some->value(), "2030-02-01");

  auto empty = normalize_optional_month(std::string(""));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(error_detail(empty.error()), "invalid: bad month: ");
}

// next_month_key never refuses its input, so month values such as 13 or 00 still roll forward.
TEST(NextMonth, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2024-05-01", "2024-06-01"}, {"2024-12-01", "2025-01-01"}, {"2024-11", "2024-12-01"},
      {"2024-13-01", "2025-01-01"}, {"2024-00-01", "2024-01-01"}, {"0999-12-15", "1000-01-01"},
      {"abcd-05-01", "0000-06-01"}, {"2024-xx", "2024-02-01"},    {"+999-+3", "0999-04-01"},
      {"9999-12-01", "10000-01-01"}, {"2024", "2024-02-01"},     {"", "0000-02-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(next_month_key(c.in), c.out) << c.in;
}

// month_text pads the year to four digits and the month to two.
TEST(MonthText, PadsYearAndMonth) {
  EXPECT_EQ(month_text(2025, 3), "2025-03-01");
  EXPECT_EQ(month_text(987, 11), "0987-11-01");
}

}  // namespace
}  // namespace tillora

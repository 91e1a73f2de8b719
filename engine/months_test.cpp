/*
 * Checks the month and date helpers through their public calls: writing keys and texts, stepping
 * months, and each text grammar against expected values or refusals. Table tests pair each input
 * with either the result or the failure it must give, and stream the input into every assertion so
 * a failing row names itself. No test reads the clock; every date comes from ymd.
 */
#include "engine/months.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tillora;
using namespace std::chrono;

namespace {

// Builds a Date without validating it, so impossible values such as month 13 or 255 can be made to
// see how writing treats them.
Date ymd(int y, unsigned m, unsigned d) { return Date{year{y}, month{m}, day{d}}; }

TEST(MonthsTest, WritingDatesAndMonths) {
  EXPECT_EQ(month_key(ymd(2025, 3, 15)), "2025-03-01");
  EXPECT_EQ(month_key(ymd(25, 11, 2)), "0025-11-01");
  // A negative year keeps its sign in front of the four-digit padding, and a year longer than four
  // digits is written in full.
  EXPECT_EQ(month_key(ymd(-5, 3, 1)), "-0005-03-01");
  EXPECT_EQ(month_key(ymd(0, 1, 9)), "0000-01-01");
  EXPECT_EQ(month_key(ymd(2070, 10, 1)), "2070-10-01");
  EXPECT_EQ(month_key(ymd(32767, 12, 31)), "32767-12-01");
  EXPECT_EQ(month_key(ymd(-32767, 1, 1)), "-32767-01-01");
  EXPECT_EQ(month_key(ymd(2025, 13, 1)), "2025-13-01");  // a month no calendar has is still written as held
  EXPECT_EQ(month_key(ymd(2025, 255, 1)), "2025-255-01");
  EXPECT_EQ(date_text(ymd(2025, 3, 5)), "2025-03-05");
  EXPECT_EQ(month_text(987, 7), "0987-07-01");
  // The day of the input is ignored, so 2024-01-31 steps to 2024-02-01 rather than spilling into
  // March.
  EXPECT_EQ(next_month(ymd(2025, 12, 1)), ymd(2026, 1, 1));
  EXPECT_EQ(next_month(ymd(2024, 1, 31)), ymd(2024, 2, 1));
  EXPECT_EQ(current_month(ymd(2024, 2, 29)), ymd(2024, 2, 1));
}

TEST(MonthsTest, DateGrammar) {
  struct Case {
    const char* text;
    std::optional<Date> date;
    std::optional<DateParseFailure> failure;
  };
  const std::nullopt_t none = std::nullopt;
  // Each row sets exactly one of date or failure. "12025-01-01" is Invalid because an unsigned
  // year stops after four digits, leaving a digit where the hyphen belongs; a signed year may be
  // longer.
  const Case cases[] = {
      {"2025-03-15", ymd(2025, 3, 15), none},
      {"2025-3-5", ymd(2025, 3, 5), none},
      {"25-03-01", ymd(25, 3, 1), none},
      {"+12345-01-01", ymd(12345, 1, 1), none},
      {"-0001-06-30", ymd(-1, 6, 30), none},
      {"2024-02-29", ymd(2024, 2, 29), none},
      {"2025-02-29", std::nullopt, DateParseFailure::OutOfRange},
      {"2025-13-01", std::nullopt, DateParseFailure::OutOfRange},
      {"2025-00-01", std::nullopt, DateParseFailure::OutOfRange},
      {"2025-03-001", std::nullopt, DateParseFailure::OutOfRange},
      {"+99999-01-01", std::nullopt, DateParseFailure::OutOfRange},
      {"2025-03", std::nullopt, DateParseFailure::TooShort},
      {"", std::nullopt, DateParseFailure::TooShort},
      {"2025/03/01", std::nullopt, DateParseFailure::Invalid},
      {"12025-01-01", std::nullopt, DateParseFailure::Invalid},
      {" 2025-03-01", std::nullopt, DateParseFailure::Invalid},
      {"2025-03-01x", std::nullopt, DateParseFailure::TooLong},
  };
  for (const auto& c : cases) {
    const auto got = parse_ymd(c.text);
    if (c.date) {
      // ASSERT ends the test at the first row that succeeds or fails wrongly, before got or the
      // expected failure is dereferenced.
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, *c.date) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error(), *c.failure) << c.text;
    }
  }
}

TEST(MonthsTest, RequestMonthGrammarKeepsADatesDayAndGivesTheFailureText) {
  EXPECT_EQ(parse_request_month("2025-03").value(), ymd(2025, 3, 1));
  EXPECT_EQ(parse_request_month("2025-03-15").value(), ymd(2025, 3, 15));
  EXPECT_EQ(parse_request_month("2025-3").error(), "premature end of input");
  EXPECT_EQ(parse_request_month("2025-13").error(), "input is out of range");
  EXPECT_EQ(parse_request_month("2025-03-15T00").error(), "trailing input");
  EXPECT_EQ(parse_request_month("March").error(), "input contains invalid characters");
  EXPECT_EQ(parse_request_month("0001-01").value(), ymd(1, 1, 1));
  EXPECT_EQ(parse_request_month("9999-12-31").value(), ymd(9999, 12, 31));
  // These dates pass the date grammar, but the request month also demands years 0001 to 9999, so
  // they come back as out of range.
  for (const char* outside : {"0000-01", "0000-01-01", "-0001-01-01", "+10000-01-01"})
    EXPECT_EQ(parse_request_month(outside).error(), "input is out of range") << outside;
}

TEST(MonthsTest, MonthToStoreGrammar) {
  struct Case {
    const char* text;
    const char* out;  // the stored text, or the refusal
  };
  // The refusal echoes the trimmed text, so " 2025 " is refused as "bad month: 2025".
  const Case cases[] = {
      {"2025-03", "2025-03-01"},
      {"2025-03-15", "2025-03-01"},
      {"  2025-03-15\t", "2025-03-01"},
      {"\xC2\xA0" "2025-12" "\xE3\x80\x80", "2025-12-01"},
      {"2024-02-29", "2024-02-01"},
      {"0001-01", "0001-01-01"},
      {"9999-12-31", "9999-12-01"},
      // What cannot be a month: a day no month has, year 0, anything after a day.
      {"2027-01-32", "bad month: 2027-01-32"},
      {"2025-02-29", "bad month: 2025-02-29"},
      {"2025-03-00", "bad month: 2025-03-00"},
      {"0000-01", "bad month: 0000-01"},
      {"0000-01-15", "bad month: 0000-01-15"},
      {"2025-03-anything", "bad month: 2025-03-anything"},
      {"2025-03-15-extra", "bad month: 2025-03-15-extra"},
      {"2025-03-5", "bad month: 2025-03-5"},
      {"2025-03-", "bad month: 2025-03-"},
      {"+202-03", "bad month: +202-03"},
      {"2025-3", "bad month: 2025-3"},
      {"2025-13", "bad month: 2025-13"},
      {"2025-00", "bad month: 2025-00"},
      {"25-03", "bad month: 25-03"},
      {"abcd-03", "bad month: abcd-03"},
      {" 2025 ", "bad month: 2025"},
      {"", "bad month: "},
  };
  for (const auto& c : cases) {
    const auto got = normalize_month_text(c.text);
    // Folding value and error into one string lets a single expected column check both outcomes.
    EXPECT_EQ(got.has_value() ? *got : got.error(), c.out) << c.text;
  }
}

TEST(MonthsTest, StoredKeyAndFullDateGrammars) {
  EXPECT_EQ(next_month_key("2025-03-01"), "2025-04-01");
  EXPECT_EQ(next_month_key("2025-12-01"), "2026-01-01");
  // Month 13 rolls into January of the next year, the same as month 12.
  EXPECT_EQ(next_month_key("2025-13-01"), "2026-01-01");
  // The unparsed year counts as 0 and the unparsed month as 1, so the following month is
  // 0000-02-01.
  EXPECT_EQ(next_month_key("abcd-xx-01"), "0000-02-01");

  EXPECT_TRUE(is_full_date("2025-03-15"));
  EXPECT_TRUE(is_full_date("2024-02-29"));
  // Each text breaks one rule: a day the month lacks, a one-digit month, a sign, a trailing space,
  // a missing day, month 13.
  for (const char* text : {"2025-02-29", "2025-3-15", "+025-03-15", "2025-03-15 ", "2025-03", "2025-13-01"})
    EXPECT_FALSE(is_full_date(text)) << text;
}

}  // namespace

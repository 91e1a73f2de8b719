/*
 * Tests the date grammar behind stored months. The good texts go to parse_ymd and must give exact
 * dates. The bad texts go through parse_stored_month and must fail with a month_parse error and a
 * fixed message. A last check ties each DateParseFailure to its text.
 */
#include "db-loader/stored_month.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tillora {
namespace {

TEST(ParseYmd, Table) {
  using std::chrono::day;
  using std::chrono::month;
  using std::chrono::year;
  struct Ok {
    const char* text;
    Date date;
  };
  // Covers single-digit month and day, a zero-padded small year, a leap day, a signed five-digit
  // year and a negative year.
  const Ok oks[] = {
      {"2024-05-01", year{2024} / month{5} / day{1}},
      {"2024-05-15", year{2024} / month{5} / day{15}},  // the day is kept
      {"2024-5-1", year{2024} / month{5} / day{1}},
      {"0099-12-31", year{99} / month{12} / day{31}},
      {"2024-02-29", year{2024} / month{2} / day{29}},
      {"+12024-01-01", year{12024} / month{1} / day{1}},
      {"-0044-03-15", year{-44} / month{3} / day{15}},
  };
  for (const auto& c : oks) {
    auto d = parse_ymd(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(*d, c.date) << c.text;
  }
  struct Bad {
    const char* text;
    const char* failure;
  };
  // Each failure kind appears: input ending early, trailing characters (even one space or digit),
  // an out-of-range month, day or year (2023 has no 29 February), and bad characters such as a
  // leading space, slashes or an unsigned five-digit year.
  const Bad bads[] = {
      {"", "premature end of input"},
      {"2024-05", "premature end of input"},
      {"2024-05-", "premature end of input"},
      {"2024", "premature end of input"},
      {"2024-05-01x", "trailing input"},
      {"2024-05-01 ", "trailing input"},
      {"2024-05-011", "trailing input"},
      {"2024-13-01", "input is out of range"},
      {"2024-00-01", "input is out of range"},
      {"2024-05-32", "input is out of range"},
      {"2023-02-29", "input is out of range"},
      {"+99999999999999999999-01-01", "input is out of range"},
      {"+40000-01-01", "input is out of range"},
      {"May 2024", "input contains invalid characters"},
      {" 2024-05-01", "input contains invalid characters"},
      {"2024/05/01", "input contains invalid characters"},
      {"20245-01-01", "input contains invalid characters"},
      {"2024-xx-01", "input contains invalid characters"},
  };
  for (const auto& c : bads) {
    auto d = parse_stored_month(c.text);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().code, ErrorCode::month_parse);
    // The detail is the parser's failure text with "month parse: " before it, so the wrapper adds
    // only that prefix.
    EXPECT_EQ(error_detail(d.error()), std::string("month parse: ") + c.failure) << c.text;
  }
}

TEST(ParseYmd, EveryFailureHasItsText) {
  const std::pair<DateParseFailure, const char*> texts[] = {
      {DateParseFailure::OutOfRange, "input is out of range"},
      {DateParseFailure::Invalid, "input contains invalid characters"},
      {DateParseFailure::TooShort, "premature end of input"},
      {DateParseFailure::TooLong, "trailing input"},
  };
  for (const auto& [f, text] : texts) EXPECT_EQ(date_parse_failure_text(f), text);
}

}  // namespace
}  // namespace tillora

// Months and dates: the calendar month every layer counts in, and each text
// grammar the system reads months in.
//
// A month is held as the date of its first day. The grammars differ on
// purpose, one per purpose, and each keeps its own refusal:
//   date          "%Y-%m-%d", the day kept                     `parse_ymd`
//   request month "YYYY-MM" (seven bytes) or a date,
//                 year 0001..9999                              `parse_request_month`
//   month to store trimmed "YYYY-MM" or a real "YYYY-MM-DD",
//                 year 0001..9999, written "YYYY-MM-01"        `normalize_month_text`
//   stored key    the month after a "YYYY-MM..." key, read
//                 leniently                                    `next_month_key`
//   full date     exactly "YYYY-MM-DD", a real date            `is_full_date`
// Nothing here reads the clock: "today" is the caller's (the command layer
// reads it once per call), and the current month is `current_month(today)`.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace tillora {

// A calendar date; as a month it is the date of the month's first day.
using Date = std::chrono::year_month_day;
using Month = std::chrono::year_month_day;

// The months from `first` to `last`, both included.
struct MonthRange {
  Month first;
  Month last;
};

// Day 1 of the date's year and month.
Month first_of_month(const Date& d);
// Day 1 of the following month (December is followed by January).
Month next_month(const Month& m);
// The month of `today`: its first day.
inline Month current_month(const Date& today) { return first_of_month(today); }
// "YYYY-MM-01": the year zero-padded to at least four digits, the date's own day is not written.
std::string month_key(const Date& d);
// "YYYY-MM-DD" of a date (year zero-padded to four digits).
std::string date_text(const Date& d);
// "YYYY-MM-01" of a year and month (year zero-padded to four digits).
std::string month_text(int year, unsigned month);
inline int year_of(const Date& d) { return int(d.year()); }
inline unsigned month_number(const Date& d) { return unsigned(d.month()); }

// ---- date: "%Y-%m-%d" -------------------------------------------------------

// Why a "%Y-%m-%d" text did not parse.
enum class DateParseFailure {
  OutOfRange,  // a number too large, a month or day outside its range, a date that does not exist
  Invalid,     // a character where a digit or the hyphen belongs
  TooShort,    // the text ends early
  TooLong,     // something follows the day
};
std::string_view date_parse_failure_text(DateParseFailure f);

// A year (1 to 4 digits, or any digits after a + or - sign), a hyphen, a
// month (1 or 2 digits), a hyphen, a day (1 or 2 digits), nothing after it.
// The date must exist.
std::expected<Date, DateParseFailure> parse_ymd(std::string_view text);

// ---- request month ------------------------------------------------------------

// Seven bytes ("2025-03") mean the first of that month; any other text is a
// date and keeps its day. The error is the date's failure text ("input is
// out of range", ...); callers put their prefix ("bad month: ") in front.
std::expected<Date, std::string> parse_request_month(std::string_view text);

// ---- month to store -----------------------------------------------------------

// The stored month text of a request month: trimmed of Unicode white space,
// either "YYYY-MM" (a month 01..12) or a date "YYYY-MM-DD" that exists, the
// year from 0001; the result is "YYYY-MM-01". Anything else is refused with
// "bad month: <trimmed text>".
std::expected<std::string, std::string> normalize_month_text(std::string_view text);

// ---- stored key ---------------------------------------------------------------

// The first day of the month after the one named by the text's first seven
// characters ("YYYY-MM"), as "YYYY-MM-01". A year part that does not parse
// counts as year 0, a month part that does not parse as month 1; a month of
// 12 or more rolls into January of the next year. Callers pass texts of at
// least seven characters; missing characters count as not parsing.
std::string next_month_key(std::string_view key);

// ---- full date ----------------------------------------------------------------

// Exactly ten bytes "YYYY-MM-DD" of digits that name a real date.
bool is_full_date(std::string_view text);

}  // namespace tillora

#include "engine/months.h"

#include <cstdio>
#include <limits>
#include <optional>

namespace tillora {

using namespace std::chrono;

Month first_of_month(const Date& d) { return Date{d.year(), d.month(), day{1}}; }

Month next_month(const Month& m) {
  year_month ym = year_month{m.year(), m.month()} + months{1};
  return Date{ym.year(), ym.month(), day{1}};
}

// Written digit by digit: formatting each month through snprintf was a
// visible share of writing an answer that names a month per row.
std::string month_key(const Date& d) {
  char buf[16];
  char* p = buf;
  const int y = int(d.year());
  if (y < 0) *p++ = '-';
  // The year in at least four digits, the month in at least two.
  auto digits = [&p](unsigned v, int at_least) {
    char rev[8];
    int n = 0;
    do {
      rev[n++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int i = n; i < at_least; ++i) *p++ = '0';
    while (n > 0) *p++ = rev[--n];
  };
  digits(unsigned(y < 0 ? -y : y), 4);
  *p++ = '-';
  digits(unsigned(d.month()), 2);
  for (char c : {'-', '0', '1'}) *p++ = c;
  return std::string(buf, p);
}

std::string date_text(const Date& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
  return buf;
}

std::string month_text(int year, unsigned month) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-01", year, month);
  return buf;
}

// ---- date ---------------------------------------------------------------------

std::string_view date_parse_failure_text(DateParseFailure f) {
  switch (f) {
    case DateParseFailure::OutOfRange: return "input is out of range";
    case DateParseFailure::Invalid: return "input contains invalid characters";
    case DateParseFailure::TooShort: return "premature end of input";
    case DateParseFailure::TooLong: return "trailing input";
  }
  return "";
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// Reads min..max digits at `pos` into `out`; a value that overflows is out of range.
std::expected<void, DateParseFailure> read_number(std::string_view s, std::size_t& pos, std::size_t max_digits,
                                                  long long& out) {
  if (pos >= s.size()) return std::unexpected(DateParseFailure::TooShort);
  if (!is_digit(s[pos])) return std::unexpected(DateParseFailure::Invalid);
  long long v = 0;
  std::size_t n = 0;
  bool overflow = false;
  while (pos < s.size() && n < max_digits && is_digit(s[pos])) {
    if (v > (std::numeric_limits<long long>::max() - 9) / 10) overflow = true;
    if (!overflow) v = v * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  if (overflow) return std::unexpected(DateParseFailure::OutOfRange);
  out = v;
  return {};
}

std::expected<void, DateParseFailure> read_hyphen(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return std::unexpected(DateParseFailure::TooShort);
  if (s[pos] != '-') return std::unexpected(DateParseFailure::Invalid);
  ++pos;
  return {};
}

}  // namespace

std::expected<Date, DateParseFailure> parse_ymd(std::string_view s) {
  std::size_t pos = 0;
  long long y = 0, m = 0, d = 0;
  bool negative = false;
  std::size_t year_digits = 4;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
    year_digits = std::numeric_limits<std::size_t>::max();
  }
  if (auto r = read_number(s, pos, year_digits, y); !r) return std::unexpected(r.error());
  if (auto r = read_hyphen(s, pos); !r) return std::unexpected(r.error());
  if (auto r = read_number(s, pos, 2, m); !r) return std::unexpected(r.error());
  if (m < 1 || m > 12) return std::unexpected(DateParseFailure::OutOfRange);
  if (auto r = read_hyphen(s, pos); !r) return std::unexpected(r.error());
  if (auto r = read_number(s, pos, 2, d); !r) return std::unexpected(r.error());
  if (d < 1 || d > 31) return std::unexpected(DateParseFailure::OutOfRange);
  if (pos != s.size()) return std::unexpected(DateParseFailure::TooLong);
  if (negative) y = -y;
  if (y < int(year::min()) || y > int(year::max())) return std::unexpected(DateParseFailure::OutOfRange);
  Date date{year{int(y)}, month{unsigned(m)}, day{unsigned(d)}};
  if (!date.ok()) return std::unexpected(DateParseFailure::OutOfRange);
  return date;
}

// ---- request month --------------------------------------------------------------

std::expected<Date, std::string> parse_request_month(std::string_view text) {
  std::string full(text);
  if (full.size() == 7) full += "-01";
  auto d = parse_ymd(full);
  if (!d) return std::unexpected(std::string(date_parse_failure_text(d.error())));
  // A month a command stores (a tick's month) or projects from is one a
  // stored month can name: no year 0 and none before it.
  if (int(d->year()) < 1 || int(d->year()) > 9999)
    return std::unexpected(std::string(date_parse_failure_text(DateParseFailure::OutOfRange)));
  return *d;
}

// ---- month to store -------------------------------------------------------------

namespace {

// Length of the Unicode White_Space character starting at s[i], or 0.
std::size_t space_len_at(std::string_view s, std::size_t i) {
  const std::size_t left = s.size() - i;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && left >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (left < 3) return 0;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                 // U+1680
  if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;                                                              // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                 // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                 // U+3000
  return 0;
}

std::string_view trim_unicode(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = space_len_at(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    std::size_t n = 0;
    for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
      if (space_len_at(s, s.size() - k) == k) {
        n = k;
        break;
      }
    }
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

}  // namespace

std::expected<std::string, std::string> normalize_month_text(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  // Only "YYYY-MM" or a real "YYYY-MM-DD": a day no month has ("2027-01-32")
  // or a year 0 would otherwise be stored as some month the person never
  // named, and one stored "2025-13" would make every later projection fail
  // to load.
  const std::string date = t.size() == 7 ? std::string(t) + "-01" : std::string(t);
  if (!is_full_date(date) || date.starts_with("0000")) return std::unexpected("bad month: " + std::string(t));
  return date.substr(0, 7) + "-01";
}

// ---- stored key -----------------------------------------------------------------

namespace {

// An optional sign (`allow_minus` says whether "-" is one) followed by at least one digit.
std::optional<long long> parse_decimal(std::string_view s, bool allow_minus) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !all_digits(s)) return std::nullopt;
  long long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return negative ? -v : v;
}

}  // namespace

std::string next_month_key(std::string_view key) {
  const std::string_view year_part = key.size() >= 4 ? key.substr(0, 4) : std::string_view{};
  const std::string_view month_part = key.size() >= 7 ? key.substr(5, 2) : std::string_view{};
  const long long year = parse_decimal(year_part, true).value_or(0);
  const long long m = parse_decimal(month_part, false).value_or(1);
  char buf[48];
  if (m < 12) std::snprintf(buf, sizeof buf, "%04lld-%02lld-01", year, m + 1);
  else std::snprintf(buf, sizeof buf, "%04lld-%02d-01", year + 1, 1);
  return buf;
}

// ---- full date ------------------------------------------------------------------

bool is_full_date(std::string_view date) {
  auto digits = [&](std::size_t from, std::size_t n) { return all_digits(date.substr(from, n)); };
  const bool shaped = date.size() == 10 && date[4] == '-' && date[7] == '-' && digits(0, 4) && digits(5, 2) &&
                      digits(8, 2);
  return shaped && parse_ymd(date).has_value();
}

}  // namespace tillora

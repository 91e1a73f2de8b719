#include "db-loader/open.h"

#include <sqlite3.h>

#include <limits>

namespace tillora {

std::expected<std::int64_t, LoadError> read_schema_version(const sqlite::Connection& conn) {
  auto st = conn.prepare("PRAGMA user_version");
  if (!st) return std::unexpected(LoadError::sqlite(st.error()));
  auto row = st->step();
  if (!row) return std::unexpected(LoadError::sqlite(row.error()));
  if (!*row) return std::unexpected(LoadError::sqlite({SQLITE_ERROR, "Query returned no rows"}));
  auto v = st->column_int64(0);
  if (!v) return std::unexpected(LoadError::sqlite(v.error()));
  return *v;
}

std::expected<void, LoadError> check_schema_version(const sqlite::Connection& conn) {
  auto v = read_schema_version(conn);
  if (!v) return std::unexpected(v.error());
  // Only a newer version is refused; 0, negative and older versions pass, because the readers cope
  // with older shapes.
  if (*v > SCHEMA_VERSION) return std::unexpected(LoadError::schema_too_new(*v, SCHEMA_VERSION));
  return {};
}

std::expected<sqlite::Connection, LoadError> open_readonly(const std::string& path) {
  auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!conn) return std::unexpected(LoadError::sqlite(conn.error()));
  // When the version check fails, the connection is dropped and only the error is returned.
  if (auto ok = check_schema_version(*conn); !ok) return std::unexpected(ok.error());
  return std::move(*conn);
}

std::string_view date_parse_failure_text(DateParseFailure f) {
  switch (f) {
    case DateParseFailure::OutOfRange: return "input is out of range";
    case DateParseFailure::Impossible: return "no possible date and time matching input";
    case DateParseFailure::NotEnough: return "input is not enough for unique date and time";
    case DateParseFailure::Invalid: return "input contains invalid characters";
    case DateParseFailure::TooShort: return "premature end of input";
    case DateParseFailure::TooLong: return "trailing input";
    case DateParseFailure::BadFormat: return "bad or unsupported format string";
  }
  // This is reached only for a value outside the enum's seven cases, and it gives an empty text.
  return "";
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads min..max digits at `pos` into `out`; a value that overflows is out of range.
std::expected<void, DateParseFailure> read_number(std::string_view s, std::size_t& pos, std::size_t max_digits,
                                                  long long& out) {
  if (pos >= s.size()) return std::unexpected(DateParseFailure::TooShort);
  if (!is_digit(s[pos])) return std::unexpected(DateParseFailure::Invalid);
  long long v = 0;
  std::size_t n = 0;
  bool overflow = false;
  // Reading stops at max_digits: in '20245-01-01' the year is 2024, then '5' stands where the
  // hyphen is due, so the parse fails as Invalid.
  while (pos < s.size() && n < max_digits && is_digit(s[pos])) {
    // The check runs before multiplying, so v * 10 + 9 can never pass the long long maximum. Once
    // overflow is set, digits are still consumed but no longer added, and the caller sees
    // OutOfRange.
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
  using namespace std::chrono;
  std::size_t pos = 0;
  long long y = 0, m = 0, d = 0;
  bool negative = false;
  std::size_t year_digits = 4;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
    // A signed year has no digit limit, as in '+12024-01-01'; an unsigned year reads at most four
    // digits.
    year_digits = std::numeric_limits<std::size_t>::max();
  }
  if (auto r = read_number(s, pos, year_digits, y); !r) return std::unexpected(r.error());
  if (auto r = read_hyphen(s, pos); !r) return std::unexpected(r.error());
  if (auto r = read_number(s, pos, 2, m); !r) return std::unexpected(r.error());
  // The month is range-checked before the next hyphen, so '2024-13-01' fails as OutOfRange.
  if (m < 1 || m > 12) return std::unexpected(DateParseFailure::OutOfRange);
  if (auto r = read_hyphen(s, pos); !r) return std::unexpected(r.error());
  if (auto r = read_number(s, pos, 2, d); !r) return std::unexpected(r.error());
  if (d < 1 || d > 31) return std::unexpected(DateParseFailure::OutOfRange);
  // Anything after the day is TooLong, even a space: '2024-05-011' reads day 01, then finds '1'
  // left.
  if (pos != s.size()) return std::unexpected(DateParseFailure::TooLong);
  if (negative) y = -y;
  // The year range is checked before narrowing to int. '+40000-01-01' reads fine but exceeds
  // year::max(), which is 32767.
  if (y < int(year::min()) || y > int(year::max())) return std::unexpected(DateParseFailure::OutOfRange);
  Date date{year{int(y)}, month{unsigned(m)}, day{unsigned(d)}};
  // This catches days the month lacks, such as '2023-02-29'.
  if (!date.ok()) return std::unexpected(DateParseFailure::OutOfRange);
  return date;
}

std::expected<Date, LoadError> parse_stored_month(std::string_view text) {
  auto d = parse_ymd(text);
  // Only the failure text is kept, not the text that failed.
  if (!d) return std::unexpected(LoadError::month_parse(std::string(date_parse_failure_text(d.error()))));
  return *d;
}

}  // namespace tillora

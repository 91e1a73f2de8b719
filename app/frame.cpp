#include "app/frame.h"

#include "app/db_path.h"
#include "db-loader/open.h"
#include "db-writer/open_rw.h"

#include <fmt/format.h>

#include <cctype>
#include <ctime>

namespace tillora {

ApiError to_api_error(std::string message) {
  std::string code = "error";
  if (message.find("confirm_required") != std::string::npos)
    code = "confirm_required";
  else if (message.find("below the cards' combined minimum payments") != std::string::npos)
    code = "budget_below_minimum";
  return ApiError{std::move(code), std::move(message)};
}

ApiError api_error(std::string_view text) { return to_api_error(std::string(text)); }

nlohmann::json error_to_value(ApiError error) {
  return nlohmann::json{{"code", std::move(error.code)}, {"detail", std::move(error.detail)}};
}

ApiError command_error(std::string_view command, const WriteError& error) {
  return to_api_error(fmt::format("{}: {}", command, write_error_display(error)));
}

ApiError command_error(std::string_view command, const LoadError& error) {
  return to_api_error(fmt::format("{}: {}", command, load_error_display(error)));
}

// ---- Months ---------------------------------------------------------------

Date local_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date{std::chrono::year{local.tm_year + 1900}, std::chrono::month{unsigned(local.tm_mon + 1)},
              std::chrono::day{unsigned(local.tm_mday)}};
}

Date current_month_start() { return first_of_month(local_today()); }

namespace {

// The date parser's wording of its faults.
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooLong = "trailing input";

// Reads between `min` and `max` decimal digits at the front of `s`.
std::expected<long long, std::string_view> take_number(std::string_view& s, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  long long v = 0;
  while (n < s.size() && n < max && std::isdigit(static_cast<unsigned char>(s[n]))) {
    if (v > 1'000'000'000'000LL) return std::unexpected(kOutOfRange);
    v = v * 10 + (s[n] - '0');
    ++n;
  }
  if (n < min) return std::unexpected(s.empty() ? kTooShort : kInvalid);
  s.remove_prefix(n);
  return v;
}

std::expected<void, std::string_view> take_literal(std::string_view& s, char c) {
  if (s.empty()) return std::unexpected(kTooShort);
  if (s.front() != c) return std::unexpected(kInvalid);
  s.remove_prefix(1);
  return {};
}

// "%Y-%m-%d": a year of one to four digits, or a signed year of any length;
// a month and a day of one or two digits.
std::expected<Date, std::string_view> parse_ymd(std::string_view s) {
  long long year = 0;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    bool negative = s.front() == '-';
    s.remove_prefix(1);
    auto y = take_number(s, 1, std::string_view::npos);
    if (!y) return std::unexpected(y.error());
    year = negative ? -*y : *y;
  } else {
    auto y = take_number(s, 1, 4);
    if (!y) return std::unexpected(y.error());
    year = *y;
  }
  if (auto l = take_literal(s, '-'); !l) return std::unexpected(l.error());
  auto month = take_number(s, 1, 2);
  if (!month) return std::unexpected(month.error());
  if (*month < 1 || *month > 12) return std::unexpected(kOutOfRange);
  if (auto l = take_literal(s, '-'); !l) return std::unexpected(l.error());
  auto day = take_number(s, 1, 2);
  if (!day) return std::unexpected(day.error());
  if (*day < 1 || *day > 31) return std::unexpected(kOutOfRange);
  if (!s.empty()) return std::unexpected(kTooLong);
  if (year < int(std::chrono::year::min()) || year > int(std::chrono::year::max()))
    return std::unexpected(kOutOfRange);
  Date d{std::chrono::year{int(year)}, std::chrono::month{unsigned(*month)}, std::chrono::day{unsigned(*day)}};
  if (!d.ok()) return std::unexpected(kOutOfRange);
  return d;
}

}  // namespace

std::expected<Date, std::string> parse_month(std::string_view text) {
  std::string full(text);
  if (full.size() == 7) full += "-01";
  auto d = parse_ymd(full);
  if (!d) return std::unexpected(std::string(d.error()));
  return *d;
}

std::expected<std::string, ApiError> resolve_month_arg(const std::optional<std::string>& month,
                                                       Date current_month) {
  Date d = current_month;
  if (month) {
    auto parsed = parse_month(*month);
    if (!parsed) return std::unexpected(to_api_error(fmt::format("bad month: {}", parsed.error())));
    d = *parsed;
  }
  return fmt::format("{:04}-{:02}-{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

std::expected<std::string, ApiError> resolve_month_arg(const std::optional<std::string>& month) {
  return resolve_month_arg(month, current_month_start());
}

// ---- Path and openings ----------------------------------------------------

std::expected<std::string, ApiError> command_db_path() {
  auto path = db_path();
  if (!path) return std::unexpected(to_api_error(path.error()));
  return *path;
}

std::expected<sqlite::Connection, ApiError> open_rw_db(const std::string& path) {
  auto conn = open_rw(path);
  if (!conn) return std::unexpected(to_api_error(fmt::format("open db: {}", write_error_display(conn.error()))));
  return std::move(*conn);
}

std::expected<sqlite::Connection, ApiError> open_readonly_db(const std::string& path) {
  auto conn = open_readonly(path);
  if (!conn) return std::unexpected(to_api_error(fmt::format("open db: {}", load_error_display(conn.error()))));
  return std::move(*conn);
}

// ---- Required body keys ---------------------------------------------------

namespace {
template <class T>
std::expected<T, ApiError> required(std::optional<T> v, std::string_view key) {
  if (!v) return std::unexpected(api_error(fmt::format("{} required", key)));
  return std::move(*v);
}
}  // namespace

std::expected<std::int64_t, ApiError> require_integer(const nlohmann::json& body, std::string_view key) {
  return required(body_integer(body, key), key);
}
std::expected<double, ApiError> require_number(const nlohmann::json& body, std::string_view key) {
  return required(body_number(body, key), key);
}
std::expected<std::string, ApiError> require_text(const nlohmann::json& body, std::string_view key) {
  return required(body_text(body, key), key);
}
std::expected<bool, ApiError> require_bool(const nlohmann::json& body, std::string_view key) {
  return required(body_bool(body, key), key);
}

}  // namespace tillora

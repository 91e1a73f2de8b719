#include "db-loader/json_text.h"

#include "engine/model.h"

#include <nlohmann/json.hpp>

#include <cassert>
#include <charconv>
#include <cmath>

namespace tillora {

namespace {

// Printable ASCII: the texts both libraries escape alike.
bool plain_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Amounts of up to 13 integer digits: the cents c = x * 100 then have at most
// 15 digits.
constexpr double kCentsTextLimit = 1e13;

// The value model's text of `x`, an amount already rounded to cents with
// |x| < kCentsTextLimit, written from its count of cents instead of by the
// value model's shortest-digits search (Grisu2), which would give the same
// text more slowly:
// - c / 100 has at most 15 significant digits, so it is the only decimal of
//   at most 15 digits that reads back as x, and no shorter one exists;
// - it lies well inside x's rounding interval: its bits beyond a double's
//   precision are those of a multiple of 1/25, so it is at least 1/50 of a
//   unit in the last place away from the interval's ends, where Grisu2 keeps
//   a margin of about 1/1000 of one; Grisu2 thus finds exactly its digits;
// - the value model writes such digits in fixed notation (it turns to an
//   exponent only past 15 integer digits or below 0.0001), with ".0" after a
//   whole number and the sign of zero kept.
// Returns the end of the text in `p`.
char* cents_text(char* p, double x) {
  // x * 100 is within a rounding error of the whole count of cents.
  const std::int64_t c = std::int64_t(x * 100 + (x < 0 ? -0.5 : 0.5));
  if (c == 0) {
    if (std::signbit(x)) *p++ = '-';
    *p++ = '0', *p++ = '.', *p++ = '0';
    return p;
  }
  if (c < 0) *p++ = '-';
  const std::uint64_t magnitude = c < 0 ? 0 - std::uint64_t(c) : std::uint64_t(c);
  p = std::to_chars(p, p + 20, magnitude / 100).ptr;
  const unsigned fraction = unsigned(magnitude % 100);
  *p++ = '.';
  *p++ = char('0' + fraction / 10);
  if (fraction % 10 != 0) *p++ = char('0' + fraction % 10);
  return p;
}

}  // namespace

JsonText::JsonText(std::size_t expected_size) : w_(out_) { out_.reserve(expected_size); }

void JsonText::key(std::string_view k) {
  assert(plain_ascii(k) && k.find_first_of("\"\\") == std::string_view::npos);
  w_.token(rapidjson::kStringType, k.size() + 2, [k](char* p) {
    *p++ = '"';
    p = std::copy(k.begin(), k.end(), p);
    *p++ = '"';
    return p;
  });
}

void JsonText::text(std::string_view s) {
  if (plain_ascii(s)) {
    w_.String(s.data(), rapidjson::SizeType(s.size()));
    return;
  }
  const std::string quoted = nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  w_.RawValue(quoted.data(), quoted.size(), rapidjson::kStringType);
}

void JsonText::number(double v) {
  if (!std::isfinite(v)) {
    w_.Null();
    return;
  }
  // The value model's own formatter, as its `dump` calls it for a double.
  constexpr std::size_t kRoom = 64;
  w_.token(rapidjson::kNumberType, kRoom, [v](char* p) { return nlohmann::detail::to_chars(p, p + kRoom, v); });
}

void JsonText::money(double amount) {
  const double x = round_cents(amount);
  if (!(std::abs(x) < kCentsTextLimit)) {
    number(x);
    return;
  }
  w_.token(rapidjson::kNumberType, 32, [x](char* p) { return cents_text(p, x); });
}

}  // namespace tillora

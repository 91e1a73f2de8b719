#include "answers/json_text.h"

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

// Counts of cents of up to 15 digits: amounts of up to 13 integer digits.
constexpr double kCentsTextLimit = 1e15;

// The value model's text of the amount round_cents gives, from its count of
// cents c (cents_of, |c| < kCentsTextLimit) instead of by the value model's
// shortest-digits search (Grisu2), which would give the same text more slowly:
// - the amount is the double nearest c / 100, a decimal of at most 15
//   significant digits, so the only decimal of at most 15 digits that reads
//   back as the amount, and no shorter one exists;
// - it lies well inside the amount's rounding interval: its bits beyond a
//   double's precision are those of a multiple of 1/25, so it is at least 1/50
//   of a unit in the last place away from the interval's ends, where Grisu2
//   keeps a margin of about 1/1000 of one; Grisu2 thus finds exactly its
//   digits;
// - the value model writes such digits in fixed notation (it turns to an
//   exponent only past 15 integer digits or below 0.0001), with ".0" after a
//   whole number and the sign of zero kept.
// Returns the end of the text in `p`.
char* cents_text(char* p, double cents) {
  const std::int64_t c = std::int64_t(cents);
  if (c == 0) {
    if (std::signbit(cents)) *p++ = '-';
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
  const std::string quoted = quoted_text(s);
  w_.RawValue(quoted.data(), quoted.size(), rapidjson::kStringType);
}

bool JsonText::printable_ascii(std::string_view s) { return plain_ascii(s); }

// Of printable ASCII both libraries escape only the quote and the backslash.
char* JsonText::printable_text(char* p, std::string_view s) {
  *p++ = '"';
  for (char c : s) {
    if (c == '"' || c == '\\') *p++ = '\\';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

std::string JsonText::quoted_text(std::string_view s) {
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

char* JsonText::number_text(char* p, double v) {
  if (!std::isfinite(v)) return std::copy_n("null", 4, p);
  // The value model's own formatter, as its `dump` calls it for a double
  // (at most 24 bytes: a sign, 17 digits, a point and an exponent).
  return nlohmann::detail::to_chars(p, p + kMaxNumberText, v);
}

char* JsonText::money_text(char* p, double amount) {
  const double cents = cents_of(amount);
  if (!(std::abs(cents) < kCentsTextLimit)) return number_text(p, round_cents(amount));
  return cents_text(p, cents);
}

void JsonText::number(double v) {
  w_.token(rapidjson::kNumberType, kMaxNumberText, [v](char* p) { return number_text(p, v); });
}

void JsonText::money(double amount) {
  w_.token(rapidjson::kNumberType, kMaxNumberText, [amount](char* p) { return money_text(p, amount); });
}

}  // namespace tillora

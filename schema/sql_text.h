// Stored schema text built at compile time: the CHECK lists are written from
// the vocabularies (engine/vocabulary.h), and the text comes out byte for
// byte as files already hold it in sqlite_master, where migrations compare it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tillora::sql_text {

// The values of a CHECK (... IN (...)) as the stored schema writes them:
// each in single quotes, ", " between them, and a line break followed by
// `indent` blanks before value number `wrap_at`. Files already written hold
// this text, so its layout is part of the stored format.
constexpr std::string check_values(std::span<const std::string_view> values, std::size_t wrap_at = 0,
                                   std::size_t indent = 0) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    if (i > 0 && i == wrap_at) out += "\n" + std::string(indent, ' ');
    else if (i > 0) out += " ";
    out += "'";
    out += values[i];
    out += "'";
  }
  return out;
}

// Appends a whole number in decimal digits, for a constant written into the
// text.
constexpr void append_decimal(std::string& out, long long n) {
  if (n < 0) {
    out += '-';
    n = -n;
  }
  if (n >= 10) append_decimal(out, n / 10);
  out += char('0' + n % 10);
}

// The text `build` gives, kept in an array sized at compile time, so a text
// built this way is a constant like the literal ones and no start-up order
// can see it empty. Use: `constexpr auto k = fixed<build().size()>(build);`.
template <std::size_t N>
constexpr std::array<char, N> fixed(std::string (*build)()) {
  std::array<char, N> out{};
  const std::string text = build();
  for (std::size_t i = 0; i < N; ++i) out[i] = text[i];
  return out;
}

}  // namespace tillora::sql_text

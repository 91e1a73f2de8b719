#include "answers/json_text.h"

#include "engine/testdata/realistic_model.h"
#include "answers/document_values_test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tillora;
using nlohmann::json;

namespace {

template <typename Write>
std::string written(Write write) {
  JsonText w;
  write(w);
  return w.take();
}

// Numbers in the value model's own forms: ".0" on whole numbers, the sign of
// zero kept, exponents with a sign and two digits at least, the switch to
// exponent form at the same places.
TEST(JsonTextTest, NumbersAsTheValueModelWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double in; const char* want; };
  const Case cases[] = {
      {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {-1200.5, "-1200.5"}, {0.13, "0.13"}, {0.035, "0.035"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {1.5e-7, "1.5e-07"}, {123456789012345.0, "123456789012345.0"},
      {1e15, "1e+15"}, {1e21, "1e+21"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"}, {0.1 + 0.2, "0.30000000000000004"}, {inf, "null"}, {-inf, "null"}, {std::nan(""), "null"},
  };
  for (const Case& c : cases) {
    const std::string text = written([&](JsonText& w) { w.number(c.in); });
    EXPECT_EQ(text, c.want) << c.in;
    EXPECT_EQ(text, reference::dump(std::isfinite(c.in) ? json(c.in) : json(nullptr))) << c.in;
  }
}

TEST(JsonTextTest, MoneyIsRoundedToCentsOnceMore) {
  struct Case { double in; const char* want; };
  const Case cases[] = {
      {0.125, "0.13"}, {-0.125, "-0.13"}, {1.005, "1.0"}, {12.34, "12.34"}, {-0.001, "-0.0"},
      // Finite, but the product overflows when rounding.
      {std::numeric_limits<double>::max(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(written([&](JsonText& w) { w.money(c.in); }), c.want) << c.in;
}

// The text of each rounded amount is the value model's text of it, over every
// count of cents up to 2,000 in either direction, whole amounts, fractions of
// a cent, and a seeded sweep of every magnitude up to the largest amounts
// written from their cents and past them.
TEST(JsonTextTest, MoneyAsTheValueModelWritesItOverManyAmounts) {
  std::vector<double> amounts;
  for (int c = -200000; c <= 200000; ++c) amounts.push_back(c / 100.0);
  for (double whole = 1; whole < 1e16; whole *= 7) amounts.insert(amounts.end(), {whole, -whole, whole + 0.5});
  bench::Rng rng(7);
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + rng.below(16);  // counts of cents of 1 to 16 digits
    double c = 0;
    for (int d = 0; d < digits; ++d) c = c * 10 + rng.below(10);
    const double x = (rng.below(2) ? -c : c) / 100.0;
    amounts.push_back(i % 3 == 0 ? x + (rng.below(1000) - 500) / 100000.0 : x);  // a third off the cent
  }
  amounts.insert(amounts.end(), {99999999999999.99, -99999999999999.99, 9999999999999.99, 1e13, 1e13 - 0.01, -0.0,
                                 0.004999, -0.005, 1e-300});

  JsonText w;
  json want = json::array();
  w.begin_array();
  for (double a : amounts) {
    w.money(a);
    want.push_back(reference::money_to_json(a));
  }
  w.end_array();
  const std::string got = w.take(), wanted = reference::dump(want);
  if (got != wanted) {
    const auto at = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin();
    const auto from = std::max<std::ptrdiff_t>(0, at - 40);
    FAIL() << "first difference at " << at << ": " << got.substr(from, 80) << " vs " << wanted.substr(from, 80);
  }
}

// Every kind of text, plain or not, comes out as the value model writes it.
TEST(JsonTextTest, TextsAsTheValueModelWritesThem) {
  const std::string texts[] = {
      "", "Rent", "say \"hi\" \\ / done", "tab\there\nline\r\b\f", std::string("nul\0in", 6),
      "\x01\x0b\x1a\x1f\x7f", "Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8c\xb8", "\xff\xfe bad", "\xed\xa0\x80 surrogate",
      "\xc0\xaf overlong", "cut \xe2\x98",
  };
  for (const std::string& s : texts) {
    EXPECT_EQ(written([&](JsonText& w) { w.text(s); }), reference::dump(json(s))) << s;
  }
}

TEST(JsonTextTest, StructureAndOptionalValues) {
  const std::string text = written([](JsonText& w) {
    w.begin_object();
    w.key("a"); w.begin_array(); w.integer(std::numeric_limits<std::int64_t>::min()); w.boolean(false); w.end_array();
    w.key("b"); w.integer_or_null(std::nullopt);
    w.key("c"); w.text_or_null(std::nullopt);
    w.key("d"); w.integer_or_null(std::numeric_limits<std::int64_t>::max());
    w.key("e"); w.begin_object(); w.end_object();
    w.end_object();
  });
  EXPECT_EQ(text, R"({"a":[-9223372036854775808,false],"b":null,"c":null,"d":9223372036854775807,"e":{}})");
}

}  // namespace

#include "answers/row_objects_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tillora {
namespace {

using nlohmann::json;

sqlite::Connection row_objects_db() {
  auto c = sqlite::Connection::open(":memory:", sqlite::OpenMode::create);
  EXPECT_TRUE(c);
  return std::move(*c);
}

// The rows of `sql` written by RowObjectsText, each given `extra` for its
// row number.
std::string written(const sqlite::Connection& c, std::string_view sql, std::vector<std::string> keys,
                    const std::function<std::optional<double>(std::size_t row, std::size_t key)>& extra) {
  RowObjectsText text(std::move(keys));
  std::size_t row = 0;
  auto ok = each_row(c, sql, {}, [&](Cols& cols) {
    text.row(cols, [&](std::size_t k) { return extra(row, k); });
    ++row;
  });
  EXPECT_TRUE(ok);
  return text.take();
}

// The same rows built as values (rows_json) and written as the value model
// writes an answer, the extras set on the value.
std::string as_values(const sqlite::Connection& c, std::string_view sql, const std::vector<std::string>& keys,
                      const std::function<std::optional<double>(std::size_t row, std::size_t key)>& extra) {
  auto rows = rows_json(c, sql);
  EXPECT_TRUE(rows);
  for (std::size_t r = 0; r < rows->size(); ++r)
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (auto v = extra(r, k)) (*rows)[r][keys[k]] = std::isfinite(*v) ? json(*v) : json(nullptr);
  return rows->dump(-1, ' ', false, json::error_handler_t::replace);
}

// Every kind of stored value, the texts that need escapes or are not UTF-8,
// a name selected twice, and numbers whose shortest form is not obvious.
constexpr std::string_view kOddRows = R"(
    SELECT 1 AS id, 'Rent' AS label, 1200.0 AS amount, NULL AS note, x'00ff' AS data, 'early' AS id
    UNION ALL SELECT 2, 'caf' || char(233) || ' "x" \ ' || char(31), 0.1, 'tab' || char(9), 7, -0.0
    UNION ALL SELECT 3, CAST(x'41ff42c3' AS TEXT), 1e21, 5e-324, 'text', 12345678901234
    UNION ALL SELECT 4, '', 1.7976931348623157e308, 0.30000000000000004, 'say "hi" \ now', NULL)";

TEST(RowObjectsText, WritesTheTextOfTheRowsBuiltAsValues) {
  auto c = row_objects_db();
  const std::vector<std::string> keys = {"display_amount", "amount", "zz_after"};
  // The first extra in some rows only; one replacing a column in rows 0 and
  // 2; one after every column, never finite in row 3.
  auto extra = [](std::size_t row, std::size_t key) -> std::optional<double> {
    if (key == 0) return row % 2 == 0 ? std::optional<double>(45.5 + double(row)) : std::nullopt;
    if (key == 1) return row % 2 == 0 ? std::optional<double>(-1.25) : std::nullopt;
    return row == 3 ? std::nan("") : 4.17;
  };
  const std::string text = written(c, kOddRows, keys, extra);
  EXPECT_EQ(text, as_values(c, kOddRows, keys, extra));
  // And the members really are where they are said to be.
  const json rows = json::parse(text);
  EXPECT_EQ(rows[0]["id"], "early");
  EXPECT_EQ(rows[0]["amount"], -1.25);
  EXPECT_EQ(rows[1]["amount"], 0.1);
  EXPECT_FALSE(rows[1].contains("display_amount"));
  EXPECT_EQ(rows[3]["zz_after"], nullptr);
}

TEST(RowObjectsText, NoRowsIsAnEmptyArray) {
  auto c = row_objects_db();
  auto none = [](std::size_t, std::size_t) -> std::optional<double> { return 1.0; };
  EXPECT_EQ(written(c, "SELECT 1 AS a WHERE 0", {"b"}, none), "[]");
}

}  // namespace
}  // namespace tillora

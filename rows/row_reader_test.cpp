#include "rows/row_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tillora {
namespace {

sqlite::Connection memory() {
  auto c = sqlite::Connection::open(":memory:", sqlite::OpenMode::create);
  EXPECT_TRUE(c);
  return std::move(*c);
}

TEST(RowToJson, ValuesFollowTheStorageClass) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (flag INTEGER, amount REAL, label TEXT, gone TEXT, data BLOB, free);"
                     "INSERT INTO t VALUES (1, 25, 'Rent', NULL, x'0102', 2.5);"
                     "INSERT INTO t VALUES ('yes', 9e999, CAST(x'41ff42' AS TEXT), 'x', NULL, -9e999);"));
  auto rows = rows_json(c, "SELECT * FROM t ORDER BY rowid");
  ASSERT_TRUE(rows) << rows.error().message;
  // Keys sorted by name; 25 in a REAL column is stored as a real, the text
  // 'yes' in an INTEGER column stays text; infinities and blobs are null;
  // the invalid byte becomes U+FFFD.
  EXPECT_EQ(rows->dump(),
            R"([{"amount":25.0,"data":null,"flag":1,"free":2.5,"gone":null,"label":"Rent"},)"
            R"({"amount":null,"data":null,"flag":"yes","free":null,"gone":"x","label":"A)" "\xEF\xBF\xBD" R"(B"}])");
}

TEST(RowToJson, NanIsNullAndRepeatedNameKeepsTheLaterColumn) {
  auto c = memory();
  auto rows = rows_json(c, "SELECT 1 AS a, 0.0/0.0 AS n, 'later' AS a, 7 AS i");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->dump(), R"([{"a":"later","i":7,"n":null}])");
}

// Reading by the expected kind: what is stored must fit it, the first
// failure is kept and ends the walk, and a non-finite real reads as null.
TEST(EachRow, ReadsByKindAndStopsAtTheFirstColumnThatDoesNotFit) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (i, r, s, o);"
                     "INSERT INTO t VALUES (1, 2.5, 'a', NULL), (2, 9e999, 'b', 4), (3, 'x', NULL, 5);"));
  std::vector<std::string> seen;
  auto ok = each_row(c, "SELECT i, r, s, o FROM t WHERE i <= ?1 ORDER BY i", {std::int64_t{2}}, [&](Cols& k) {
    nlohmann::json row = {k.json(0, ColumnKind::integer), k.json(1, ColumnKind::real), k.json(2, ColumnKind::text),
                          k.json(3, ColumnKind::optional_integer)};
    seen.push_back(row.dump());
  });
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(seen, (std::vector<std::string>{R"([1,2.5,"a",null])", R"([2,null,"b",4])"}));

  struct Case {
    ColumnKind kind;
    int column;
    bool fits;
  };
  const Case cases[] = {
      {ColumnKind::integer, 0, true},          {ColumnKind::optional_text, 2, true},
      {ColumnKind::real, 1, false},            {ColumnKind::text, 2, false},
      {ColumnKind::optional_real, 1, false},   {ColumnKind::optional_integer, 3, true},
  };
  for (const auto& k : cases) {
    int rows = 0;
    auto r = each_row(c, "SELECT i, r, s, o FROM t WHERE i = 3", {}, [&](Cols& cols) {
      ++rows;
      cols.json(k.column, k.kind);
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(r.has_value(), k.fits) << static_cast<int>(k.kind) << " column " << k.column;
  }

  // The first failing read is the one reported; later reads fall back.
  int calls = 0;
  auto first = each_row(c, "SELECT r, s FROM t ORDER BY i", {}, [&](Cols& k) {
    ++calls;
    EXPECT_EQ(k.text(0), "");
    EXPECT_EQ(k.integer(1), 0);
  });
  ASSERT_FALSE(first);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(first.error().message.find("at index: 0, name: r"), std::string::npos) << first.error().message;
}

// The first row alone: a later row that would fail is never stepped to.
TEST(FirstRow, StepsOnceAndTellsWhetherThereWasARow) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"));
  constexpr const char* kSecondFails = "SELECT CASE WHEN x = 2 THEN abs(-9223372036854775807 - 1) ELSE x END FROM t";
  std::int64_t x = 0;
  auto one = first_row(c, kSecondFails, {}, [&](Cols& k) { x = k.integer(0); });
  ASSERT_TRUE(one) << one.error().message;
  EXPECT_TRUE(*one);
  EXPECT_EQ(x, 1);
  EXPECT_FALSE(each_row(c, kSecondFails, {}, [](Cols&) {}));

  auto none = first_row(c, "SELECT x FROM t WHERE x > ?1", {std::int64_t{5}}, [&](Cols&) { ADD_FAILURE(); });
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  auto bad = first_row(c, "SELECT 'a'", {}, [](Cols& k) { k.integer(0); });
  EXPECT_FALSE(bad);
}

// As stored, unchecked: what a copy is compared by, so an invalid byte must
// survive as it is and a failed read must not end the walk.
TEST(StoredBytes, EveryClassAsSqliteGivesItAndNullAsNoValue) {
  auto c = memory();
  std::vector<std::optional<std::string>> seen;
  auto ok = first_row(c, "SELECT 7, 2.5, CAST(x'41ff42' AS TEXT), x'4243', NULL", {}, [&](Cols& k) {
    for (int i = 0; i < k.size(); ++i) seen.push_back(k.stored_bytes(i));
    EXPECT_FALSE(k.error());
  });
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"7", "2.5", "A\xff" "B", "BC", std::nullopt}));
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"ok", "ok"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                 // a cut-off sequence is one replacement
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},         // and the byte that broke it is kept
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // an overlong form: two bytes that never start or continue
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(utf8_lossy(in), out);
    EXPECT_TRUE(sqlite::is_valid_utf8(utf8_lossy(in)));
  }
}

TEST(RowsJson, ListsRowsInQueryOrderWithTheirValuesBound) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (id INTEGER, label TEXT, owner INTEGER);"
                     "INSERT INTO t VALUES (1, 'Rent', NULL), (2, 'Gym', 1), (3, 'Rent', 1);"));
  auto rows = rows_json(c, "SELECT id FROM t WHERE id >= ?1 ORDER BY id DESC", {std::int64_t{2}});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->dump(), R"([{"id":3},{"id":2}])");

  auto none = rows_json(c, "SELECT * FROM t WHERE id = ?1", {std::int64_t{999}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->dump(), "[]");

  auto text_param = rows_json(c, "SELECT id FROM t WHERE label = ?1 AND owner IS ?2", {std::string("Rent"), nullptr});
  ASSERT_TRUE(text_param);
  EXPECT_EQ(text_param->dump(), R"([{"id":1}])");
}

TEST(RowsJson, Failures) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"));
  struct Case {
    const char* sql;
    std::vector<sqlite::Value> params;
    const char* message;
  };
  const Case cases[] = {
      {"SELECT * FROM t WHERE x = ?1 OR x = ?2", {std::int64_t{1}},
       "Wrong number of parameters passed to query. Got 1, needed 2"},
      {"SELECT * FROM t", {std::int64_t{1}}, "Wrong number of parameters passed to query. Got 1, needed 0"},
      {"SELECT * FROM nowhere", {}, "no such table: nowhere"},
      // A failure in a later row drops the rows collected before it.
      {"SELECT CASE WHEN x = 2 THEN abs(-9223372036854775807 - 1) ELSE x END FROM t", {}, "integer overflow"},
  };
  for (const auto& k : cases) {
    auto r = rows_json(c, k.sql, k.params);
    ASSERT_FALSE(r) << k.sql;
    EXPECT_EQ(r.error().message, k.message);
  }
}

}  // namespace
}  // namespace tillora

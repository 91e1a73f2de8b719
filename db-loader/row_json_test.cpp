/*
 * Tests JSON row conversion against in-memory and fixture databases. Values follow the storage
 * class rather than the declared type, keys sort by name, and a repeated name keeps the later
 * column. Invalid UTF-8 becomes U+FFFD. query_rows_json returns rows in query order, or a single
 * error with no partial list.
 */
#include "db-loader/row_json.h"

#include <gtest/gtest.h>

#include "database/open_readonly.h"
#include "schema/testdata/fixtures.h"

namespace tillora {
namespace {

using testdata::make_fixture;
using testdata::TempDir;

// Opens a fresh, empty in-memory database for each test that needs one.
sqlite::Connection memory() {
  auto c = sqlite::Connection::open(":memory:", sqlite::OpenMode::create);
  EXPECT_TRUE(c);
  return std::move(*c);
}

TEST(RowToJson, ValuesFollowTheStorageClass) {
  auto c = memory();
  // The untyped free column keeps whatever class is inserted into it, and 9e999 is too large for a
  // double, so it is stored as an infinity.
  ASSERT_TRUE(c.exec("CREATE TABLE t (flag INTEGER, amount REAL, label TEXT, gone TEXT, data BLOB, free);"
                     "INSERT INTO t VALUES (1, 25, 'Rent', NULL, x'0102', 2.5);"
                     "INSERT INTO t VALUES ('yes', 9e999, CAST(x'41ff42' AS TEXT), 'x', NULL, -9e999);"));
  auto rows = query_rows_json(c, "SELECT * FROM t ORDER BY rowid");
  ASSERT_TRUE(rows) << load_error_display(rows.error());
  // Keys sorted by name; 25 in a REAL column is stored as a real, the text
  // 'yes' in an INTEGER column stays text; infinities and blobs are null;
  // the invalid byte becomes U+FFFD.
  EXPECT_EQ(rows->dump(),
            R"([{"amount":25.0,"data":null,"flag":1,"free":2.5,"gone":null,"label":"Rent"},)"
            R"({"amount":null,"data":null,"flag":"yes","free":null,"gone":"x","label":"A)" "\xEF\xBF\xBD" R"(B"}])");
}

TEST(RowToJson, NanIsNullAndRepeatedNameKeepsTheLaterColumn) {
  auto c = memory();
  // The statement has four columns, with the name a used for both the first and third.
  auto st = c.prepare("SELECT 1 AS a, 0.0/0.0 AS n, 'later' AS a, 7 AS i");
  ASSERT_TRUE(st && st->step().value());
  EXPECT_EQ(row_to_json(*st).dump(), R"({"a":"later","i":7,"n":null})");
  // Two names on a four-column row read only columns 0 and 1, so y takes column n's null.
  auto named = row_to_json(*st, {"x", "y"});
  ASSERT_TRUE(named);
  EXPECT_EQ(named->dump(), R"({"x":1,"y":null})");
  // Five names against four columns: index 4 is the first past the end, and it is the index named
  // in the error.
  auto beyond = row_to_json(*st, {"a", "b", "c", "d", "e"});
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().message, "Invalid column index: 4");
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
  // Each output is also checked to be valid UTF-8, so every replacement path must yield
  // well-formed text.
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(utf8_lossy(in), out);
    EXPECT_TRUE(sqlite::is_valid_utf8(utf8_lossy(in)));
  }
}

TEST(QueryRowsJson, ListsRowsInQueryOrder) {
  TempDir dir;
  auto conn = open_readonly(make_fixture(dir.path(), 6).string());
  ASSERT_TRUE(conn);
  // Binding ?1 to 1 keeps only active accounts, and descending id puts the highest id first.
  auto accounts = query_rows_json(*conn, "SELECT * FROM accounts WHERE is_active = ?1 ORDER BY id DESC", {std::int64_t{1}});
  ASSERT_TRUE(accounts);
  ASSERT_EQ(accounts->size(), 3u);
  EXPECT_EQ((*accounts)[0]["id"], 4);
  EXPECT_EQ((*accounts)[2]["current_balance"], 1000.5);
  std::vector<std::string> keys;
  // items() walks the object in key order, which gives the sorted column list checked below.
  for (const auto& [k, v] : (*accounts)[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "balance_updated_at", "cc_closing_day", "cc_fixed_amount", "cc_is_autopay", "cc_monthly_payment",
                      "cc_payment_account_id", "cc_payment_day", "cc_payment_type", "created_at", "credit_limit", "current_balance", "id",
                      "interest_rate", "is_active", "loc_payment_type", "name", "notes", "sort_order", "type",
                      "updated_at"}));
  // An integer 0 stays 0, and a NULL column appears as null rather than being left out.
  EXPECT_NE(accounts->dump().find(R"("cc_is_autopay":0,"cc_monthly_payment":null)"), std::string::npos);

  // No matching row gives an empty array, not an error.
  auto none = query_rows_json(*conn, "SELECT * FROM bills WHERE id = ?1", {std::int64_t{999}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->dump(), "[]");

  // nullptr binds SQL NULL, and IS treats NULL as equal to NULL, which = would not.
  auto text_param = query_rows_json(*conn, "SELECT id FROM bills WHERE label = ?1 AND sandbox_session_id IS ?2",
                                    {std::string("Rent"), nullptr});
  ASSERT_TRUE(text_param);
  EXPECT_EQ(text_param->dump(), R"([{"id":1}])");
}

TEST(QueryRowsJson, Failures) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"));
  struct Case {
    const char* sql;
    std::vector<sqlite::Value> params;
    const char* message;
  };
  // The cases fail at different stages: parameter count, prepare, and a step on a later row. In
  // the last case abs of the minimum 64-bit integer overflows only on row x = 2, after row 1 was
  // already converted.
  const Case cases[] = {
      {"SELECT * FROM t WHERE x = ?1 OR x = ?2", {std::int64_t{1}},
       "sqlite: Wrong number of parameters passed to query. Got 1, needed 2"},
      {"SELECT * FROM t", {std::int64_t{1}}, "sqlite: Wrong number of parameters passed to query. Got 1, needed 0"},
      {"SELECT * FROM nowhere", {}, "sqlite: no such table: nowhere"},
      // A failure in a later row drops the rows collected before it.
      {"SELECT CASE WHEN x = 2 THEN abs(-9223372036854775807 - 1) ELSE x END FROM t", {}, "sqlite: integer overflow"},
  };
  for (const auto& k : cases) {
    auto r = query_rows_json(c, k.sql, k.params);
    ASSERT_FALSE(r) << k.sql;
    EXPECT_EQ(load_error_display(r.error()), k.message);
  }
}

}  // namespace
}  // namespace tillora

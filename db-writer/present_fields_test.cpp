/*
 * Checks update_patch_fields and update_patch_row on a two-row scratch table t. Each case runs on
 * a fresh database, and only row 1 is ever targeted, so row 2 shows any stray write.
 */
#include "db-writer/present_fields.h"

#include <gtest/gtest.h>

#include "rows/testdata/test_db.h"

namespace tillora {
namespace {

using testing::make_db;
using testing::scalar;
using testing::TempDir;
using testing::text;

// Row 2 is never updated, and each case checks that it still reads "other|5.0|2026-01-01".
constexpr std::string_view kTable =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, ends TEXT);"
    "INSERT INTO t (id, name, amount, ends) VALUES (1, 'rent', 900, '2025-01-01');"
    "INSERT INTO t (id, name, amount, ends) VALUES (2, 'other', 5, '2026-01-01');";

// The update by a field declaration: a given value sets its column, a given
// NULL empties it, a field not given keeps it, and only the declared
// updatable columns (under their column names) are ever written.
TEST(UpdatePatchFields, SetsEmptiesOrKeepsEachDeclaredField) {
  // The key "label" maps to the column "name", and "id" has no Edit::update, so it is never
  // written.
  constexpr KeyColumn fields[] = {
      {"id", ColumnKind::integer},
      {"label", ColumnKind::text, Edit::update, "name"},
      {"amount", ColumnKind::real, Edit::update},
      {"ends", ColumnKind::optional_text, Edit::update},
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, sqlite::Value>> given;
    const char* row;  // name|amount|ends of row 1 afterwards
  } cases[] = {
      {"nothing given", {}, "rent|900.0|2025-01-01"},
      {"set under its column name", {{"label", "home"}}, "home|900.0|2025-01-01"},
      {"emptied", {{"ends", nullptr}}, "rent|900.0|-"},
      {"set and emptied together", {{"amount", 950.0}, {"ends", nullptr}}, "rent|950.0|-"},
      {"undeclared and fixed keys ignored", {{"id", std::int64_t{7}}, {"name", "x"}}, "rent|900.0|2025-01-01"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto db = make_db(dir.file("t.db"), kTable);
    RowPatch patch;
    for (const auto& [key, value] : c.given) patch.put(key, value);
    auto r = update_patch_fields(db, "t", fields, patch, 1);
    ASSERT_TRUE(r.has_value()) << c.what << ": " << error_detail(r.error());
    // printf('%.1f') shows the amount with one decimal, and ifnull shows an emptied ends as "-".
    EXPECT_EQ(text(db, "SELECT id || '|' || name || '|' || printf('%.1f', amount) || '|' || ifnull(ends, '-') "
                       "FROM t WHERE id = 1"),
              std::string("1|") + c.row)
        << c.what;
    EXPECT_EQ(text(db, "SELECT name || '|' || amount || '|' || ends FROM t WHERE id = 2"), "other|5.0|2026-01-01")
        << c.what;
  }
}

TEST(UpdatePatchRow, AnswersNotFoundAndWritesNothingForAMissingRow) {
  TempDir dir;
  auto db = make_db(dir.file("t.db"), kTable);
  auto get = [](const sqlite::Connection& c, std::int64_t id) -> WriteResult<nlohmann::json> {
    return get_row(c, "SELECT id, name FROM t WHERE id = ?1", id,
                   std::initializer_list<KeyColumn>{{"id", ColumnKind::integer}, {"name", ColumnKind::text}}, "t");
  };
  constexpr KeyColumn fields[] = {{"id", ColumnKind::integer}, {"name", ColumnKind::text, Edit::update}};
  RowPatch x;
  x.put("name", "x");
  // Row 9 does not exist, so the existence check answers not_found for "thing" with id 9, and the
  // update never runs.
  auto missing = update_patch_row(db, 9, "SELECT id FROM t WHERE id = ?1", "thing", "t", fields, x, get);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), not_found_error("thing", 9));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM t WHERE name = 'x'"), 0);

  RowPatch y;
  y.put("name", "y");
  // Row 2 exists, so the name is written and get reads the row back as JSON.
  auto row = update_patch_row(db, 2, "SELECT id FROM t WHERE id = ?1", "thing", "t", fields, y, get);
  ASSERT_TRUE(row.has_value()) << error_detail(row.error());
  EXPECT_EQ(*row, (nlohmann::json{{"id", 2}, {"name", "y"}}));
}

}  // namespace
}  // namespace tillora

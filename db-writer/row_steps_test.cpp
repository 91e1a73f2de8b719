/*
 * Tests get_row and require_row against table t of the FrameDb fixture, whose row 1 reads as id 1,
 * name "one", amount 1.5 and no note. One test checks the values read by the key list and the null
 * given for a non-finite real. The other runs each failure path of the getter and of the existence
 * check, and expects each to read as not_found.
 */
#include "db-writer/row_steps.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "rows/testdata/steps_test_db.h"

namespace tillora {
namespace {

using testing::FrameDb;

// Column i of kSelect feeds key i. Only note has an optional kind, so only note may read as null
// without an error.
constexpr KeyColumn kKeys[] = {
    {"id", ColumnKind::integer},
    {"name", ColumnKind::text},
    {"amount", ColumnKind::real},
    {"note", ColumnKind::optional_text},
};
constexpr const char* kSelect = "SELECT id, name, amount, note FROM t WHERE id = ?1";

TEST_F(FrameDb, GetterReadsTheKeyListInOrderOfNames) {
  auto row = get_row(db, kSelect, 1, kKeys, "thing");
  ASSERT_TRUE(row.has_value()) << error_detail(row.error());
  // nlohmann::json dumps object keys sorted, so the expected string is alphabetical, not in
  // key-list order.
  EXPECT_EQ(row->dump(), R"({"amount":1.5,"id":1,"name":"one","note":null})");

  // An infinite amount is stored, and the getter must read it back as null.
  ASSERT_TRUE(run(db, "UPDATE t SET amount = ?1 WHERE id = 1", {std::numeric_limits<double>::infinity()}));
  row = get_row(db, kSelect, 1, kKeys, "thing");
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE((*row)["amount"].is_null());
}

TEST_F(FrameDb, EveryGetterFailureReadsNotFound) {
  // Row 5 has a NULL name, a non-optional text column, so reading it fails.
  ASSERT_TRUE(run(db, "INSERT INTO t (id, name, amount) VALUES (5, NULL, 2.0)"));
  struct Case {
    const char* sql;
    std::int64_t id;
  } cases[] = {
      {kSelect, 42},                                         // no row
      {kSelect, 5},                                          // NULL in a non-null text column
      {"SELECT id, name, amount, note FROM missing WHERE id = ?1", 1},  // cannot prepare
  };
  for (const auto& c : cases) {
    auto row = get_row(db, c.sql, c.id, kKeys, "bill");
    ASSERT_FALSE(row.has_value());
    // Each case reports the requested id, whichever step failed.
    EXPECT_EQ(row.error(), not_found_error("bill", c.id));
  }
  EXPECT_EQ(error_detail(require_row(db, "SELECT id FROM t WHERE id = ?1", 7, "account").error()),
            "invalid: account 7 not found");
  EXPECT_TRUE(require_row(db, "SELECT id FROM t WHERE id = ?1", 1, "account").has_value());
}

}  // namespace
}  // namespace tillora

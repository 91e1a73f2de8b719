/*
 * Checks rows_json against a fixture at the current schema. Rows keep the query's order, every
 * column appears under its name, integers and NULLs keep their JSON types, an empty result dumps
 * as an empty array, and both text and null parameters bind.
 */
#include "db-loader/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/open_readonly.h"
#include "rows/row_reader.h"
#include "schema/testdata/fixtures.h"

namespace tillora {
namespace {

using testdata::make_fixture;
using testdata::TempDir;

// Every column of a stored record, by name, as the record lists answer with it.
TEST(RowsJson, ReadsAStoredFileInQueryOrder) {
  TempDir dir;
  auto conn = open_readonly(make_fixture(dir.path(), SCHEMA_VERSION).string());
  ASSERT_TRUE(conn);
  auto accounts = rows_json(*conn, "SELECT * FROM accounts WHERE is_active = ?1 ORDER BY id DESC", {std::int64_t{1}});
  ASSERT_TRUE(accounts);
  // The fixture holds three active accounts; DESC puts id 4 first.
  ASSERT_EQ(accounts->size(), 3u);
  EXPECT_EQ((*accounts)[0]["id"], 4);
  EXPECT_EQ((*accounts)[2]["current_balance"], 1000.5);
  std::vector<std::string> keys;
  for (const auto& [k, v] : (*accounts)[0].items()) keys.push_back(k);
  // The keys come out sorted by name, not in column order, because nlohmann::json objects keep
  // their keys sorted.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "balance_updated_at", "cc_closing_day", "cc_fixed_amount", "cc_is_autopay", "cc_monthly_payment",
                      "cc_payment_account_id", "cc_payment_day", "cc_payment_type", "created_at", "credit_limit", "current_balance", "id",
                      "interest_rate", "is_active", "loc_payment_type", "name", "notes", "sort_order", "type",
                      "updated_at"}));
  // This compares dumped text, so an integer 0 and a JSON null are told apart from 0.0 or a
  // missing key.
  EXPECT_NE(accounts->dump().find(R"("cc_is_autopay":0,"cc_monthly_payment":null)"), std::string::npos);

  auto none = rows_json(*conn, "SELECT * FROM bills WHERE id = ?1", {std::int64_t{999}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->dump(), "[]");

  // A null bound to `IS ?2` matches rows whose sandbox_session_id is NULL.
  auto text_param = rows_json(*conn, "SELECT id FROM bills WHERE label = ?1 AND sandbox_session_id IS ?2",
                                    {std::string("Rent"), nullptr});
  ASSERT_TRUE(text_param);
  EXPECT_EQ(text_param->dump(), R"([{"id":1}])");
}

}  // namespace
}  // namespace tillora

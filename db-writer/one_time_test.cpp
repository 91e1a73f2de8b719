/*
 * Tests the one-time writer across all three kinds. kKinds wraps each insert behind a single
 * signature (label, amount, month, sandbox, one account), so one loop applies the same checks to
 * every kind. The cases cover month normalising and values stored as given, the refusal of a
 * transfer between one account and itself, refusals leaving no row, and getters whose not-found
 * messages name their table.
 */
#include "db-writer/one_time.h"

#include <gtest/gtest.h>

#include <functional>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using testing::insert;
using testing::scalar;

// The three kinds share their steps; each case inserts one item of its kind
// from a label, an amount, a month, a sandbox id and one account id.
struct Kind {
  const char* table;
  const char* account_key;
  std::function<WriteResult<nlohmann::json>(const sqlite::Connection&, std::string, double, std::string,
                                            std::optional<std::int64_t>, std::optional<std::int64_t>)>
      insert;
  WriteResult<nlohmann::json> (*get)(const sqlite::Connection&, std::int64_t);
};

// Each entry pairs a table name and its account key with an insert wrapper and a getter.
const Kind kKinds[] = {
    {"one_time_expenses", "pay_from_account_id",
     [](const auto& db, auto label, double amount, auto month, auto sandbox, auto account) {
       // The aggregate order is label, amount, month, account, sandbox, notes, is_milestone; the
       // wrapper moves the account ahead of the sandbox.
       return one_time::insert_expense(db, {label, amount, month, account, sandbox, {}, 0});
     },
     one_time::get_expense},
    {"one_time_income", "deposit_account_id",
     [](const auto& db, auto label, double amount, auto month, auto sandbox, auto account) {
       return one_time::insert_income(db, {label, amount, month, account, sandbox, {}, 0});
     },
     one_time::get_income},
    {"one_time_transfers", "from_account_id",
     [](const auto& db, auto label, double amount, auto month, auto sandbox, auto account) {
       // The single account goes to from_account_id and to_account_id stays empty, so the
       // same-account check never fires in the shared cases.
       return one_time::insert_transfer(db, {label, amount, month, account, {}, sandbox, {}});
     },
     one_time::get_transfer},
};

class OneTimeStore : public testing::FreshDbTest {};

TEST_F(OneTimeStore, InsertNormalisesTheMonthAndStoresValuesAsGiven) {
  auto account = insert(db, "accounts", "name", "'Checking'");
  insert(db, "sandbox_sessions", "label", "'What if'");
  for (const auto& k : kKinds) {
    // A transfer's direction is in its accounts: its amount has no sign.
    const double amount = k.table == std::string_view("one_time_transfers") ? 12.5 : -12.5;
    auto plain = k.insert(db, "Trip", amount, "2030-06", {}, {});
    ASSERT_TRUE(plain) << k.table << ": " << error_detail(plain.error());
    EXPECT_EQ((*plain)["planned_month"], "2030-06-01") << k.table;
    EXPECT_EQ((*plain)["amount"], amount) << k.table;
    EXPECT_TRUE((*plain)[k.account_key].is_null()) << k.table;
    EXPECT_TRUE((*plain)["sandbox_session_id"].is_null()) << k.table;

    // Surrounding spaces and a day are dropped: " 2030-06-20 " becomes "2030-06-01". Sandbox 1 is
    // the session inserted above.
    auto full = k.insert(db, "Trip", 0, " 2030-06-20 ", 1, account);
    ASSERT_TRUE(full) << k.table;
    EXPECT_EQ((*full)["planned_month"], "2030-06-01") << k.table;
    EXPECT_EQ((*full)[k.account_key], account) << k.table;
    EXPECT_EQ((*full)["sandbox_session_id"], 1) << k.table;
    // The getter must answer exactly what the insert answered.
    EXPECT_EQ(*k.get(db, (*full)["id"].get<std::int64_t>()), *full) << k.table;
  }
}

// A transfer from an account to itself moves nothing: refused, and no row kept.
TEST_F(OneTimeStore, ATransferNeedsTwoDifferentAccounts) {
  auto account = insert(db, "accounts", "name", "'Checking'");
  // The same account is used on both sides, so the insert runs, the read-back refuses it and the
  // count shows no row left.
  auto same = one_time::insert_transfer(db, {"Loop", 5, "2030-06", account, account, {}, {}});
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error(), rule_error(ErrorCode::invalid, ErrorRule::not_allowed, "to_account_id",
                                     "a transfer cannot go from an account to itself"));
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM one_time_transfers"), 0);
}

// Within each kind, a month without zero padding is refused by normalising, while sandbox 5 and
// account 8 do not exist and fail their foreign keys. The final count proves none of the three
// left a row.
TEST_F(OneTimeStore, RefusalsLeaveNoRow) {
  for (const auto& k : kKinds) {
    auto bad_month = k.insert(db, "x", 1, "2030-6", {}, {});
    ASSERT_FALSE(bad_month);
    EXPECT_EQ(error_detail(bad_month.error()), "invalid: bad month: 2030-6") << k.table;
    auto no_sandbox = k.insert(db, "x", 1, "2030-06", 5, {});
    ASSERT_FALSE(no_sandbox);
    EXPECT_EQ(error_detail(no_sandbox.error()), "sqlite: FOREIGN KEY constraint failed") << k.table;
    auto no_account = k.insert(db, "x", 1, "2030-06", {}, 8);
    ASSERT_FALSE(no_account);
    EXPECT_EQ(error_detail(no_account.error()), "sqlite: FOREIGN KEY constraint failed") << k.table;
    EXPECT_EQ(scalar(db, fmt::format("SELECT COUNT(*) FROM {}", k.table)), 0) << k.table;
  }
}

TEST_F(OneTimeStore, GettersNameTheirTable) {
  // is_milestone is passed as 5 and answered as 5, so no 0/1 check applies.
  auto expense = one_time::insert_expense(db, {"Repair", 300, "2030-06", {}, {}, {}, 5});
  ASSERT_TRUE(expense);
  EXPECT_EQ((*expense)["is_milestone"], 5);
  // Expense 1 exists, but no income or transfer has that id.
  EXPECT_EQ(error_detail(one_time::get_income(db, 1).error()), "invalid: one_time_income 1 not found");
  EXPECT_EQ(error_detail(one_time::get_transfer(db, 1).error()), "invalid: one_time_transfers 1 not found");
  EXPECT_EQ(error_detail(one_time::get_expense(db, 2).error()), "invalid: one_time_expenses 2 not found");
}

}  // namespace
}  // namespace tillora

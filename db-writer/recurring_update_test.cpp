// Every update of a recurring item, live or of a sandbox, passes the same
// checks before it writes: a month sent as "YYYY-MM" is stored as its first
// day (the read side reads nothing else), and what a create refuses an
// update refuses too.
#include "db-writer/bills.h"
#include "db-writer/income.h"
#include "db-writer/sandboxes.h"

#include <gtest/gtest.h>

#include <functional>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace recurring_update_test {

using testing::insert;
using testing::text;

// One live and one sandbox bill and income stream, each made by a member initializer. Initializers
// run in declaration order, so box exists before the sandbox rows refer to it.
class RecurringUpdate : public testing::FreshDbTest {
 protected:
  const std::int64_t box = insert(db, "sandbox_sessions", "label", "'Move'");
  const std::int64_t live_bill = testing::add_bill(db, "Rent", 1200);
  const std::int64_t live_stream =
      insert(db, "income_streams", "scenario_id, label, amount, start_month", "1, 'Salary', 3000, '2026-01-01'");
  const std::int64_t box_bill = insert(db, "bills", "label, default_amount, start_month, sandbox_session_id",
                                       fmt::format("'Mortgage', 1500, '2026-01-01', {}", box));
  const std::int64_t box_stream =
      insert(db, "income_streams", "scenario_id, label, amount, start_month, sandbox_session_id",
             fmt::format("1, 'Lodger', 700, '2026-01-01', {}", box));

  // One update path. Its table and id let stored() read the column straight from the database
  // instead of from the update's answer.
  struct Route {
    const char* name;
    const char* table;
    std::int64_t id;
    std::function<WriteResult<nlohmann::json>(RowPatch)> update;
  };
  // Each lambda captures the fixture by reference, so the routes are valid only while the fixture
  // lives.
  std::vector<Route> routes() {
    return {
        {"bill", "bills", live_bill, [&](RowPatch p) { return bills::update_bill(db, live_bill, std::move(p)); }},
        {"income stream", "income_streams", live_stream,
         [&](RowPatch p) { return income::update_income_stream(db, live_stream, std::move(p)); }},
        {"sandbox bill", "bills", box_bill,
         [&](RowPatch p) { return sandboxes::update_bill(db, box, box_bill, std::move(p)); }},
        {"sandbox stream", "income_streams", box_stream,
         [&](RowPatch p) { return sandboxes::update_stream(db, box, box_stream, std::move(p)); }},
    };
  }
  // ifnull turns a NULL, such as an unset end_month, into "-" so the before and after values
  // compare as text.
  std::string stored(const Route& r, std::string_view column) {
    return text(db, fmt::format("SELECT ifnull({}, '-') FROM {} WHERE id = {}", column, r.table, r.id));
  }
};

// "2029-12" is sent for both month columns on all four routes, and each must be stored as
// "2029-12-01".
TEST_F(RecurringUpdate, MonthsAreStoredAsTheirFirstDay) {
  for (const Route& r : routes()) {
    for (const char* column : {"start_month", "end_month"}) {
      SCOPED_TRACE(fmt::format("{} {}", r.name, column));
      RowPatch p;
      p.put(column, std::string("2029-12"));
      ASSERT_TRUE(r.update(std::move(p))) << r.name;
      EXPECT_EQ(stored(r, column), "2029-12-01");
    }
  }
}

TEST_F(RecurringUpdate, RefusesWhatACreateRefusesAndWritesNothing) {
  struct Case {
    const char* column;
    sqlite::Value value;
    std::vector<const char*> routes;  // those that refuse it
    const char* rule;
  };
  // Month 13, a slash separator and 30 February are each refused with bad_month. "fortnightly" is
  // refused by every route, and only the live bill route is listed for the loan date.
  const Case cases[] = {
      {"frequency", std::string("fortnightly"), {"bill", "income stream", "sandbox bill", "sandbox stream"},
       "not_one_of"},
      {"start_month", std::string("2029-13"), {"bill", "income stream", "sandbox bill", "sandbox stream"},
       "bad_month"},
      {"end_month", std::string("2029/12"), {"bill", "income stream", "sandbox bill", "sandbox stream"},
       "bad_month"},
      {"loan_origination_date", std::string("2029-02-30"), {"bill"}, "bad_month"},
  };
  for (const Case& c : cases) {
    for (const Route& r : routes()) {
      // Routes not listed as refusing the case are skipped.
      if (std::ranges::find(c.routes, std::string_view(r.name), [](const char* n) { return std::string_view(n); }) ==
          c.routes.end())
        continue;
      SCOPED_TRACE(fmt::format("{} {}", r.name, c.column));
      // The value is captured before the update so the check afterwards shows that a refused
      // update wrote nothing.
      const std::string before = stored(r, c.column);
      RowPatch p;
      p.put(c.column, c.value);
      auto answer = r.update(std::move(p));
      ASSERT_FALSE(answer);
      // The rule's name is compared, not only the failure, so a refusal for another reason would
      // fail the test.
      EXPECT_EQ(error_rule_name(answer.error().rule), c.rule) << answer.error().message;
      EXPECT_EQ(stored(r, c.column), before);
    }
  }
}

}  // namespace recurring_update_test
}  // namespace tillora

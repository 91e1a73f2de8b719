#include "db-writer/statement_window.h"

#include <gtest/gtest.h>

#include "db-writer/card_test_db.h"

namespace tillora {
namespace {

using testing::CardDb;

// The window shows the payment bill's live 'set' of exactly month 1 and
// month 2, a one-month amount over the base one; a sandbox's amount of the
// same bill and month, a 'resume' and a month without a 'set' show none.
TEST_F(CardDb, WindowReadsEachMonthsLiveStatementAmount) {
  ASSERT_TRUE(db.exec(
      "INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Layer');"
      "INSERT INTO bills (id, label, default_amount, start_month, pay_to_account_id, parent_account_id) VALUES"
      " (50, 'Visa payment', 0, '2024-01-01', 2, 2);"
      "INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, sandbox_session_id)"
      " VALUES ('bill', 50, '2025-03-01', 'set', 120, 0, NULL), ('bill', 50, '2025-03-01', 'set', 80, 1, NULL),"
      " ('bill', 50, '2025-04-01', 'set', 120, 0, NULL), ('bill', 50, '2025-05-01', 'resume', NULL, 0, NULL),"
      " ('bill', 50, '2025-06-01', 'set', 60, 1, 1), ('bill', 50, '2025-07-01', 'set', 70, 0, 1);"
      "INSERT INTO event_completions (event_type, event_id, month) VALUES ('bill', 50, '2025-04-01');"));
  struct Case {
    const char* m1;
    std::optional<double> m1_amount, m2_amount;
    bool paid;
  } cases[] = {
      {"2025-03-01", 80.0, 120.0, false},
      {"2025-04-01", 120.0, std::nullopt, true},
      {"2025-06-01", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto w = statement_window::read_window(db, 2, c.m1);
    ASSERT_TRUE(w.has_value()) << error_detail(w.error());
    EXPECT_EQ(w->bill_id, 50) << c.m1;
    EXPECT_EQ(w->m1_amount, c.m1_amount) << c.m1;
    EXPECT_EQ(w->m2_amount, c.m2_amount) << c.m1;
    EXPECT_EQ(w->paid_this_month, c.paid) << c.m1;
  }
  // An account without a payment bill has an empty window.
  auto none = statement_window::read_window(db, 3, "2025-03-01").value();
  EXPECT_EQ(none.bill_id, std::nullopt);
  EXPECT_EQ(none.m1_amount, std::nullopt);
}

}  // namespace
}  // namespace tillora

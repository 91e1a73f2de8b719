// The figure a tick keeps is read from the month's checklist on the tick's
// own connection, inside its transaction: what the transaction wrote before
// (a statement amount typed with the tick) is what the row shows.
#include "app/paid_figure.h"

#include "app/cmd_test_db.h"
#include "db-writer/stored_month.h"
#include "rows/transaction.h"

#include <gmock/gmock.h>

namespace tillora::paid_figure_test {
namespace {

class ShownPayment : public testing::CommandDbTest {
 protected:
  std::int64_t checking = ok("create_account", {{"body", {{"name", "Chk"}, {"type", "checking"}, {"current_balance", 9000}}}})["id"];
  std::int64_t card = ok("create_account", {{"body", {{"name", "Card"}, {"type", "credit_card"}, {"current_balance", 6100},
                                                       {"cc_payment_type", "minimum"}, {"interest_rate", 0},
                                                       {"cc_payment_account_id", checking}}}})["id"];
  std::int64_t bill = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", card));
  Month now = first_of_month(local_today());
  std::string now_key = month_key(now);

  std::optional<double> shown(std::string_view month, std::int64_t id) {
    auto figure = shown_payment(db, now, id, month);
    EXPECT_TRUE(figure.has_value()) << figure.error().message;
    return figure.value_or(std::nullopt);
  }
};

TEST_F(ShownPayment, IsTheRowAsTheTransactionSeesIt) {
  ASSERT_EQ(shown(now_key, bill), std::optional<double>(61.0));
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx.has_value());
  ASSERT_TRUE(db.exec(fmt::format("UPDATE accounts SET current_balance = 4000 WHERE id = {}", card)));
  EXPECT_EQ(shown(now_key, bill), std::optional<double>(40.0));
  // Rolled back with the guard: the stored row is as it was.
}

TEST_F(ShownPayment, NoRowNoFigure) {
  const std::int64_t envelope =
      ok("create_bill", {{"body", {{"label", "Groceries"}, {"default_amount", 400}, {"frequency", "monthly"},
                                   {"start_month", now_key}, {"is_envelope", 1}, {"pay_from_account_id", card}}}})["id"];
  EXPECT_EQ(shown(now_key.substr(0, 8) + "15", bill), std::nullopt) << "no checklist finds a tick on the 15th";
  EXPECT_EQ(shown(now_key, bill + 1000), std::nullopt) << "not a bill of the month";
  EXPECT_EQ(shown(now_key, envelope), std::nullopt) << "an envelope's row is what is left, not a payment";
  EXPECT_EQ(shown("2027-13-01", bill), std::nullopt);
}

}  // namespace
}  // namespace tillora::paid_figure_test

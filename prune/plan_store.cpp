// What the planner reads from and writes to the data file: the cards it may
// plan, the rows it must not write over, its own rows, and the applied plan's
// one strategy_config row. Everything runs inside the caller's transaction.
#include "prune/plan_book.h"
#include "prune/strategy.h"

#include <fmt/format.h>

#include "db-writer/bill_schedule.h"
#include "db-writer/payment_bill.h"
#include "db-writer/plan_removal.h"
#include "engine/debt_payment.h"
#include "engine/vocabulary.h"
#include "errors/sqlite_error.h"
#include "rows/row_reader.h"
#include "rows/transaction.h"
#include "schema/load_error.h"

namespace tillora::strategy {

namespace {

constexpr std::string_view kCardSql =
    "SELECT name, COALESCE(current_balance, 0.0), COALESCE(interest_rate, 0.0), COALESCE(cc_payment_type, 'full') "
    "FROM accounts WHERE id = ?1 AND type = 'credit_card' AND is_active = 1";

// The payment bill's state and amount; which bill it is, db-writer/payment_bill.h's rule.
constexpr std::string_view kBillSql = "SELECT is_active, is_auto_generated, default_amount FROM bills WHERE id = ?1";

std::optional<StrategyCard> load_card(const sqlite::Connection& db, std::int64_t id) {
  struct Account {
    std::string name;
    double balance = 0.0;
    double rate = 0.0;
    std::string payment_type;
  };
  std::optional<Account> account;
  // The COALESCEs fill a missing balance, rate or payment type with 0, 0 and 'full', so a card
  // whose payment type was never set counts as pay-in-full and is left out of the plan.
  auto read_account =
      first_row(db, kCardSql, {id}, [&](Cols& c) { account = Account{c.text(0), c.real(1), c.real(2), c.text(3)}; });
  // The read can fail, or it can find no row because the id is not an active credit card; either
  // way the card cannot be planned.
  if (!read_account || !account) return std::nullopt;
  // Pay-in-full cards clear themselves every month; there is nothing to plan.
  if (account->payment_type == cc_payment_type::full) return std::nullopt;

  // The plan goes into the card's payment bill, which must be running and the person's own.
  auto payment_bill = payment_bill::find_payment_bill(db, id);
  // The outer check catches a failed lookup and the inner one a card with no payment bill. Both
  // leave the card unplanned.
  if (!payment_bill || !*payment_bill) return std::nullopt;
  const std::int64_t bill_id = **payment_bill;
  bool usable = false;
  double default_amount = 0.0;
  auto read_bill = first_row(db, kBillSql, {bill_id}, [&](Cols& c) {
    usable = c.flag(0) && !c.flag(1);
    default_amount = c.real(2);
  });
  if (!read_bill || !*read_bill || !usable) return std::nullopt;

  // `min_payment` starts as the payment bill's default amount. run_strategy later adds what the
  // card's other monthly bills pay.
  StrategyCard card{.name = account->name,
                    .acct_id = id,
                    .balance = account->balance,
                    .rate = account->rate,
                    .min_payment = default_amount,
                    .bill_id = bill_id,
                    .payment_computed = account->payment_type == cc_payment_type::minimum};
  // In minimum mode the stored default amount is replaced by the mode's figure, worked out from
  // the stored balance and its month's interest and rounded half to even. `mode_minimum` keeps
  // that figure for hold_computed_payments.
  if (account->payment_type == cc_payment_type::minimum) {
    const double owed = stored_owed(account->balance);
    card.min_payment = round_cents_even(minimum_payment_unrounded(owed, month_interest(card.rate, owed)));
    card.mode_minimum = card.min_payment;
  }
  return card;
}

}  // namespace

// Only live rows count (no sandbox session), and only those from `month` on that the planner did
// not write. The month test compares text, which orders correctly for "YYYY-MM-01" keys, and any
// nonzero one_month counts as that month only.
WriteResult<RowKeys> foreign_rows(const sqlite::Connection& db, const std::string& month) {
  RowKeys keys;
  auto ok = each_row(db,
                     "SELECT item_id, effective_month, one_month FROM amount_changes WHERE item_type = 'bill' AND "
                     "sandbox_session_id IS NULL AND effective_month >= ?1 AND source <> 'prune'",
                     {month}, [&](Cols& c) { keys.emplace(c.integer(0), c.text(1), c.integer(2) != 0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return keys;
}

std::optional<std::vector<StrategyCard>> load_cards(const sqlite::Connection& db, std::span<const std::int64_t> ids) {
  std::vector<StrategyCard> cards;
  cards.reserve(ids.size());
  // All or nothing: the first id that is not a plannable card makes the whole answer empty, so no
  // partial attack order is ever planned.
  for (std::int64_t id : ids) {
    auto card = load_card(db, id);
    if (!card) return std::nullopt;
    cards.push_back(std::move(*card));
  }
  return cards;
}

WriteResult<void> PlanBook::store(const sqlite::Connection& db) const {
  for (const PlanEntry& e : entries()) {
    // Never reached: every entry was placed beside the rows the plan did not write.
    if (foreign_.contains(key(e))) return std::unexpected(invalid_error("the plan would write over a row of yours"));
    auto done = bill_schedule::upsert_entry(db, e.bill_id, e.effective_month, e.amount, e.label,
                                            bill_schedule::ScheduleSource::Prune, e.one_month);
    if (!done) return done;
  }
  return {};
}

WriteResult<void> save_plan(const sqlite::Connection& db, std::span<const std::int64_t> attack_order, double budget,
                            const std::string& applied_at, const std::optional<std::string>& debt_free) {
  // The attack order is stored as a JSON array, for example [3, 7].
  const nlohmann::json order(std::vector<std::int64_t>(attack_order.begin(), attack_order.end()));
  // The row's id is always 1, so each saved plan replaces the last one. A plan with no debt-free
  // month stores NULL.
  return run(db,
             "INSERT OR REPLACE INTO strategy_config (id, attack_order, monthly_budget, applied_at, "
             "debt_free_month) VALUES (1, ?1, ?2, ?3, ?4)",
             {order.dump(), budget, applied_at, debt_free ? sqlite::Value(*debt_free) : sqlite::Value(nullptr)});
}

// There are three answers: an error, nothing (no table, or no row with id 1), or the saved plan.
// Budget and debt-free month may be NULL.
std::expected<std::optional<SavedPlan>, Error> read_saved_plan(const sqlite::Connection& db) {
  auto fail = [](const sqlite::Error& e) { return std::unexpected(database_error(e)); };
  auto exists = sqlite::has_table(db, "strategy_config");
  if (!exists) return fail(exists.error());
  if (!*exists) return std::nullopt;

  std::optional<SavedPlan> plan;
  auto ok = first_row(db, "SELECT attack_order, monthly_budget, applied_at, debt_free_month FROM strategy_config WHERE id = 1",
                      {}, [&](Cols& c) { plan = SavedPlan{c.text(0), c.opt_real(1), c.text(2), c.opt_text(3)}; });
  if (!ok) return fail(ok.error());
  return plan;
}

WriteResult<void> clear_plan(const sqlite::Connection& db, const std::string& month) {
  // Unlike the other writers here, this one opens its own transaction around the removal.
  return in_transaction(db, [&]() -> WriteResult<void> {
    return plan_removal::remove_plan(db, month);
  });
}

}  // namespace tillora::strategy

// Upgrade to version 3: sources on the legacy bill schedule, and the Prune
// amounts still in effect on a card's payment bill ended.
#include "database/migrate_steps.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tillora::migrate {
namespace {

struct CardBill {
  std::int64_t bill_id;
  std::optional<std::string> payment_type;
};

// Ends, from `m` (the current month's stored text), a Prune amount still in
// effect on a card's payment bill: on every card without an applied plan, only
// on pay-in-full cards with one.
Result migrate_cc_terminators(const sqlite::Connection& db, const std::string& m) {
  auto plan_applied = query_flag(db, "SELECT EXISTS(SELECT 1 FROM strategy_config)", {});
  if (!plan_applied) return std::unexpected(plan_applied.error());
  auto bills = read_all<CardBill>(
      db,
      "SELECT b.id, a.cc_payment_type FROM bills b JOIN accounts a ON a.id = b.pay_to_account_id "
      "WHERE b.sandbox_session_id IS NULL AND b.parent_account_id = a.id AND a.type = 'credit_card'",
      {}, [](Cols& c) { return CardBill{c.integer(0), c.opt_text(1)}; });
  if (!bills) return std::unexpected(bills.error());
  for (const auto& b : *bills) {
    if (*plan_applied && b.payment_type != std::optional<std::string>("full")) continue;
    auto latest = read_all<std::pair<std::int64_t, std::string>>(
        db,
        "SELECT is_terminator, source FROM bill_amount_schedule WHERE bill_id = ?1 AND effective_month <= ?2 "
        "AND sandbox_session_id IS NULL ORDER BY effective_month DESC LIMIT 1",
        {b.bill_id, m}, [](Cols& c) { return std::pair{c.integer(0), c.text(1)}; });
    if (!latest) return std::unexpected(latest.error());
    if (latest->empty()) continue;
    const auto& [is_terminator, source] = latest->front();
    if (is_terminator != 0 || source != "prune") continue;
    if (auto r = tillora::run(db,
                     "INSERT INTO bill_amount_schedule (bill_id, effective_month, amount, label, is_terminator, source) "
                     "VALUES (?1, ?2, 0, NULL, 1, 'system') ON CONFLICT(bill_id, effective_month) "
                     "WHERE sandbox_session_id IS NULL DO UPDATE SET amount = 0, label = NULL, is_terminator = 1, "
                     "source = 'system'",
                     {b.bill_id, m});
        !r)
      return r;
  }
  return {};
}

}  // namespace

// Sources on the legacy bill schedule.
Result step_to_v3(const sqlite::Connection& db, const StepContext& at) {
  if (auto r = exec(db,
                    "UPDATE bill_amount_schedule SET source = 'prune' "
                    "WHERE label LIKE 'Prune: %' OR label LIKE 'Cascade: %'");
      !r)
    return r;
  if (auto r = exec(db,
                    "UPDATE bill_amount_schedule SET source = 'system' "
                    "WHERE is_terminator = 1 AND label IS NULL AND source = 'user'");
      !r)
    return r;
  return migrate_cc_terminators(db, at.this_month);
}

}  // namespace tillora::migrate

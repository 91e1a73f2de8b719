// The Prune payoff planner: pays down credit cards in a chosen order within a
// monthly budget by writing amount-schedule entries (source "prune") into the
// cards' payment bills.
//
// The budget is split as if every card but the first paid its minimum; the
// first card (the attack card) gets the rest. Whenever a card is paid off its
// money rolls onto the card then first in line (a cascade entry from the
// month after the payoff). Payoff months come from projecting the stored data,
// plan entries included.
//
// A card may be paid by several bills: its payment bill, which carries the
// plan, and any other bill paying into it, which keeps running as the person
// set it. A card's minimum is what its payment mode asks of it every month:
// its payment bill's regular amount and what its other monthly bills pay,
// never an amount set for the current month alone nor a bill that falls due
// this month but not every month. Each month until the card is paid off its payment bill pays the
// card's share of the budget less what the other bills pay that month
// (entries where that changes), so the budget is what the plan pays into the
// cards every month, whatever the other bills do.
//
// The plan never changes or removes a row it did not write (the person's,
// a statement's, the system's terminators), whatever its month: where one
// stands it writes beside it for that month alone, and where that month's own
// amount is not the plan's either it writes nothing. Clear removes the plan's
// rows and so gives back every other row as it was.
//
// Before a plan is answered it checks itself: the plan as it will be stored
// is projected and each card's payments compared with its share, month by
// month until its payoff. A month the payment bill can be made to pay its
// share gets an entry for that month alone and the plan is projected again;
// a month it cannot (the bill does not run then, the person set that month,
// other bills pay more) is answered with the card and the reason (`gaps`).
//
// The files by job: strategy.cpp runs a plan (the minimums, the shares, the
// cascade, the interest); plan_book.cpp builds its entries in the model it
// projects; plan_check.cpp checks the plan against its own projection;
// plan_store.cpp reads the cards and writes the plan's rows and saved row;
// plan_answer.cpp words the answer.
//
// Invariants:
// - The planner owns no transaction. It runs inside the caller's open
//   transaction and on the caller's connection, so every projection reads the
//   plan rows written before it; the caller commits (apply) or rolls back
//   (preview, or any failure) everything together.
// - The household is loaded once, after the earlier plans are cleared, and
//   cut down to what moves the planned cards' balances (their bills, income,
//   one-time items and transfers); the plan's entries join that model as they
//   are made and are written at the end, so the model is what the stored rows
//   load as. Projections: one of the current month (the minimums), one of
//   what the bills into the cards charge, and one per card (one per cascade
//   step plus the final one), each only as far as the cards' payoffs need
//   once they are known.
// - Amounts are rounded to cents with halves to even, not the engine's
//   halves-away-from-zero rounding.
// - The attack order names at least one card and no card twice; otherwise the
//   cascade would run out of cards to roll money onto.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors/error.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"
#include "engine/model.h"
#include "engine/projection.h"

namespace tillora::strategy {

// One card of a plan, in attack order.
struct StrategyCard {
  std::string name;
  std::int64_t acct_id = 0;
  double balance = 0.0;      // stored current_balance; positive is owed
  double rate = 0.0;         // annual fraction
  // load_cards: the payment bill's by the card's payment mode. run_strategy
  // adds what the card's other monthly bills pay, and reads the payment
  // bill's regular amount (its schedule from a month on, no month's own).
  double min_payment = 0.0;
  // The card's payment bill (payment_bill::find_payment_bill), active and
  // user-made; it carries the plan.
  std::int64_t bill_id = 0;
  // Minimum mode: the projection works each bill's payment out from the
  // balance. `mode_minimum` is that payment now, rounded.
  bool payment_computed = false;
  double mode_minimum = 0.0;
};

// One schedule entry the planner wrote, kept in writing order.
struct PlanEntry {
  std::string effective_month;  // "YYYY-MM-01"
  std::string label;
  std::int64_t bill_id = 0;
  double amount = 0.0;
  // For that month only: where the person's own change stands at the month,
  // the plan's amount overrides it there and leaves it in place.
  bool one_month = false;
};

// Why a card is not paid its share in a month, where its payment bill cannot
// carry it there.
enum class GapReason {
  not_due,          // the payment bill does not fall due that month (quarterly, bimonthly, ...)
  not_started,      // the payment bill starts later
  ended,            // the person ended the payment bill (its end month, or a stop in its schedule)
  set_by_you,       // the person set that month's payment for that month alone
  already_paid,     // that month's payment is ticked off
  envelope_spent,   // the payment bill is an envelope spent down this month
  others_pay_more,  // the card's other bills pay more than its share
  unsettled,        // the other bills' figures move with the plan's payments
};

// The answer's word for a reason ("not_due", ... as above).
std::string_view gap_reason_code(GapReason reason);

// The months ("YYYY-MM-01") in which a card of the plan is not paid its share
// of the budget, until its payoff, for one reason.
struct PlanGap {
  std::int64_t acct_id = 0;
  GapReason reason = GapReason::not_due;
  std::vector<std::string> months;
};

struct StrategyPlan {
  std::vector<StrategyCard> cards;                     // in attack order, minimums as counted
  double monthly_budget = 0.0;                         // the budget planned with
  // The entries stored, in month order: the attack card's ("Prune: attack
  // payment"), the other cards' and any held computed payment ("Prune:
  // minimum payment held"), and from the month after each payoff the next
  // card's ("Cascade: <name> paid off"); a card's entries end with its payoff.
  std::vector<PlanEntry> schedule_entries;
  std::map<std::int64_t, std::string> payoff_months;  // account id -> "YYYY-MM-01"; unpaid cards absent
  double total_interest = 0.0;
  // What the plan's own projection shows differing from each card's share,
  // by card in attack order; empty when every card is paid its share every
  // month until its payoff.
  std::vector<PlanGap> gaps;
};

// x * 100 rounded to the nearest integer, exact halves to the even neighbour,
// divided by 100 (10.125 -> 10.12, 0.375 -> 0.38). Non-finite stays non-finite.
double round_cents_even(double x);

// Why an attack order cannot be planned ("attack_order must list at least one
// card", "attack_order lists account <id> twice"), or none when it can.
std::optional<std::string> attack_order_problem(std::span<const std::int64_t> ids);

// The cards for the ids, in the given order; none when any id is not an
// active credit card in minimum or fixed mode whose payment bill is active
// and user-made, or when a read fails.
std::optional<std::vector<StrategyCard>> load_cards(const sqlite::Connection& db,
                                                    std::span<const std::int64_t> ids);

// Plans `cards` with `budget` (none: the sum of the cards' minimums) from
// `current` (the first day of the current month, the caller's). Writes inside
// the caller's transaction; refuses a budget below the cards' minimums
// ("... below the cards' combined minimum payments ...", with the code
// budget_below_minimum) and an attack order that attack_order_problem refuses.
WriteResult<StrategyPlan> run_strategy(const sqlite::Connection& db, const std::vector<StrategyCard>& cards,
                                       std::optional<double> budget, Month current);

// For each id, the first projected month whose month-end balance of the
// account is 0 or above; ids never there are absent.
std::map<std::int64_t, std::string> payoff_months(std::span<const std::int64_t> ids, const ProjectionResult& result);

// The month the last card of the plan is paid off, or none when any card of
// the plan has no payoff month within the horizon (a user is not debt free
// while a card is still owed).
std::optional<std::string> debt_free_month(const StrategyPlan& plan);

// The plan document answered by the preview and apply commands.
nlohmann::json plan_to_json(const StrategyPlan& plan);

// Keeps an applied plan as the one strategy_config row (the attack order as
// JSON text, the budget, the day it was applied as "YYYY-MM-DD" and the
// debt-free month), inside the caller's transaction.
WriteResult<void> save_plan(const sqlite::Connection& db, std::span<const std::int64_t> attack_order, double budget,
                            const std::string& applied_at, const std::optional<std::string>& debt_free);

// The saved plan's row as stored.
struct SavedPlan {
  std::string attack_order;  // JSON text, as saved (or as found)
  std::optional<double> monthly_budget;
  std::string applied_at;
  std::optional<std::string> debt_free_month;
};

// The saved plan; none when no plan is applied or when the file (not yet
// repaired by a write) lacks the strategy_config table.
std::expected<std::optional<SavedPlan>, Error> read_saved_plan(const sqlite::Connection& db);

// Ends the applied plan in one transaction: its Prune entries from `month`
// ("YYYY-MM-01") on go, and so does the strategy_config row.
WriteResult<void> clear_plan(const sqlite::Connection& db, const std::string& month);

}  // namespace tillora::strategy

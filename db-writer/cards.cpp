/*
 * Changes how revolving accounts are paid, and handles account updates and deletes, pay-in-full
 * setup and bill locks. set_payment_mode, update_account, delete_account, setup_pay_in_full and
 * toggle_bill_lock each open their own transaction and commit only after their last step succeeds;
 * switch_payment_mode and plan_names run inside the caller's. A mode switch maps the account type
 * to its allowed modes and mode column, and returns with no change when the account is already
 * paid that way. Otherwise it counts what would go (the applied plan's rows from this month and
 * the payment bill's schedule) and refuses without confirmation before removing anything.
 * delete_account and the switch both use plan_names to decide whether the plan goes.
 */
#include "db-writer/cards.h"
#include "db-writer/row_steps.h"
#include "rows/row_reader.h"

#include "db-writer/accounts.h"
#include "db-writer/bill_schedule.h"
#include "db-writer/payment_bill.h"
#include "db-writer/payment_bill_writes.h"
#include "db-writer/plan_removal.h"
#include "rows/transaction.h"
#include "engine/vocabulary.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace tillora::cards {
namespace {

// The stored type's payment modes and the column that holds the mode; a
// type without modes has none.
struct ModeColumn {
  // The allowed payment modes for the type; the switch refuses any mode not in this span.
  std::span<const std::string_view> modes;
  // The column already_paid_so reads to compare the stored mode; it is formatted straight into
  // that SELECT.
  std::string_view name;
  // The statement binds the new mode as ?1 and the account id as ?2.
  std::string_view update_sql;
};

// Only credit_card and line_of_credit have payment modes; any other type yields no column, which
// switch_payment_mode turns into an invalid error before reading anything else.
std::optional<ModeColumn> mode_column(std::string_view type) {
  if (type == account_type::credit_card)
    return ModeColumn{vocabulary::kCardPaymentTypes, "cc_payment_type", "UPDATE accounts SET cc_payment_type = ?1 WHERE id = ?2"};
  if (type == account_type::line_of_credit)
    return ModeColumn{vocabulary::kLinePaymentTypes, "loc_payment_type", "UPDATE accounts SET loc_payment_type = ?1 WHERE id = ?2"};
  return std::nullopt;
}

// Whether the applied Prune plan's attack order (a JSON array of account
// ids) names the account; a text that is no such array names nobody.
bool plan_names_account(const std::string& attack_order, std::int64_t account) {
  // Parsing does not throw: malformed text gives a discarded value, which is not an array, so it
  // names nobody.
  const auto order = nlohmann::json::parse(attack_order, nullptr, false);
  if (!order.is_array()) return false;
  bool found = false;
  // Every element must be an integer, and one non-integer anywhere answers false even after a
  // match: [2, 3] names account 3, but [3, "x"] names nobody.
  for (const auto& id : order) {
    if (!id.is_number_integer()) return false;
    if (id.get<std::int64_t>() == account) found = true;
  }
  return found;
}

// The plan goes as Clear removes it, when it names the account.
WriteResult<void> drop_plan_naming(const sqlite::Connection& db, std::int64_t account, const std::string& this_month) {
  // A read failure passes through unchanged; when no plan names the account, nothing is removed.
  auto names = plan_names(db, account);
  if (!names) return std::unexpected(names.error());
  if (!*names) return {};
  // The plan is removed from this_month on, through the same call the mode switch uses.
  return plan_removal::remove_plan(db, this_month);
}

// Whether the account is already paid as the switch asks: the same mode and,
// for a fixed amount given, that amount on the account and its payment bill.
WriteResult<bool> already_paid_so(const sqlite::Connection& db, std::int64_t id, const ModeColumn& column,
                                  const ModeSwitch& in, std::optional<std::int64_t> bill) {
  std::optional<std::string> mode;
  std::optional<double> fixed;
  // cc_fixed_amount is read for both account types. A missing account row leaves mode empty, so it
  // then differs from any requested mode.
  auto read = first_row(db, fmt::format("SELECT {}, cc_fixed_amount FROM accounts WHERE id = ?1", column.name), {id},
                        [&](Cols& c) {
                          mode = c.opt_text(0);
                          fixed = c.opt_real(1);
                        });
  if (!read) return std::unexpected(database_error(read.error()));
  // A stored NULL mode never matches, so a switch away from no mode always goes ahead.
  if (mode != in.mode) return false;
  // For any mode but fixed, or fixed without an amount, the same mode is enough.
  if (in.mode != "fixed" || !in.fixed_amount) return true;
  // Amounts are compared with exact double equality, so a requested 100 against a stored 100.01
  // counts as a change.
  if (fixed != in.fixed_amount) return false;
  // Without a payment bill, only the account's amount matters. With one, its default_amount must
  // match too, so a bill whose amount differs from the account's still triggers the switch.
  if (!bill) return true;
  std::optional<double> amount;
  auto bill_read = first_row(db, "SELECT default_amount FROM bills WHERE id = ?1", {*bill},
                             [&](Cols& c) { amount = c.opt_real(0); });
  if (!bill_read) return std::unexpected(database_error(bill_read.error()));
  return amount == in.fixed_amount;
}

}  // namespace

// Reads the single strategy_config row with id 1. An absent row answers false rather than an
// error, and a read failure becomes a database error.
WriteResult<bool> plan_names(const sqlite::Connection& db, std::int64_t account) {
  std::string order;
  auto found = first_row(db, "SELECT attack_order FROM strategy_config WHERE id = 1", {},
                         [&](Cols& c) { order = c.text(0); });
  if (!found) return std::unexpected(database_error(found.error()));
  return *found && plan_names_account(order, account);
}

WriteResult<void> switch_payment_mode(const sqlite::Connection& db, std::int64_t id, std::string_view type,
                                      const ModeSwitch& in, const std::string& this_month, std::string_view key) {
  const auto column = mode_column(type);
  // A type without modes is refused before bills or plans are read.
  if (!column)
    return std::unexpected(invalid_error(fmt::format("account {} is not a revolving account (type: {})", id, type)));
  // The refusal names `key`, so update_account reports cc_payment_type while set_payment_mode
  // reports the default "mode".
  if (std::ranges::find(column->modes, in.mode) == column->modes.end())
    return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_one_of, std::string(key),
                                      fmt::format("{} '{}' is not valid for a {}", key, in.mode, type)));

  // An error finding the bill stops the switch. An empty optional means the account has no payment
  // bill, and only the plan part applies.
  auto bill = payment_bill::find_payment_bill(db, id);
  if (!bill) return std::unexpected(bill.error());
  // A switch that changes nothing asks nothing and removes nothing.
  auto same = already_paid_so(db, id, *column, in, *bill);
  if (!same) return std::unexpected(same.error());
  // Returning here skips the count, the question and every write.
  if (*same) return {};

  // What goes is asked about first, and exactly that goes: the applied plan
  // naming the account (as Clear removes it, its rows on every card), then
  // what is left of the payment bill's schedule from this month on.
  auto planned = plan_names(db, id);
  if (!planned) return std::unexpected(planned.error());
  std::int64_t removed = 0;
  if (*planned) {
    // The plan's rows from this month on are counted only when the plan goes.
    auto plan_rows = bill_schedule::count_prune_entries_from(db, this_month);
    if (!plan_rows) return std::unexpected(plan_rows.error());
    removed += *plan_rows;
  }
  if (*bill) {
    // The bill's own rows are counted with the planned flag passed in. For example, two plan rows
    // and three bill rows give removed = 5, reported as "5 scheduled payment change(s)".
    auto own_rows = bill_schedule::count_wipe_from(db, **bill, this_month, *planned);
    if (!own_rows) return std::unexpected(own_rows.error());
    removed += *own_rows;
  }
  // An applied plan naming the account needs confirmation even when it counts no rows, because the
  // plan itself is dropped. Nothing has been removed yet when this refusal returns.
  if ((removed > 0 || *planned) && !in.confirm_wipe_schedule)
    return std::unexpected(
        Error{ErrorCode::confirm_required,
              fmt::format("confirm_required: {} scheduled payment change(s) will be removed by this mode switch",
                          removed)});
  // The removals follow the counts: the plan first, then the bill's schedule from this_month.
  if (*planned)
    if (auto r = plan_removal::remove_plan(db, this_month); !r) return std::unexpected(r.error());
  if (*bill)
    if (auto r = bill_schedule::wipe_from(db, **bill, this_month); !r) return std::unexpected(r.error());
  // The mode is stored only after the removals; commit or rollback is left to the caller.
  if (auto r = run(db, column->update_sql, {in.mode, id}); !r) return std::unexpected(r.error());
  // A fixed switch without an amount stores only the mode, leaving cc_fixed_amount and the bill's
  // amount as they were.
  if (in.mode == "fixed" && in.fixed_amount) {
    if (auto r = run(db, "UPDATE accounts SET cc_fixed_amount = ?1 WHERE id = ?2", {*in.fixed_amount, id}); !r)
      return std::unexpected(r.error());
    if (*bill) {
      if (auto r = payment_bill::set_bill_amount(db, **bill, *in.fixed_amount); !r) return std::unexpected(r.error());
    }
  }
  return {};
}

WriteResult<nlohmann::json> set_payment_mode(const sqlite::Connection& db, std::int64_t id, const ModeSwitch& in,
                                             const std::string& this_month) {
  // Every early return comes before commit, so a refused or failed switch commits nothing.
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto type = accounts::get_account_type(db, id);
  // Any failure to look up the type is reported as the account not being found.
  if (!type) return std::unexpected(not_found("account", id));
  if (auto r = switch_payment_mode(db, id, *type, in, this_month); !r) return std::unexpected(r.error());
  // The row is read inside the transaction, so the answer already shows the switch before commit.
  auto row = accounts::get_account(db, id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<nlohmann::json> update_account(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch,
                                           bool confirm_wipe_schedule, const std::string& this_month) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto type = accounts::get_account_type(db, id);
  if (!type) return std::unexpected(not_found("account", id));
  // Only a credit card's cc_payment_type goes through the switch. For any other type, that field
  // reaches change_account without the mode checks or the question.
  if (const auto mode = patch.text("cc_payment_type"); mode && *type == account_type::credit_card) {
    std::optional<std::string> stored;
    auto read = first_row(db, "SELECT cc_payment_type FROM accounts WHERE id = ?1", {id},
                          [&](Cols& c) { stored = c.opt_text(0); });
    if (!read) return std::unexpected(database_error(read.error()));
    // An unchanged mode skips the switch, so a patch that repeats the stored mode never asks for
    // confirmation; a stored NULL differs from any given mode.
    if (stored != mode) {
      // The fixed amount is the patch's cc_fixed_amount, which may be absent.
      const ModeSwitch in{*mode, patch.real("cc_fixed_amount"), confirm_wipe_schedule};
      if (auto r = switch_payment_mode(db, id, *type, in, this_month, "cc_payment_type"); !r)
        return std::unexpected(r.error());
    }
  }
  // change_account then applies the whole patch, including the mode the switch has already stored.
  if (auto r = accounts::change_account(db, id, *type, patch, this_month); !r) return std::unexpected(r.error());
  auto row = accounts::get_account(db, id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> delete_account(const sqlite::Connection& db, std::int64_t id, const std::string& this_month) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // The plan is dropped before the account row is removed, both in one transaction, so a failure
  // in either commits neither.
  if (auto r = drop_plan_naming(db, id, this_month); !r) return std::unexpected(r.error());
  if (auto r = accounts::remove_account(db, id); !r) return std::unexpected(r.error());
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return {};
}

WriteResult<std::int64_t> setup_pay_in_full(const sqlite::Connection& db, std::int64_t id,
                                            const std::string& start_month) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  std::string type;
  bool autopay = false;
  std::optional<std::int64_t> payer;
  auto found = first_row(db, "SELECT type, cc_is_autopay, cc_payment_account_id FROM accounts WHERE id = ?1", {id},
                         [&](Cols& c) {
                           type = c.text(0);
                           autopay = c.flag(1);
                           payer = c.opt_integer(2);
                         });
  if (!found) return std::unexpected(database_error(found.error()));
  // A read failure is a database error; no row is not_found.
  if (!*found) return std::unexpected(not_found("account", id));

  // The checks run in order (type, the cc_is_autopay flag, then a paying account), and the first
  // one that fails gives the message.
  if (type != "credit_card") return std::unexpected(invalid_error("Account is not a credit card"));
  if (!autopay) return std::unexpected(invalid_error("CCPIF not enabled on this account"));
  if (!payer) return std::unexpected(invalid_error("Payment account must be set before CCPIF setup"));
  // ensure_payment_bill deletes the live automatic bills and reuses or creates the payment bill;
  // its error returns before commit.
  auto bill = payment_bill::ensure_payment_bill(db, id, start_month);
  if (!bill) return bill;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return bill;
}

WriteResult<bool> toggle_bill_lock(const sqlite::Connection& db, std::int64_t id) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto locked = query_optional_int64(db, "SELECT is_locked FROM bills WHERE id = ?1", {id});
  if (!locked) return std::unexpected(locked.error());
  // An empty result means there is no such bill.
  if (!*locked) return std::unexpected(not_found("bill", id));
  // Zero becomes 1 and any non-zero value becomes 0, so a stored 2 unlocks.
  const std::int64_t now_locked = **locked == 0 ? 1 : 0;
  if (auto r = run(db, "UPDATE bills SET is_locked = ?1 WHERE id = ?2", {now_locked, id}); !r)
    return std::unexpected(r.error());
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return now_locked == 1;
}

}  // namespace tillora::cards

/*
 * Reads and writes account rows and keeps each card's or credit line's payment bill in step.
 * insert_account checks days, vocabularies and the owed balance, then inserts the account and any
 * payment bill in one transaction. change_account refuses a type change, writes only fields that
 * differ from the stored row, then syncs the bill's payer and amount and the interest-only bill.
 * remove_account deletes or unlinks every row pointing at the account before deleting it.
 * record_balance updates the balance and adds a history row together.
 */
#include "db-writer/accounts.h"

#include "db-writer/payment_bill.h"
#include "db-writer/payment_bill_writes.h"
#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"

#include <fmt/format.h>
#include "db-writer/row_steps.h"
#include "rows/row_reader.h"
#include "rows/transaction.h"
#include "engine/vocabulary.h"

namespace tillora::accounts {
namespace {

}  // namespace

WriteResult<nlohmann::json> get_account(const sqlite::Connection& db, std::int64_t id) {
  // The statement text is built once, on the first call, and reused after that.
  static const std::string select = select_by_id("accounts", kAccountFields);
  return get_row(db, select, id, kAccountFields, "account");
}

WriteResult<std::string> get_account_type(const sqlite::Connection& db, std::int64_t id) {
  std::string type;
  // A missing row gives a database error here, not a not-found error.
  auto found = first_row(db, "SELECT type FROM accounts WHERE id = ?1", {id}, [&](Cols& c) { type = c.text(0); });
  if (!found) return std::unexpected(database_error(found.error()));
  if (!*found) return std::unexpected(database_error("Query returned no rows"));
  return type;
}

namespace {
// A card's statement closes, and is due, on a day of the month.
WriteResult<void> check_day_of_month(std::optional<std::int64_t> day, std::string_view key) {
  // An absent day passes. Any value outside 1..31, such as 0 or 32, is refused with the field
  // named; 31 is accepted for every month.
  if (day && (*day < 1 || *day > 31))
    return std::unexpected(
        out_of_range_error(ErrorCode::invalid, std::string(key), 1, 31, fmt::format("{} must be between 1 and 31", key)));
  return {};
}

WriteResult<void> check_days(std::optional<std::int64_t> closing_day, std::optional<std::int64_t> payment_day) {
  // The closing day is checked first, so when both are bad only its error comes back.
  if (auto r = check_day_of_month(closing_day, "cc_closing_day"); !r) return r;
  return check_day_of_month(payment_day, "cc_payment_day");
}

// A card's or credit line's balance is what it owes, and the forecast reads
// a stored negative as owed too: a negative sent as a credit would be
// counted as debt, so it is refused. The forecast holds no credit on a debt
// account; a card in credit owes 0.
WriteResult<void> check_owed_balance(std::string_view type, std::optional<double> balance) {
  // Only a present balance on a credit_card or line_of_credit is checked: 0 passes and -0.01
  // fails. Other account types may hold negatives.
  if ((type == account_type::credit_card || type == account_type::line_of_credit) && balance && *balance < 0)
    return std::unexpected(rule_error(
        ErrorCode::invalid, ErrorRule::negative, "current_balance",
        "current_balance is what a credit card or line of credit owes and can't be negative; enter 0 for one in credit"));
  return {};
}
}  // namespace

WriteResult<nlohmann::json> insert_account(const sqlite::Connection& db, const NewAccount& in,
                                           const std::string& start_month, const std::string& today) {
  // Every check runs before the transaction opens, so a refused input writes nothing.
  if (auto r = check_days(in.cc_closing_day, in.cc_payment_day); !r) return std::unexpected(r.error());
  if (auto r = check_one_of("type", in.type, vocabulary::kAccountTypes); !r) return std::unexpected(r.error());
  if (auto r = check_owed_balance(in.type, in.current_balance); !r) return std::unexpected(r.error());
  if (auto r = check_one_of("cc_payment_type", in.cc_payment_type, vocabulary::kCardPaymentTypes); !r)
    return std::unexpected(r.error());
  // loc_payment_type is checked only when given, while cc_payment_type is checked for every
  // account type.
  if (in.loc_payment_type)
    if (auto r = check_one_of("loc_payment_type", *in.loc_payment_type, vocabulary::kLinePaymentTypes); !r)
      return std::unexpected(r.error());

  // The payment bill this account gets, and its amount.
  std::optional<double> bill_amount;
  // A bill is planned for every card and for an interest-only credit line; other accounts get
  // none. A card paying "minimum" uses cc_monthly_payment and one paying "fixed" uses
  // cc_fixed_amount, each 0 when absent. Any other card type gets 0, so a fixed card with 150 gets
  // a 150 bill.
  if (in.type == "line_of_credit" && in.loc_payment_type == "interest_only") bill_amount = 0;
  if (in.type == "credit_card") {
    if (in.cc_payment_type == "minimum") bill_amount = in.cc_monthly_payment.value_or(0);
    else if (in.cc_payment_type == "fixed") bill_amount = in.cc_fixed_amount.value_or(0);
    else bill_amount = 0;
  }

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // Parameter 17, today, fills both created_at and balance_updated_at.
  if (auto r = run(db, R"(
        INSERT INTO accounts (name, type, current_balance, credit_limit, is_active, sort_order, notes,
                              interest_rate, cc_monthly_payment, cc_closing_day, cc_payment_day,
                              cc_payment_account_id, cc_is_autopay, cc_payment_type, cc_fixed_amount,
                              loc_payment_type, created_at, balance_updated_at)
        VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?17))",
                   {in.name, in.type, in.current_balance, nullable(in.credit_limit), in.is_active, in.sort_order,
                    nullable(in.notes), nullable(in.interest_rate), nullable(in.cc_monthly_payment),
                    nullable(in.cc_closing_day), nullable(in.cc_payment_day), nullable(in.cc_payment_account_id),
                    in.cc_is_autopay, in.cc_payment_type, nullable(in.cc_fixed_amount),
                    nullable(in.loc_payment_type), today});
      !r)
    return std::unexpected(r.error());
  // The new id is read right after the insert, before the payment bill insert can change the
  // connection's last rowid.
  const std::int64_t id = db.last_insert_rowid();
  if (bill_amount) {
    if (auto r = payment_bill::insert_payment_bill(db, id, *bill_amount, start_month); !r)
      return std::unexpected(r.error());
  }
  // The row is read back inside the transaction, and a read error returns before commit is
  // reached.
  auto row = get_account(db, id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

namespace {

// Keeps the payment bill in step with the account's new payer or fixed
// amount; a card or credit line without one gets one of the fixed amount.
WriteResult<void> sync_payment_bill(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch,
                                    const std::string& start_month) {
  // Nothing happens unless the patch carries a payer or a fixed amount.
  const sqlite::Value* payer = patch.find("cc_payment_account_id");
  const auto fixed = patch.real("cc_fixed_amount");
  if (payer == nullptr && !fixed) return {};
  auto bill = payment_bill::find_payment_bill(db, id);
  if (!bill) return std::unexpected(bill.error());
  // A payer is copied only onto an existing bill; a payer alone never creates one.
  if (*bill && payer != nullptr) {
    if (auto r = payment_bill::set_bill_payer(db, **bill, *payer); !r) return r;
  }
  if (!fixed) return {};
  // A fixed amount updates an existing bill. Otherwise a bill of that amount is created, but only
  // when the stored type is a card or credit line.
  if (*bill) return payment_bill::set_bill_amount(db, **bill, *fixed);
  auto type = get_account_type(db, id);
  if (!type) return std::unexpected(type.error());
  if (*type != "credit_card" && *type != "line_of_credit") return {};
  auto made = payment_bill::insert_payment_bill(db, id, *fixed, start_month);
  if (!made) return std::unexpected(made.error());
  return {};
}

WriteResult<std::optional<std::string>> get_loc_payment_type(const sqlite::Connection& db, std::int64_t id) {
  std::optional<std::string> mode;
  auto found = first_row(db, "SELECT loc_payment_type FROM accounts WHERE id = ?1", {id},
                         [&](Cols& c) { mode = c.opt_text(0); });
  if (!found) return std::unexpected(database_error(found.error()));
  return mode;
}

// A credit line's "interest only" setting owns its payment bill: turned on,
// the line gets one when it has none (as a new line does); turned off, the
// bill goes with its amount changes, since nothing else pays it.
WriteResult<void> sync_interest_bill(const sqlite::Connection& db, std::int64_t id, const RowPatch& patch,
                                     std::string_view stored_type, const std::optional<std::string>& stored_mode,
                                     const std::string& start_month) {
  // Acts only on a credit line whose patch names loc_payment_type with a value different from the
  // stored one, so resending the same mode never adds or drops the bill.
  if (stored_type != "line_of_credit" || !patch.given("loc_payment_type")) return {};
  const auto mode = patch.text("loc_payment_type");
  if (mode == stored_mode) return {};
  auto bill = payment_bill::find_payment_bill(db, id);
  if (!bill) return std::unexpected(bill.error());
  // Turned on, an existing bill is kept as it is; with none, a bill of 0 is created.
  if (mode == "interest_only") {
    if (*bill) return {};
    auto made = payment_bill::insert_payment_bill(db, id, 0, start_month);
    if (!made) return std::unexpected(made.error());
    return {};
  }
  // A fixed amount given in the same save keeps the bill as that payment's.
  if (stored_mode != "interest_only" || mode || !*bill || patch.real("cc_fixed_amount")) return {};
  // The amount changes are deleted first, so none is left pointing at the removed bill's id.
  if (auto r = run(db, "DELETE FROM amount_changes WHERE item_type = 'bill' AND item_id = ?1", {**bill}); !r) return r;
  return run(db, "DELETE FROM bills WHERE id = ?1", {**bill});
}

}  // namespace

WriteResult<void> change_account(const sqlite::Connection& db, std::int64_t id, std::string_view stored_type,
                                 const RowPatch& patch, const std::string& start_month) {
  // These checks use the patch as sent, before it is compared with the stored row.
  if (auto r = check_days(patch.integer("cc_closing_day"), patch.integer("cc_payment_day")); !r) return r;
  if (auto mode = patch.text("loc_payment_type"))
    if (auto r = check_one_of("loc_payment_type", *mode, vocabulary::kLinePaymentTypes); !r) return r;
  const auto type = patch.text("type");
  // Resending the same type is allowed; only a different type is refused.
  if (type && *type != stored_type)
    return std::unexpected(invalid_error(fmt::format(
        "an account's type can't be changed after it's created ({} \u2192 {}); create a new account instead",
        stored_type, *type)));
  // The owed-balance rule uses the stored type, since the type can't change.
  if (auto r = check_owed_balance(stored_type, patch.real("current_balance")); !r) return r;
  // The mode is read before the update, so the interest bill sync compares against the value from
  // before this save.
  auto stored_mode = get_loc_payment_type(db, id);
  if (!stored_mode) return std::unexpected(stored_mode.error());

  // A field given with the value it holds is no change: it neither touches
  // the row nor rewrites the payment bill it feeds.
  auto changed = changed_fields(db, "accounts", kAccountFields, patch, id);
  if (!changed) return std::unexpected(changed.error());
  if (auto r = update_patch_fields(db, "accounts", kAccountFields, *changed, id); !r) return std::unexpected(r.error());
  // The payment bill sync gets only the changed fields, so a payer or amount resent unchanged
  // leaves the bill alone. The interest bill sync gets the full patch and compares modes itself.
  if (auto r = sync_payment_bill(db, id, *changed, start_month); !r) return r;
  return sync_interest_bill(db, id, patch, stored_type, *stored_mode, start_month);
}

WriteResult<void> remove_account(const sqlite::Connection& db, std::int64_t id) {
  if (auto r = require_row(db, "SELECT id FROM accounts WHERE id = ?1", id, "account"); !r) return r;
  for (std::string_view sql : {
           "DELETE FROM bills WHERE is_auto_generated = 1 AND pay_to_account_id = ?1",
           "DELETE FROM bills WHERE is_auto_generated = 1 AND pay_from_account_id = ?1",
           "DELETE FROM amount_changes WHERE item_type = 'bill' AND item_id IN "
           "(SELECT id FROM bills WHERE parent_account_id = ?1)",
           "DELETE FROM bills WHERE parent_account_id = ?1",
           "UPDATE bills SET pay_from_account_id = NULL WHERE pay_from_account_id = ?1",
           "UPDATE bills SET pay_to_account_id = NULL WHERE pay_to_account_id = ?1",
           "UPDATE bills SET auto_source_account_id = NULL WHERE auto_source_account_id = ?1",
           "UPDATE accounts SET cc_payment_account_id = NULL WHERE cc_payment_account_id = ?1",
           // A transfer into the account would otherwise lose its destination and
           // take its amount out of the source with nothing to receive it.
           "DELETE FROM one_time_transfers WHERE to_account_id = ?1",
           "DELETE FROM accounts WHERE id = ?1",
       }) {
    // Each statement binds the account id as ?1, and the first failure stops the sequence and is
    // returned.
    if (auto r = run(db, sql, {id}); !r) return r;
  }
  return {};
}

WriteResult<nlohmann::json> record_balance(const sqlite::Connection& db, std::int64_t id, double balance,
                                           const std::string& date) {
  // The balance update and the history row share one transaction, and the same date fills
  // balance_updated_at and recorded_on.
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = require_row(db, "SELECT id FROM accounts WHERE id = ?1", id, "account"); !r)
    return std::unexpected(r.error());
  if (auto r = run(db, "UPDATE accounts SET current_balance = ?1, balance_updated_at = ?2 WHERE id = ?3",
                   {balance, date, id});
      !r)
    return std::unexpected(r.error());
  if (auto r = run(db, "INSERT INTO balance_history (account_id, balance, recorded_on) VALUES (?1,?2,?3)",
                   {id, balance, date});
      !r)
    return std::unexpected(r.error());
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  // The row is read after commit, so a read error here comes back even though the balance was
  // saved.
  return get_account(db, id);
}

}  // namespace tillora::accounts

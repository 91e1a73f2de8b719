#include "db-writer/accounts.h"

#include "db-writer/cc_logic.h"
#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"

#include <fmt/format.h>
#include "db-writer/row_steps.h"
#include "db-writer/transaction.h"

namespace tillora::accounts {
namespace {

constexpr KeyColumn kAccountKeys[] = {
    {"id", ColumnKind::integer},
    {"name", ColumnKind::text},
    {"type", ColumnKind::text},
    {"current_balance", ColumnKind::real},
    {"credit_limit", ColumnKind::optional_real},
    {"interest_rate", ColumnKind::optional_real},
    {"cc_monthly_payment", ColumnKind::optional_real},
    {"is_active", ColumnKind::integer},
    {"sort_order", ColumnKind::integer},
    {"notes", ColumnKind::optional_text},
    {"cc_closing_day", ColumnKind::optional_integer},
    {"cc_payment_day", ColumnKind::optional_integer},
    {"cc_payment_account_id", ColumnKind::optional_integer},
    {"cc_is_autopay", ColumnKind::integer},
    {"cc_payment_type", ColumnKind::text},
    {"cc_fixed_amount", ColumnKind::optional_real},
    {"loc_payment_type", ColumnKind::optional_text},
    {"balance_updated_at", ColumnKind::text},
    {"created_at", ColumnKind::text},
    {"updated_at", ColumnKind::text},
};

constexpr const char* kSelectAccount =
    "SELECT id, name, type, current_balance, credit_limit, interest_rate, cc_monthly_payment, is_active, "
    "sort_order, notes, cc_closing_day, cc_payment_day, cc_payment_account_id, cc_is_autopay, cc_payment_type, "
    "cc_fixed_amount, loc_payment_type, balance_updated_at, created_at, updated_at FROM accounts WHERE id = ?1";

}  // namespace

WriteResult<nlohmann::json> get_account(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db, kSelectAccount, id, kAccountKeys, "account");
}

WriteResult<std::string> get_account_type(const sqlite::Connection& db, std::int64_t id) {
  auto st = prepare_statement(db, "SELECT type FROM accounts WHERE id = ?1", {id});
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  if (!*row) return std::unexpected(WriteError::sqlite("Query returned no rows"));
  auto type = st->column_text(0);
  if (!type) return std::unexpected(WriteError::sqlite(type.error()));
  return std::move(*type);
}

namespace {
constexpr std::string_view kAccountTypes[] = {"checking", "savings",    "credit_card",
                                              "investment", "other",   "line_of_credit"};
constexpr std::string_view kCcPaymentTypes[] = {"full", "fixed", "minimum"};
}  // namespace

WriteResult<nlohmann::json> insert_account(const sqlite::Connection& db, const NewAccount& in,
                                           const std::string& start_month) {
  if (auto r = check_one_of("type", in.type, kAccountTypes); !r) return std::unexpected(r.error());
  if (auto r = check_one_of("cc_payment_type", in.cc_payment_type, kCcPaymentTypes); !r)
    return std::unexpected(r.error());

  // The payment bill this account gets, and its amount.
  std::optional<double> bill_amount;
  if (in.type == "line_of_credit" && in.loc_payment_type == "interest_only") bill_amount = 0;
  if (in.type == "credit_card") {
    if (in.cc_payment_type == "minimum") bill_amount = in.cc_monthly_payment.value_or(0);
    else if (in.cc_payment_type == "fixed") bill_amount = in.cc_fixed_amount.value_or(0);
    else bill_amount = 0;
  }

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = run(db, R"(
        INSERT INTO accounts (name, type, current_balance, credit_limit, is_active, sort_order, notes,
                              interest_rate, cc_monthly_payment, cc_closing_day, cc_payment_day,
                              cc_payment_account_id, cc_is_autopay, cc_payment_type, cc_fixed_amount,
                              loc_payment_type)
        VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16))",
                   {in.name, in.type, in.current_balance, nullable(in.credit_limit), in.is_active, in.sort_order,
                    nullable(in.notes), nullable(in.interest_rate), nullable(in.cc_monthly_payment),
                    nullable(in.cc_closing_day), nullable(in.cc_payment_day), nullable(in.cc_payment_account_id),
                    in.cc_is_autopay, in.cc_payment_type, nullable(in.cc_fixed_amount),
                    nullable(in.loc_payment_type)});
      !r)
    return std::unexpected(r.error());
  const std::int64_t id = db.last_insert_rowid();
  if (bill_amount) {
    if (auto r = cc_logic::insert_payment_bill(db, id, *bill_amount, start_month); !r)
      return std::unexpected(r.error());
  }
  auto row = get_account(db, id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

namespace {

// Keeps the payment bill in step with the account's new payer or fixed
// amount; a card or credit line without one gets one of the fixed amount.
WriteResult<void> sync_payment_bill(const sqlite::Connection& db, std::int64_t id, const AccountPatch& patch,
                                    const std::string& start_month) {
  const auto& payer = patch.cc_payment_account_id;
  if (!payer.given() && !patch.cc_fixed_amount) return {};
  auto bill = cc_logic::find_payment_bill(db, id);
  if (!bill) return std::unexpected(bill.error());
  if (*bill && payer.given()) {
    if (auto r = cc_logic::set_bill_payer(db, **bill, bound_value(payer)); !r) return r;
  }
  if (!patch.cc_fixed_amount) return {};
  if (*bill) return cc_logic::set_bill_amount(db, **bill, *patch.cc_fixed_amount);
  auto type = get_account_type(db, id);
  if (!type) return std::unexpected(type.error());
  if (*type != "credit_card" && *type != "line_of_credit") return {};
  auto made = cc_logic::insert_payment_bill(db, id, *patch.cc_fixed_amount, start_month);
  if (!made) return std::unexpected(made.error());
  return {};
}

}  // namespace

WriteResult<nlohmann::json> update_account(const sqlite::Connection& db, std::int64_t id, const AccountPatch& patch,
                                           const std::string& start_month) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto stored_type = get_account_type(db, id);
  if (!stored_type) return std::unexpected(not_found("account", id));
  if (patch.type && *patch.type != *stored_type)
    return std::unexpected(WriteError::invalid(fmt::format(
        "an account's type can't be changed after it's created ({} \u2192 {}); create a new account instead",
        *stored_type, *patch.type)));

  const auto& payer = patch.cc_payment_account_id;
  if (auto r = update_present_fields(
          db, "accounts",
          {{"name", nullable(patch.name)},
           {"type", nullable(patch.type)},
           {"current_balance", nullable(patch.current_balance)},
           {"credit_limit", nullable(patch.credit_limit)},
           {"interest_rate", nullable(patch.interest_rate)},
           {"cc_monthly_payment", nullable(patch.cc_monthly_payment)},
           {"is_active", nullable(patch.is_active)},
           {"sort_order", nullable(patch.sort_order)},
           {"notes", nullable(patch.notes)},
           {"cc_closing_day", nullable(patch.cc_closing_day)},
           {"cc_payment_day", nullable(patch.cc_payment_day)},
           {"cc_payment_account_id", bound_value(payer), true, payer.given()},
           {"cc_is_autopay", nullable(patch.cc_is_autopay)},
           {"cc_payment_type", nullable(patch.cc_payment_type)},
           {"cc_fixed_amount", nullable(patch.cc_fixed_amount)},
           {"loc_payment_type", nullable(patch.loc_payment_type)}},
          id);
      !r)
    return std::unexpected(r.error());
  if (auto r = sync_payment_bill(db, id, patch, start_month); !r) return std::unexpected(r.error());
  auto row = get_account(db, id);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> delete_account(const sqlite::Connection& db, std::int64_t id) {
  auto done = change_existing_row(
      db, id, "SELECT id FROM accounts WHERE id = ?1", "account",
      [&]() -> WriteResult<void> {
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
                 "DELETE FROM accounts WHERE id = ?1",
             }) {
          if (auto r = run(db, sql, {id}); !r) return r;
        }
        return {};
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
  if (!done) return std::unexpected(done.error());
  return {};
}

WriteResult<nlohmann::json> record_balance(const sqlite::Connection& db, std::int64_t id, double balance,
                                           const std::string& date) {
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
  return get_account(db, id);
}

}  // namespace tillora::accounts

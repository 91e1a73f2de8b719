#include "db-writer/accounts.h"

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

}  // namespace tillora::accounts

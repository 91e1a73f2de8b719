#include "db-writer/one_time.h"

#include <fmt/format.h>

#include <functional>

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/stored_month.h"

namespace tillora::one_time {

namespace {

constexpr KeyColumn kExpenseKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text},
    {"amount", ColumnKind::real},
    {"planned_month", ColumnKind::text},
    {"pay_from_account_id", ColumnKind::optional_integer},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text},
    {"is_milestone", ColumnKind::integer},
    {"created_at", ColumnKind::text},
};

constexpr KeyColumn kIncomeKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text},
    {"amount", ColumnKind::real},
    {"planned_month", ColumnKind::text},
    {"deposit_account_id", ColumnKind::optional_integer},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text},
    {"is_milestone", ColumnKind::integer},
    {"created_at", ColumnKind::text},
};

constexpr KeyColumn kTransferKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text},
    {"amount", ColumnKind::real},
    {"planned_month", ColumnKind::text},
    {"from_account_id", ColumnKind::optional_integer},
    {"to_account_id", ColumnKind::optional_integer},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text},
    {"created_at", ColumnKind::text},
};

// The steps every kind shares: the month first (nothing begun on a refusal),
// then the insert with the normalised month and the read-back, in one
// transaction. Account and sandbox ids are left to the foreign keys.
WriteResult<nlohmann::json> insert_item(const sqlite::Connection& db, const std::string& planned_month,
                                        const std::function<WriteResult<void>(const std::string&)>& insert,
                                        RowGetter get) {
  auto month = normalize_month(planned_month);
  if (!month) return std::unexpected(month.error());
  return insert_row(db, [&] { return insert(*month); }, get);
}

}  // namespace

WriteResult<nlohmann::json> get_expense(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db,
                 "SELECT id, label, amount, planned_month, pay_from_account_id, sandbox_session_id, notes, "
                 "is_milestone, created_at FROM one_time_expenses WHERE id = ?1",
                 id, kExpenseKeys, "one_time_expenses");
}

WriteResult<nlohmann::json> get_income(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db,
                 "SELECT id, label, amount, planned_month, deposit_account_id, sandbox_session_id, notes, "
                 "is_milestone, created_at FROM one_time_income WHERE id = ?1",
                 id, kIncomeKeys, "one_time_income");
}

WriteResult<nlohmann::json> get_transfer(const sqlite::Connection& db, std::int64_t id) {
  return get_row(db,
                 "SELECT id, label, amount, planned_month, from_account_id, to_account_id, sandbox_session_id, "
                 "notes, created_at FROM one_time_transfers WHERE id = ?1",
                 id, kTransferKeys, "one_time_transfers");
}

WriteResult<nlohmann::json> insert_expense(const sqlite::Connection& db, const NewOneTimeExpense& in) {
  return insert_item(
      db, in.planned_month,
      [&](const std::string& month) {
        return run(db,
                   "INSERT INTO one_time_expenses (label, amount, planned_month, pay_from_account_id, "
                   "sandbox_session_id, notes, is_milestone) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                   {in.label, in.amount, month, nullable(in.pay_from_account_id), nullable(in.sandbox_session_id),
                    nullable(in.notes), in.is_milestone});
      },
      get_expense);
}

WriteResult<nlohmann::json> insert_income(const sqlite::Connection& db, const NewOneTimeIncome& in) {
  return insert_item(
      db, in.planned_month,
      [&](const std::string& month) {
        return run(db,
                   "INSERT INTO one_time_income (label, amount, planned_month, deposit_account_id, "
                   "sandbox_session_id, notes, is_milestone) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                   {in.label, in.amount, month, nullable(in.deposit_account_id), nullable(in.sandbox_session_id),
                    nullable(in.notes), in.is_milestone});
      },
      get_income);
}

WriteResult<nlohmann::json> insert_transfer(const sqlite::Connection& db, const NewOneTimeTransfer& in) {
  return insert_item(
      db, in.planned_month,
      [&](const std::string& month) {
        return run(db,
                   "INSERT INTO one_time_transfers (label, amount, planned_month, from_account_id, to_account_id, "
                   "sandbox_session_id, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                   {in.label, in.amount, month, nullable(in.from_account_id), nullable(in.to_account_id),
                    nullable(in.sandbox_session_id), nullable(in.notes)});
      },
      get_transfer);
}

const KindColumns& columns_of(Kind kind) {
  static const KindColumns kIncome{"one_time_income", {"deposit_account_id"}, true, get_income};
  static const KindColumns kExpense{"one_time_expenses", {"pay_from_account_id"}, true, get_expense};
  static const KindColumns kTransfer{"one_time_transfers", {"from_account_id", "to_account_id"}, false, get_transfer};
  switch (kind) {
    case Kind::income: return kIncome;
    case Kind::expense: return kExpense;
    case Kind::transfer: break;
  }
  return kTransfer;
}

WriteResult<nlohmann::json> update_item(const sqlite::Connection& db, Kind kind, std::int64_t id,
                                        const OneTimePatch& patch) {
  const KindColumns& k = columns_of(kind);
  auto month = normalize_optional_month(patch.planned_month);
  if (!month) return std::unexpected(month.error());

  // The kind's own account columns stand between the month and the notes.
  std::vector<PatchColumn> columns = {
      {"label", nullable(patch.label)}, {"amount", nullable(patch.amount)}, {"planned_month", nullable(*month)}};
  for (std::size_t i = 0; i < k.account_columns.size(); ++i)
    columns.push_back(
        {k.account_columns[i], i < patch.accounts.size() ? nullable(patch.accounts[i]) : sqlite::Value(nullptr)});
  columns.push_back({"notes", nullable(patch.notes)});
  if (k.has_milestone) columns.push_back({"is_milestone", nullable(patch.is_milestone)});
  return update_present_row(db, id, fmt::format("SELECT id FROM {} WHERE id = ?1", k.table), k.table, k.table,
                            columns, k.get);
}

WriteResult<void> delete_item(const sqlite::Connection& db, Kind kind, std::int64_t id) {
  const KindColumns& k = columns_of(kind);
  return delete_existing_row(db, id, fmt::format("SELECT id FROM {} WHERE id = ?1", k.table), k.table,
                             fmt::format("DELETE FROM {} WHERE id = ?1", k.table));
}

}  // namespace tillora::one_time

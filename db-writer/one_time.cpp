/*
 * Writes one-time income, expenses and transfers, each kind with its own table and field list.
 * Each insert function binds its columns in a lambda and hands it to insert_item, which normalises
 * the month and then runs the insert and the read-back through insert_row. columns_of maps a Kind
 * to its table, account columns, milestone flag, getter and fields, which update_item and
 * delete_item use to build their SQL. Transfers are read back through read_back_transfer, which
 * refuses a stored row whose two accounts are equal.
 */
#include "db-writer/one_time.h"

#include <fmt/format.h>

#include <functional>

#include "db-writer/enum_check.h"
#include "db-writer/present_fields.h"
#include "db-writer/stored_month.h"

namespace tillora::one_time {

namespace {

// sandbox_session_id, like id and created_at, carries no Edit::update, so an update patch cannot
// change it.
constexpr KeyColumn kExpenseKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"amount", ColumnKind::real, Edit::update},
    {"planned_month", ColumnKind::text, Edit::update},
    {"pay_from_account_id", ColumnKind::optional_integer, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"is_milestone", ColumnKind::integer, Edit::update},
    {"created_at", ColumnKind::text},
};

// Income keys differ from expense keys only in the account column, deposit_account_id.
constexpr KeyColumn kIncomeKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"amount", ColumnKind::real, Edit::update},
    {"planned_month", ColumnKind::text, Edit::update},
    {"deposit_account_id", ColumnKind::optional_integer, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"is_milestone", ColumnKind::integer, Edit::update},
    {"created_at", ColumnKind::text},
};

// Transfers have two account columns and no is_milestone, matching has_milestone false in
// columns_of.
constexpr KeyColumn kTransferKeys[] = {
    {"id", ColumnKind::integer},
    {"label", ColumnKind::text, Edit::update},
    {"amount", ColumnKind::real, Edit::update},
    {"planned_month", ColumnKind::text, Edit::update},
    {"from_account_id", ColumnKind::optional_integer, Edit::update},
    {"to_account_id", ColumnKind::optional_integer, Edit::update},
    {"sandbox_session_id", ColumnKind::optional_integer},
    {"notes", ColumnKind::optional_text, Edit::update},
    {"created_at", ColumnKind::text},
};

// The steps every kind shares: the month first (nothing begun on a refusal),
// then the insert with the normalised month and the read-back, in one
// transaction. Account and sandbox ids are left to the foreign keys.
WriteResult<nlohmann::json> insert_item(const sqlite::Connection& db, const std::string& planned_month,
                                        const std::function<WriteResult<void>(const std::string&)>& insert,
                                        RowGetter get) {
  // The month is checked before insert_row is called, so "2030-6" is refused before any write is
  // attempted.
  auto month = normalize_month(planned_month, "planned_month");
  if (!month) return std::unexpected(month.error());
  // The lambda passes the normalised month, such as "2030-06-01" from " 2030-06-20 ", to the
  // kind's insert; get then answers the new row.
  return insert_row(db, [&] { return insert(*month); }, get);
}

}  // namespace

WriteResult<nlohmann::json> get_expense(const sqlite::Connection& db, std::int64_t id) {
  // The not-found name is the table itself, so a missing id reads "one_time_expenses 2 not found".
  static const std::string select = select_by_id("one_time_expenses", kExpenseKeys);
  return get_row(db, select, id, kExpenseKeys, "one_time_expenses");
}

WriteResult<nlohmann::json> get_income(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("one_time_income", kIncomeKeys);
  return get_row(db, select, id, kIncomeKeys, "one_time_income");
}

WriteResult<nlohmann::json> get_transfer(const sqlite::Connection& db, std::int64_t id) {
  static const std::string select = select_by_id("one_time_transfers", kTransferKeys);
  return get_row(db, select, id, kTransferKeys, "one_time_transfers");
}

namespace {
// A transfer written (created or changed) is read back only when it moves
// money between two accounts: from an account to itself it would show as a
// planned item that does nothing. Checked on the stored row, so a change of
// either side alone is held to it too; the caller's transaction undoes the write.
WriteResult<nlohmann::json> read_back_transfer(const sqlite::Connection& db, std::int64_t id) {
  // In SQL, NULL = NULL is not true, so a transfer missing one or both accounts counts 0 and is
  // allowed.
  auto same = query_int64(db, "SELECT COUNT(*) FROM one_time_transfers WHERE id = ?1 AND from_account_id = to_account_id",
                          {id});
  if (!same) return std::unexpected(same.error());
  if (*same != 0)
    return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_allowed, "to_account_id",
                                      "a transfer cannot go from an account to itself"));
  // The same-account check passed, so the row is answered through the plain getter.
  return get_transfer(db, id);
}
}  // namespace

WriteResult<nlohmann::json> insert_expense(const sqlite::Connection& db, const NewOneTimeExpense& in) {
  return insert_item(
      db, in.planned_month,
      [&](const std::string& month) {
        // The bound values must follow the column list's order. is_milestone is stored as given,
        // so a value such as 5 is kept.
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

// Passing read_back_transfer rather than get_transfer runs the same-account check after the
// insert, within the same step.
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
      read_back_transfer);
}

// The descriptors are function-local statics built once. Transfer and any value outside the named
// cases fall through to the final return.
const KindColumns& columns_of(Kind kind) {
  static const KindColumns kIncome{"one_time_income", {"deposit_account_id"}, true, get_income, kIncomeKeys};
  static const KindColumns kExpense{"one_time_expenses", {"pay_from_account_id"}, true, get_expense, kExpenseKeys};
  static const KindColumns kTransfer{
      "one_time_transfers", {"from_account_id", "to_account_id"}, false, get_transfer, kTransferKeys};
  switch (kind) {
    case Kind::income: return kIncome;
    case Kind::expense: return kExpense;
    case Kind::transfer: break;
  }
  return kTransfer;
}

// A patch that sets one side equal to the other is refused because transfers read back through
// read_back_transfer. The table name is used both in the existence query and in the not-found
// message.
WriteResult<nlohmann::json> update_item(const sqlite::Connection& db, Kind kind, std::int64_t id, RowPatch patch) {
  const KindColumns& k = columns_of(kind);
  if (auto r = normalize_patch_month(patch, "planned_month"); !r) return std::unexpected(r.error());
  return update_patch_row(db, id, fmt::format("SELECT id FROM {} WHERE id = ?1", k.table), k.table, k.table,
                          k.fields, patch, kind == Kind::transfer ? read_back_transfer : k.get);
}

// Deletion shares the table-built existence query, so a missing id reads "<table> <id> not found".
WriteResult<void> delete_item(const sqlite::Connection& db, Kind kind, std::int64_t id) {
  const KindColumns& k = columns_of(kind);
  return delete_existing_row(db, id, fmt::format("SELECT id FROM {} WHERE id = ?1", k.table), k.table,
                             fmt::format("DELETE FROM {} WHERE id = ?1", k.table));
}

}  // namespace tillora::one_time

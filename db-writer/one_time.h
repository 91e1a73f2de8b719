// One-time items: a single income, expense or transfer planned for one month,
// each kind in its own table (one_time_income, one_time_expenses,
// one_time_transfers). Inserts store the planned month as "YYYY-MM-01" and
// answer the new row; getters read one row by id, and a missing row reads as
// "<table> <id> not found".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db-writer/present_fields.h"
#include "db-writer/row_steps.h"
#include "rows/statements.h"
#include "sqlite/sqlite.h"

namespace tillora::one_time {

struct NewOneTimeExpense {
  std::string label;
  double amount = 0;
  std::string planned_month;  // a request month
  std::optional<std::int64_t> pay_from_account_id;
  std::optional<std::int64_t> sandbox_session_id;  // none = live
  std::optional<std::string> notes;
  std::int64_t is_milestone = 0;
};

struct NewOneTimeIncome {
  std::string label;
  double amount = 0;
  std::string planned_month;
  std::optional<std::int64_t> deposit_account_id;
  std::optional<std::int64_t> sandbox_session_id;
  std::optional<std::string> notes;
  std::int64_t is_milestone = 0;
};

struct NewOneTimeTransfer {
  std::string label;
  double amount = 0;
  std::string planned_month;
  std::optional<std::int64_t> from_account_id;
  std::optional<std::int64_t> to_account_id;
  std::optional<std::int64_t> sandbox_session_id;
  std::optional<std::string> notes;
};

WriteResult<nlohmann::json> insert_expense(const sqlite::Connection& db, const NewOneTimeExpense& in);
WriteResult<nlohmann::json> get_expense(const sqlite::Connection& db, std::int64_t id);

WriteResult<nlohmann::json> insert_income(const sqlite::Connection& db, const NewOneTimeIncome& in);
WriteResult<nlohmann::json> get_income(const sqlite::Connection& db, std::int64_t id);

WriteResult<nlohmann::json> insert_transfer(const sqlite::Connection& db, const NewOneTimeTransfer& in);
WriteResult<nlohmann::json> get_transfer(const sqlite::Connection& db, std::int64_t id);

// The three kinds, and what tells them apart: the table, the account
// column(s) and whether `is_milestone` is a column.
enum class Kind { income, expense, transfer };
struct KindColumns {
  std::string_view table;
  std::vector<std::string_view> account_columns;
  bool has_milestone;
  RowGetter get;
  std::span<const KeyColumn> fields;  // the getter's key list, and what an update may change
};
const KindColumns& columns_of(Kind kind);



// A transfer from an account to itself is refused, when created and when
// changed: "a transfer cannot go from an account to itself" (rule not_allowed,
// field to_account_id).
//
// Normalizes a given month of the kind's fields, then changes the existing item ("<table> <id> not found"
// otherwise) and answers its row. An item never changes layer.
WriteResult<nlohmann::json> update_item(const sqlite::Connection& db, Kind kind, std::int64_t id, RowPatch patch);
// Deletes the existing item; completions recorded for it stay in place.
WriteResult<void> delete_item(const sqlite::Connection& db, Kind kind, std::int64_t id);

}  // namespace tillora::one_time

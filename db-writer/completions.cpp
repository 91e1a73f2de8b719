/*
 * Writes and removes the ticks of the monthly checklist in event_completions. `mark_complete`
 * checks the type, opens a transaction, confirms through `kTickedRecords` that the ticked item
 * exists, then records the tick. Bills go through `tick_bill`, which may store the paid figure. It
 * then reads the row back and commits only after that read succeeds. `mark_incomplete` makes the
 * same existence check inside `in_transaction` before deleting. `record_completion` and
 * `remove_completion` are the bare statements, so callers that run them directly get no type or
 * existence check.
 */
#include "db-writer/completions.h"

#include "rows/transaction.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "db-writer/enum_check.h"
#include "db-writer/read_back.h"
#include "db-writer/row_steps.h"
#include "engine/vocabulary.h"
#include "rows/row_reader.h"

namespace tillora::completions {

// Linear search with exact comparison, so "Bill" or " bill" are refused.
WriteResult<void> validate_event_type(std::string_view event_type) {
  if (std::ranges::find(kEventTypes, event_type) != kEventTypes.end()) return {};
  return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_one_of, "event_type",
                                    fmt::format("Invalid event_type: {}", event_type)));
}

namespace {

// Column kinds that `read_back` uses to type each value of the answered row.
constexpr KeyColumn kCompletionKeys[] = {
    {"id", ColumnKind::integer},   {"event_type", ColumnKind::text},   {"event_id", ColumnKind::integer},
    {"month", ColumnKind::text},   {"completed_at", ColumnKind::text},
};

constexpr std::string_view kBillEvent = event_type::bill;

// Whether the bill's tick keeps what its row showed: a live bill paying into
// a card or a line of credit, whose payment a balance, a payment mode, a cap
// or a statement works out, each of which changes once the payment is made.
WriteResult<bool> keeps_figure(const sqlite::Connection& db, std::int64_t bill_id) {
  // EXISTS yields 0 or 1. A sandbox bill, an envelope, a bill with no pay-to account or one paying
  // into any other account type all yield 0, so their tick stores no figure.
  auto keeps = query_int64(db, R"(
      SELECT EXISTS(SELECT 1 FROM bills b JOIN accounts a ON a.id = b.pay_to_account_id
                    WHERE b.id = ?1 AND b.sandbox_session_id IS NULL AND b.is_envelope = 0
                      AND a.type IN ('credit_card', 'line_of_credit')))",
                           {bill_id});
  if (!keeps) return std::unexpected(keeps.error());
  return *keeps != 0;
}

// The record each event type ticks, named as its own not-found refusal
// names it, and whether an id names one: a tick of nothing would be born
// on the next item given that id. A paycheck's id is its stream's id times
// ten plus its number, 1 to 5.
struct TickedRecord {
  std::string_view event_type;
  std::string_view record;
  const char* exists;
};
// Paycheck ids split with integer division and remainder: 35 is stream 3, number 5, and passes
// when stream 3 exists. 30 and 36 fail the 1–5 range, and -31 gives remainder -1, so it is refused
// too.
constexpr TickedRecord kTickedRecords[] = {
    {event_type::bill, "bill", "SELECT EXISTS(SELECT 1 FROM bills WHERE id = ?1)"},
    {event_type::income, "income_stream", "SELECT EXISTS(SELECT 1 FROM income_streams WHERE id = ?1)"},
    {event_type::one_time_income, "one_time_income", "SELECT EXISTS(SELECT 1 FROM one_time_income WHERE id = ?1)"},
    {event_type::one_time_expense, "one_time_expenses",
     "SELECT EXISTS(SELECT 1 FROM one_time_expenses WHERE id = ?1)"},
    {event_type::one_time_transfer, "one_time_transfers",
     "SELECT EXISTS(SELECT 1 FROM one_time_transfers WHERE id = ?1)"},
    {event_type::paycheck, "paycheck",
     "SELECT EXISTS(SELECT 1 FROM income_streams WHERE id = ?1 / 10) AND ?1 % 10 BETWEEN 1 AND 5"},
};

// Only the first entry matching the type runs its query. A type with no entry falls through to
// `validate_event_type`, which passes a listed type unchecked and refuses any other.
WriteResult<void> check_ticked_item(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id) {
  for (const TickedRecord& r : kTickedRecords) {
    if (r.event_type != event_type) continue;
    auto found = query_int64(db, r.exists, {event_id});
    if (!found) return std::unexpected(found.error());
    if (*found == 0) return std::unexpected(not_found_error(r.record, event_id));
    return {};
  }
  return validate_event_type(event_type);
}

}  // namespace

WriteResult<std::optional<BillTick>> find_bill_tick(const sqlite::Connection& db, std::int64_t bill_id,
                                                    std::string_view month) {
  std::optional<BillTick> tick;
  // The callback runs only when a row matches, so `tick` stays empty for an unticked month. A
  // stored NULL paid_amount gives a tick with no figure.
  auto found = first_row(db,
                         "SELECT paid_amount FROM event_completions WHERE event_type = ?1 AND event_id = ?2 "
                         "AND month = ?3",
                         {std::string(kBillEvent), bill_id, std::string(month)},
                         [&](Cols& c) { tick = BillTick{c.opt_real(0)}; });
  if (!found) return std::unexpected(database_error(found.error()));
  return tick;
}

WriteResult<void> tick_bill(const sqlite::Connection& db, std::int64_t bill_id, std::string_view month,
                            const PaidFigure& paid) {
  auto ticked = find_bill_tick(db, bill_id, month);
  if (!ticked) return std::unexpected(ticked.error());
  // An existing tick is left untouched, so its first figure stands even if the bill's shown amount
  // has changed since.
  if (*ticked) return {};
  std::optional<double> figure;
  // An empty `paid` (the default argument) means no figure is ever asked for; the tick is stored
  // with a NULL paid_amount.
  if (paid) {
    auto keeps = keeps_figure(db, bill_id);
    if (!keeps) return std::unexpected(keeps.error());
    if (*keeps) {
      auto shown = paid(bill_id, month);
      if (!shown) return std::unexpected(shown.error());
      figure = *shown;
    }
  }
  return record_completion(db, kBillEvent, bill_id, month, figure);
}

WriteResult<nlohmann::json> mark_complete(const sqlite::Connection& db, std::string_view event_type,
                                          std::int64_t event_id, std::string_view month, const PaidFigure& paid) {
  // The type is refused before the transaction opens, so an unknown type touches nothing.
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // A missing item returns before `commit`, so nothing recorded in this call is committed.
  if (auto item = check_ticked_item(db, event_type, event_id); !item) return std::unexpected(item.error());
  auto recorded = event_type == kBillEvent ? tick_bill(db, event_id, month, paid)
                                                 : record_completion(db, event_type, event_id, month);
  if (!recorded) return std::unexpected(recorded.error());
  // The stored row; not a getter, so a failure keeps its database error.
  auto row = read_back(db,
                       "SELECT id, event_type, event_id, month, completed_at FROM event_completions "
                       "WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
                       {std::string(event_type), event_id, std::string(month)}, kCompletionKeys);
  // The read runs inside the transaction, and a failed read returns before `commit`.
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month) {
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  // The untick runs its existence check and delete together, so an item that does not exist
  // refuses the untick just as it refuses a tick.
  return in_transaction(db, [&]() -> WriteResult<void> {
    if (auto item = check_ticked_item(db, event_type, event_id); !item) return item;
    return remove_completion(db, event_type, event_id, month);
  });
}

WriteResult<void> record_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month, std::optional<double> paid_amount) {
  // OR IGNORE drops an insert that conflicts with a stored row, so a repeated mark keeps that
  // row's completed_at and paid_amount.
  return run(db,
             "INSERT OR IGNORE INTO event_completions (event_type, event_id, month, paid_amount) "
             "VALUES (?1, ?2, ?3, ?4)",
             {std::string(event_type), event_id, std::string(month), nullable(paid_amount)});
}

WriteResult<void> remove_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month) {
  // A triple with no row deletes nothing and still succeeds; other months and other types sharing
  // the id are untouched.
  return run(db, "DELETE FROM event_completions WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
             {std::string(event_type), event_id, std::string(month)});
}

}  // namespace tillora::completions

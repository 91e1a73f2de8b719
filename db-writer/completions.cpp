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

WriteResult<void> validate_event_type(std::string_view event_type) {
  if (std::ranges::find(kEventTypes, event_type) != kEventTypes.end()) return {};
  return std::unexpected(rule_error(ErrorCode::invalid, ErrorRule::not_one_of, "event_type",
                                    fmt::format("Invalid event_type: {}", event_type)));
}

namespace {

constexpr KeyColumn kCompletionKeys[] = {
    {"id", ColumnKind::integer},   {"event_type", ColumnKind::text},   {"event_id", ColumnKind::integer},
    {"month", ColumnKind::text},   {"completed_at", ColumnKind::text},
};

constexpr std::string_view kBillEvent = event_type::bill;

// Whether the bill's tick keeps what its row showed: a live bill paying into
// a card or a line of credit, whose payment a balance, a payment mode, a cap
// or a statement works out, each of which changes once the payment is made.
WriteResult<bool> keeps_figure(const sqlite::Connection& db, std::int64_t bill_id) {
  auto keeps = query_int64(db, R"(
      SELECT EXISTS(SELECT 1 FROM bills b JOIN accounts a ON a.id = b.pay_to_account_id
                    WHERE b.id = ?1 AND b.sandbox_session_id IS NULL AND b.is_envelope = 0
                      AND a.type IN ('credit_card', 'line_of_credit')))",
                           {bill_id});
  if (!keeps) return std::unexpected(keeps.error());
  return *keeps != 0;
}

}  // namespace

WriteResult<std::optional<BillTick>> find_bill_tick(const sqlite::Connection& db, std::int64_t bill_id,
                                                    std::string_view month) {
  std::optional<BillTick> tick;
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
  if (*ticked) return {};
  std::optional<double> figure;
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
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto recorded = event_type == kBillEvent ? tick_bill(db, event_id, month, paid)
                                                 : record_completion(db, event_type, event_id, month);
  if (!recorded) return std::unexpected(recorded.error());
  // The stored row; not a getter, so a failure keeps its database error.
  auto row = read_back(db,
                       "SELECT id, event_type, event_id, month, completed_at FROM event_completions "
                       "WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
                       {std::string(event_type), event_id, std::string(month)}, kCompletionKeys);
  if (!row) return row;
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return row;
}

WriteResult<void> mark_incomplete(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                  std::string_view month) {
  if (auto v = validate_event_type(event_type); !v) return std::unexpected(v.error());
  return in_transaction(db, [&] {
    return remove_completion(db, event_type, event_id, month);
  });
}

WriteResult<void> record_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month, std::optional<double> paid_amount) {
  return run(db,
             "INSERT OR IGNORE INTO event_completions (event_type, event_id, month, paid_amount) "
             "VALUES (?1, ?2, ?3, ?4)",
             {std::string(event_type), event_id, std::string(month), nullable(paid_amount)});
}

WriteResult<void> remove_completion(const sqlite::Connection& db, std::string_view event_type, std::int64_t event_id,
                                    std::string_view month) {
  return run(db, "DELETE FROM event_completions WHERE event_type = ?1 AND event_id = ?2 AND month = ?3",
             {std::string(event_type), event_id, std::string(month)});
}

}  // namespace tillora::completions

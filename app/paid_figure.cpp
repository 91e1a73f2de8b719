/*
 * Builds the month's checklist on the caller's own connection and reads one bill's shown figure
 * from it, so a tick sees what its open transaction has already written; shown_payment_at binds
 * that lookup to a connection and current month.
 */
#include "app/paid_figure.h"

#include "db-loader/readers.h"
#include "db-loader/this_month_loader.h"
#include "engine/this_month.h"

namespace tillora {

WriteResult<std::optional<double>> shown_payment(const sqlite::Connection& db, Month current_month,
                                                 std::int64_t bill_id, std::string_view month) {
  auto parsed = parse_ymd(month);
  // A text that does not parse, or a day other than the 1st such as "2027-05-15", answers no
  // figure rather than an error.
  if (!parsed || parsed->day() != std::chrono::day{1}) return std::nullopt;
  const Month selected = *parsed;
  ThisMonthInputs checklist;
  auto inputs = load_month_model(db, checklist, selected, current_month);
  if (!inputs) return std::unexpected(inputs.error());
  const ThisMonthView view = month_checklist(checklist, std::move(*inputs), selected, current_month);
  for (const ThisMonthBill& b : view.bills)
    if (b.id == bill_id && b.amount_kept && !b.is_envelope) return b.display_amount;
  return std::nullopt;
}

completions::PaidFigure shown_payment_at(const sqlite::Connection& db, Month current_month) {
  return [&db, current_month](std::int64_t bill_id, std::string_view month) {
    return shown_payment(db, current_month, bill_id, month);
  };
}

}  // namespace tillora

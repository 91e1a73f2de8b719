#include "app/paid_figure.h"

#include "db-loader/readers.h"
#include "db-loader/this_month_loader.h"
#include "engine/this_month.h"

namespace tillora {

WriteResult<std::optional<double>> shown_payment(const sqlite::Connection& db, Month current_month,
                                                 std::int64_t bill_id, std::string_view month) {
  auto parsed = parse_ymd(month);
  if (!parsed || parsed->day() != std::chrono::day{1}) return std::nullopt;
  const Month selected = *parsed;
  // The live model is read once, for the forecast and then the checklist.
  auto inputs = load_inputs(db, current_month, std::nullopt, checklist_months(selected, current_month));
  if (!inputs) return std::unexpected(inputs.error());
  ThisMonthInputs checklist;
  if (auto rows = load_checklist_rows(db, checklist); !rows) return std::unexpected(rows.error());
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

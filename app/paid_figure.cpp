#include "app/paid_figure.h"

#include "db-loader/readers.h"
#include "db-loader/this_month_loader.h"
#include "engine/projection.h"
#include "engine/this_month.h"

#include <chrono>

namespace tillora {

WriteResult<std::optional<double>> shown_payment(const sqlite::Connection& db, Month current_month,
                                                 std::int64_t bill_id, std::string_view month) {
  auto parsed = parse_ymd(month);
  if (!parsed || parsed->day() != std::chrono::day{1}) return std::nullopt;
  const Month selected = *parsed;
  // The live model is read once, for the forecast and then the checklist.
  auto inputs = load_inputs(db, current_month, std::nullopt);
  if (!inputs) return std::unexpected(inputs.error());
  ThisMonthInputs checklist;
  if (auto rows = load_checklist_rows(db, checklist); !rows) return std::unexpected(rows.error());
  // As the checklist is built: a month before the forecast's first has no
  // projection and shows what the stored balances work out.
  const Month last =
      std::chrono::sys_days{selected} > std::chrono::sys_days{current_month} ? selected : current_month;
  const ProjectionResult forecast = run_projection(*inputs, current_month, last, std::nullopt);
  auto found = forecast.months.find(selected);
  const MonthProjection* projection = found == forecast.months.end() ? nullptr : &found->second;
  take_live_model(checklist, std::move(*inputs));
  const ThisMonthView view = build_this_month(checklist, selected, current_month, projection);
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

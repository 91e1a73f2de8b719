/*
 * Reads the checklist's model for one month. The live projection inputs are read over the months
 * the checklist needs, together with locks and tick row ids. Every envelope spending entry is read
 * as well and grouped by bill and month.
 */
#include "db-loader/this_month_loader.h"

#include <optional>

#include "engine/this_month.h"
#include "engine/vocabulary.h"
#include "db-loader/stored_month.h"
#include "db-loader/readers.h"
#include "db-loader/load_steps.h"
#include "rows/row_reader.h"
#include "schema/load_error.h"
#include "errors/sqlite_error.h"

namespace tillora {

std::expected<std::map<std::pair<Id, Month>, std::vector<SpendingEntry>>, Error> load_spending_entries(
    const sqlite::Connection& conn) {
  struct Raw {
    Id bill_id;
    std::string month;
    SpendingEntry entry;
  };
  std::vector<Raw> raws;
  // All rows are collected first and their months parsed afterwards, so one bad month text fails
  // the whole read. ORDER BY id keeps each group's entries in ascending id.
  auto ok = each_row(conn, "SELECT bill_id, month, id, amount, label FROM spending_entries ORDER BY id", {},
                     [&](Cols& c) {
                       Raw r;
                       r.bill_id = c.integer(0);
                       r.month = c.text(1);
                       r.entry.id = c.integer(2);
                       r.entry.amount = c.real(3);
                       r.entry.label = c.opt_text(4);
                       raws.push_back(std::move(r));
                     });
  if (!ok) return std::unexpected(database_error(ok.error()));
  std::map<std::pair<Id, Month>, std::vector<SpendingEntry>> out;
  for (auto& r : raws) {
    auto m = parse_stored_month(r.month);
    if (!m) return std::unexpected(m.error());
    // Texts naming one date in different forms, such as 2024-5-1 and 2024-05-01, land in the same
    // group.
    out[{r.bill_id, *m}].push_back(std::move(r.entry));
  }
  return out;
}

std::expected<ProjectionInputs, Error> load_month_model(const sqlite::Connection& conn, ThisMonthInputs& checklist,
                                                        const Month& month, const Month& current_month) {
  const MonthRange months = checklist_months(month, current_month);
  const ChecklistReads reads{months, checklist.completion_ids};
  auto live = load_inputs(conn, current_month, months, std::nullopt, &reads);
  if (!live) return live;
  // Spending entries are read only after the live model loads, and a failure there returns its
  // error instead of the model.
  if (auto e = take_into(checklist.spending_entries, load_spending_entries(conn))) return std::unexpected(*e);
  return live;
}


}  // namespace tillora

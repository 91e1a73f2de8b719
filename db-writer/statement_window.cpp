/*
 * Reads and settles the statement window of a credit card account: month m1 and the month after
 * it, on the account's payment bill. read_window reports the bill, whether m1 is ticked, and the
 * amount each month shows. settle_window works only for pay-in-full cards. Inside one transaction
 * it sets or removes the m1 tick, replaces each month's override with any given amount, and adds
 * base 'resume' entries where an earlier 'set' would otherwise keep governing. The tick is written
 * before the amounts.
 */
#include "db-writer/statement_window.h"

#include "db-writer/bill_schedule.h"
#include "db-writer/payment_bill.h"
#include "db-writer/completions.h"
#include "db-writer/row_steps.h"
#include "rows/row_reader.h"
#include "rows/transaction.h"
#include "engine/months.h"
#include "engine/vocabulary.h"

#include <fmt/format.h>

#include <utility>

namespace tillora::statement_window {

namespace {

// The live 'set' amount of the bill in exactly `month` (a "YYYY-MM-01"
// text), the one-month entry winning over the base one; none when there is none.
WriteResult<std::optional<double>> statement_amount_at(const sqlite::Connection& db, std::int64_t bill_id,
                                                       const std::string& month) {
  std::optional<double> amount;
  // Only live 'set' entries count; ordering by one_month descending puts a one-month entry ahead
  // of a base entry for the same month.
  auto ok = first_row(db,
                      "SELECT value FROM amount_changes WHERE item_type = 'bill' AND item_id = ?1 AND effective_month = ?2 "
                      "AND sandbox_session_id IS NULL AND kind = 'set' ORDER BY one_month DESC LIMIT 1",
                      {bill_id, month}, [&](Cols& c) { amount = c.real(0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return amount;
}

}  // namespace

WriteResult<Window> read_window(const sqlite::Connection& db, std::int64_t account_id, const std::string& m1) {
  auto bill = payment_bill::find_payment_bill(db, account_id);
  if (!bill) return std::unexpected(bill.error());
  // An account with no payment bill answers an empty window, not an error.
  if (!*bill) return Window{};
  const std::string m2 = next_month_key(m1);
  auto tick = completions::find_bill_tick(db, **bill, m1);
  if (!tick) return std::unexpected(tick.error());
  // Month 1 paid shows what its tick paid, when the tick kept it.
  auto a1 = *tick && (*tick)->paid_amount ? WriteResult<std::optional<double>>((*tick)->paid_amount)
                                          : statement_amount_at(db, **bill, m1);
  // Month 1 falls back to its schedule amount when it has no tick or its tick kept no amount.
  if (!a1) return std::unexpected(a1.error());
  auto a2 = statement_amount_at(db, **bill, m2);
  if (!a2) return std::unexpected(a2.error());
  // The tick lookup's optional tells whether month 1 is paid.
  return Window{*bill, tick->has_value(), *a1, *a2};
}

namespace {

// Whether the account is a card paid in full; a missing account is
// "account <id> not found".
WriteResult<bool> is_pay_in_full_card(const sqlite::Connection& db, std::int64_t account_id) {
  std::string type;
  std::optional<std::string> mode;
  auto found = first_row(db, "SELECT type, cc_payment_type FROM accounts WHERE id = ?1", {account_id}, [&](Cols& c) {
    type = c.text(0);
    mode = c.opt_text(1);
  });
  if (!found) return std::unexpected(database_error(found.error()));
  if (!*found) return std::unexpected(not_found("account", account_id));
  // A null cc_payment_type compares unequal to "full", so such a card is refused.
  return type == "credit_card" && mode == "full";
}

}  // namespace

WriteResult<Settlement> settle_window(const sqlite::Connection& db, std::int64_t account_id, const WindowInput& in,
                                      const std::string& m1, const completions::PaidFigure& paid) {
  auto kind = is_pay_in_full_card(db, account_id);
  if (!kind) return std::unexpected(kind.error());
  if (!*kind) return std::unexpected(invalid_error("statement settlement applies only to pay-in-full credit cards"));
  auto bill = payment_bill::find_payment_bill(db, account_id);
  if (!bill) return std::unexpected(bill.error());
  if (!*bill) return std::unexpected(invalid_error(fmt::format("account {} has no payment bill", account_id)));
  const std::int64_t bill_id = **bill;

  const std::string m2 = next_month_key(m1);
  const std::string m3 = next_month_key(m2);
  // When month 1 is being ticked, its amount goes to the tick through typed_or_shown and not into
  // the schedule.
  const std::optional<double> m1_written = in.paid_this_month ? std::nullopt : in.m1_amount;
  const std::pair<std::string, std::optional<double>> work[] = {{m1, m1_written}, {m2, in.m2_amount}};
  std::optional<std::string> follow_on;
  // Example: for m1 2026-03, an m2 amount gives a follow-on of 2026-05, an m1 amount alone gives
  // 2026-04, and no written amount gives none.
  if (in.m2_amount) follow_on = m3;
  else if (m1_written) follow_on = m2;

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  Settlement out{bill_id, {}};
  // The tick first: an untick frees month 1 for the amount written below,
  // and a new tick keeps what month 1 shows before its amounts go.
  const completions::PaidFigure typed_or_shown = [&](std::int64_t bill, std::string_view month)
      -> WriteResult<std::optional<double>> {
    // A typed amount wins, then the caller's paid figure; with neither, the tick keeps no amount.
    if (in.m1_amount) return in.m1_amount;
    if (paid) return paid(bill, month);
    return std::nullopt;
  };
  auto mark = in.paid_this_month ? completions::tick_bill(db, bill_id, m1, typed_or_shown)
                                 : completions::remove_completion(db, event_type::bill, bill_id, m1);
  if (!mark) return std::unexpected(mark.error());
  // A base 'resume' at the month, so the computed amount applies from there.
  auto resume_at = [&](const std::string& month) -> WriteResult<void> {
    if (auto r = bill_schedule::upsert_entry(db, bill_id, month, std::nullopt, std::nullopt,
                                             bill_schedule::ScheduleSource::Statement, false);
        !r)
      return r;
    out.entries.push_back({month, std::nullopt});
    return {};
  };
  // The resume a month needs when a 'set' still governs it.
  auto resume_if_set_governs = [&](const std::string& month) -> WriteResult<void> {
    auto governing = bill_schedule::base_entry_at(db, bill_id, month);
    if (!governing) return std::unexpected(governing.error());
    // Only when a base entry governs the month and it is not already a resume; an existing resume
    // is left as it is.
    if (*governing && !(*governing)->is_resume) return resume_at(month);
    return {};
  };
  for (const auto& [month, amount] : work) {
    // The override is removed first, so a month without a new amount keeps no old one-month
    // figure.
    if (auto r = bill_schedule::delete_month_override(db, bill_id, month); !r) return std::unexpected(r.error());
    if (amount) {
      if (auto r = bill_schedule::upsert_entry(db, bill_id, month, amount, std::nullopt,
                                               bill_schedule::ScheduleSource::Statement, true);
          !r)
        return std::unexpected(r.error());
      out.entries.push_back({month, *amount});
      continue;
    }
    // A month with no base entry of its own needs no resume.
    auto at_month = bill_schedule::base_entry_exists(db, bill_id, month);
    if (!at_month) return std::unexpected(at_month.error());
    if (!*at_month) continue;
    if (auto r = resume_if_set_governs(month); !r) return std::unexpected(r.error());
  }
  // Stops an earlier 'set' from governing the month after the last written amount.
  if (follow_on) {
    if (auto r = resume_if_set_governs(*follow_on); !r) return std::unexpected(r.error());
  }
  // The commit comes only after every step has succeeded; every earlier return skips it.
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return out;
}

}  // namespace tillora::statement_window

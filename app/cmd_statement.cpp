// The statement window of a pay-in-full card: the known statement payments
// of the current month (month 1) and the next (month 2), written as the
// payment bill's one-month "statement" amounts, and whether month 1's payment
// is already made (the bill's completion for month 1).
//
// After the window the bill returns to its computed amount: a base 'resume'
// is written at the follow-on month when a 'set' would still govern there.
// The months are computed anew on every call from the local clock.
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/openings.h"
#include "app/record_commands.h"
#include "db-writer/bill_schedule.h"
#include "db-writer/cc_logic.h"
#include "db-writer/row_steps.h"
#include "db-writer/statements.h"
#include "db-writer/transaction.h"

#include <fmt/format.h>

namespace tillora {
namespace {

nlohmann::json amount_or_null(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

CommandResult get_statement_window(const CommandContext& ctx, const Args& args) {
  const std::int64_t account = args.integer("accountId");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_readonly_db(*path);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("get_statement_window", e)); };

  auto bill = cc_logic::find_payment_bill(*db, account);
  if (!bill) return fail(bill.error());
  if (!*bill)
    return nlohmann::json{{"bill_id", nullptr}, {"paid_this_month", false}, {"m1_amount", nullptr}, {"m2_amount", nullptr}};
  const std::string m1 = month_key(ctx.current_month());
  const std::string m2 = next_month_key(m1);
  auto paid = query_int64(*db,
                          "SELECT EXISTS(SELECT 1 FROM event_completions WHERE event_type = 'bill' AND event_id = ?1 "
                          "AND month = ?2)",
                          {**bill, m1});
  if (!paid) return fail(paid.error());
  auto a1 = cc_logic::statement_amount_at(*db, **bill, m1);
  if (!a1) return fail(a1.error());
  auto a2 = cc_logic::statement_amount_at(*db, **bill, m2);
  if (!a2) return fail(a2.error());
  return nlohmann::json{
      {"bill_id", **bill}, {"paid_this_month", *paid == 1}, {"m1_amount", amount_or_null(*a1)}, {"m2_amount", amount_or_null(*a2)}};
}

CommandResult set_statement_window(const CommandContext& ctx, const Args& args) {
  const std::int64_t account = args.integer("accountId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("set_statement_window", e)); };

  const bool paid = body_bool(body, "paid_this_month").value_or(false);
  const auto m1_amount = body_number(body, "m1_amount");
  const auto m2_amount = body_number(body, "m2_amount");
  if ((m1_amount && *m1_amount < 0) || (m2_amount && *m2_amount < 0))
    return fail(WriteError::invalid("statement amounts cannot be negative"));

  auto kind = [&]() -> WriteResult<bool> {
    auto st = db->prepare("SELECT type, cc_payment_type FROM accounts WHERE id = ?1");
    if (!st) return std::unexpected(WriteError::sqlite(st.error()));
    if (auto b = st->bind(1, account); !b) return std::unexpected(WriteError::sqlite(b.error()));
    auto row = st->step();
    if (!row) return std::unexpected(WriteError::sqlite(row.error()));
    if (!*row) return std::unexpected(not_found("account", account));
    auto type = st->column_text(0);
    if (!type) return std::unexpected(WriteError::sqlite(type.error()));
    auto mode = st->column_optional_text(1);
    if (!mode) return std::unexpected(WriteError::sqlite(mode.error()));
    return *type == "credit_card" && *mode == "full";
  }();
  if (!kind) return fail(kind.error());
  if (!*kind) return fail(WriteError::invalid("statement settlement applies only to pay-in-full credit cards"));
  auto bill = cc_logic::find_payment_bill(*db, account);
  if (!bill) return fail(bill.error());
  if (!*bill) return fail(WriteError::invalid(fmt::format("account {} has no payment bill", account)));
  const std::int64_t bill_id = **bill;

  const std::string m1 = month_key(ctx.current_month());
  const std::string m2 = next_month_key(m1);
  const std::string m3 = next_month_key(m2);
  const std::optional<double> m1_written = paid ? std::nullopt : m1_amount;
  const std::pair<std::string, std::optional<double>> work[] = {{m1, m1_written}, {m2, m2_amount}};
  std::optional<std::string> follow_on;
  if (m2_amount) follow_on = m3;
  else if (m1_written) follow_on = m2;

  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  nlohmann::json entries = nlohmann::json::array();
  // A base 'resume' at the month, so the computed amount applies from there.
  auto resume_at = [&](const std::string& month) -> WriteResult<void> {
    if (auto r = bill_schedule::upsert_entry(*db, bill_id, month, std::nullopt, std::nullopt,
                                             bill_schedule::ScheduleSource::Statement, false);
        !r)
      return r;
    entries.push_back({{"month", month}, {"amount", nullptr}});
    return {};
  };
  for (const auto& [month, amount] : work) {
    if (auto r = bill_schedule::delete_month_override(*db, bill_id, month); !r) return fail(r.error());
    if (amount) {
      if (auto r = bill_schedule::upsert_entry(*db, bill_id, month, amount, std::nullopt,
                                               bill_schedule::ScheduleSource::Statement, true);
          !r)
        return fail(r.error());
      entries.push_back({{"month", month}, {"amount", *amount}});
      continue;
    }
    auto at_month = bill_schedule::base_entry_exists(*db, bill_id, month);
    if (!at_month) return fail(at_month.error());
    if (!*at_month) continue;
    auto governing = bill_schedule::base_entry_at(*db, bill_id, month);
    if (!governing) return fail(governing.error());
    if (*governing && !(*governing)->is_resume) {
      if (auto r = resume_at(month); !r) return fail(r.error());
    }
  }
  if (follow_on) {
    auto governing = bill_schedule::base_entry_at(*db, bill_id, *follow_on);
    if (!governing) return fail(governing.error());
    if (*governing && !(*governing)->is_resume) {
      if (auto r = resume_at(*follow_on); !r) return fail(r.error());
    }
  }
  auto mark = paid ? run(*db, "INSERT OR IGNORE INTO event_completions (event_type, event_id, month) VALUES ('bill', ?1, ?2)",
                         {bill_id, m1})
                   : run(*db, "DELETE FROM event_completions WHERE event_type = 'bill' AND event_id = ?1 AND month = ?2",
                         {bill_id, m1});
  if (!mark) return fail(mark.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return nlohmann::json{{"account_id", account}, {"bill_id", bill_id}, {"completed", paid}, {"entries", entries}};
}

}  // namespace

void register_statement_commands(CommandTable& table) {
  table.add("get_statement_window", {arg::integer("accountId")}, get_statement_window, HttpForm{"GET", "/accounts/{accountId}/statement_window"});
  table.add("set_statement_window", {arg::integer("accountId"), arg::json("body")}, set_statement_window, HttpForm{"POST", "/accounts/{accountId}/statement_window", "body"});
}

}  // namespace tillora

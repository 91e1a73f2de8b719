// The statement window commands of a pay-in-full card (db-writer/
// statement_window.h): the window as stored, and its settlement. The months
// are computed anew on every call from the context's today.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/openings.h"
#include "app/paid_figure.h"
#include "app/record_commands.h"
#include "db-writer/statement_window.h"

namespace tillora {
namespace {

// Keeps every key in the answer: an absent amount becomes JSON null, while any present value, 0
// included, becomes a number.
nlohmann::json amount_or_null(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

CommandResult get_statement_window(const CommandContext& ctx, const Args& args) {
  const std::int64_t account = args.integer("accountId");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_readonly_db(*path);
  if (!db) return std::unexpected(db.error());
  // The window is read for the key of the context's current month, on a read-only connection, so
  // reading never writes.
  auto window = statement_window::read_window(*db, account, month_key(ctx.current_month()));
  if (!window) return std::unexpected(window.error());
  // Without a payment bill the answer still holds all four keys, with nulls and false, rather than
  // an error.
  if (!window->bill_id)
    return nlohmann::json{{"bill_id", nullptr}, {"paid_this_month", false}, {"m1_amount", nullptr}, {"m2_amount", nullptr}};
  return nlohmann::json{{"bill_id", *window->bill_id},
                        {"paid_this_month", window->paid_this_month},
                        {"m1_amount", amount_or_null(window->m1_amount)},
                        {"m2_amount", amount_or_null(window->m2_amount)}};
}

CommandResult set_statement_window(const CommandContext& ctx, const Args& args) {
  const std::int64_t account = args.integer("accountId");
  const nlohmann::json& body = args.json("body");
  // paid_this_month falls back to false when body_bool gives nothing; missing amounts stay empty
  // optionals and are passed on as such.
  const statement_window::WindowInput in{body_bool(body, "paid_this_month").value_or(false),
                                         body_number(body, "m1_amount"), body_number(body, "m2_amount")};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // The settlement gets both the current month's key and shown_payment_at for that month; its
  // errors are returned unchanged.
  auto settled = statement_window::settle_window(*db, account, in, month_key(ctx.current_month()),
                                                 shown_payment_at(*db, ctx.current_month()));
  if (!settled) return std::unexpected(settled.error());
  nlohmann::json entries = nlohmann::json::array();
  // A settled month without an amount, such as a follow-on resume, is answered with a null amount.
  for (const auto& e : settled->entries) entries.push_back({{"month", e.month}, {"amount", amount_or_null(e.amount)}});
  // "completed" echoes the flag that was sent, not a value read back from the database.
  return nlohmann::json{
      {"account_id", account}, {"bill_id", settled->bill_id}, {"completed", in.paid_this_month}, {"entries", entries}};
}

}  // namespace

void register_statement_commands(CommandTable& table) {
  table.add("get_statement_window", {arg::integer("accountId")}, get_statement_window, HttpForm{"GET", "/accounts/{accountId}/statement_window"});
  table.add("set_statement_window", {arg::integer("accountId"), arg::json("body")}, set_statement_window, HttpForm{"POST", "/accounts/{accountId}/statement_window", "body", {}, {BodyKey{"paid_this_month", BodyKind::boolean}, BodyKey{"m1_amount", BodyKind::number}, BodyKey{"m2_amount", BodyKind::number}}});
}

}  // namespace tillora

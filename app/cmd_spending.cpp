// Spending entries against envelope bills and the seasonal month overrides
// of a bill (its amount for a calendar month number in every year).
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "db-writer/bills.h"
#include "db-writer/stored_month.h"

namespace tillora {
namespace {

// The month is read as create_spending stores it ("2025-03" and "2025-03-15"
// are "2025-03-01"), so the list finds every entry written for that month.
CommandResult list_spending(const CommandContext& ctx, const Args& args) {
  // A malformed month is refused here, before any database is opened.
  auto month = normalize_month(args.text("month"), "month");
  if (!month) return std::unexpected(month.error());
  return list_rows(ctx, [&](const sqlite::Connection& db) {
    // The bill id comes from the path, so a month's list never mixes entries of different bills.
    return lists::list_spending(db, args.integer("billId"), *month);
  });
}

// The bill id comes from the path and never the body; month and amount are required and checked
// before opening, and label may be absent.
CommandResult create_spending(const CommandContext& ctx, const Args& args) {
  const std::int64_t bill = args.integer("billId");
  const nlohmann::json& body = args.json("body");
  std::string month = required_text(body, "month");
  const double amount = required_number(body, "amount");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // The raw month text goes to insert_spending, which stores it in the normalised form that
  // list_spending reads.
  return command_answer(bills::insert_spending(*db, bill, month, amount, body_text(body, "label")));
}

// A delete that matches no row is no error: it answers null as well.
CommandResult delete_spending(const CommandContext& ctx, const Args& args) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_done(bills::delete_spending(*db, args.integer("billId"), args.integer("entryId")));
}

// The overrides of one bill come from the billId path argument, with no query keys.
CommandResult list_overrides(const CommandContext& ctx, const Args& args) {
  return list_rows(ctx, [&](const sqlite::Connection& db) { return lists::list_overrides(db, args.integer("billId")); });
}

// Bill and month number come from the path and are passed to bills::upsert_override without a
// range check here; only amount is required in the body, and notes may be absent.
CommandResult upsert_bill_override(const CommandContext& ctx, const Args& args) {
  const std::int64_t bill = args.integer("billId");
  const std::int64_t month_number = args.integer("monthNumber");
  const nlohmann::json& body = args.json("body");
  const double amount = required_number(body, "amount");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(bills::upsert_override(*db, bill, month_number, amount, body_text(body, "notes")));
}

CommandResult delete_bill_override(const CommandContext& ctx, const Args& args) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // As with delete_spending, command_done shapes the answer from the store's result.
  return command_done(bills::delete_override(*db, args.integer("billId"), args.integer("monthNumber")));
}

}  // namespace

void register_spending_commands(CommandTable& table) {
  // The month query key is flagged false, where the optional sandbox_id of list_switches is
  // flagged true.
  table.add("list_spending", {arg::integer("billId"), arg::text("month")}, list_spending, HttpForm{"GET", "/bills/{billId}/spending", std::nullopt, {{"month", "month", false}}});
  // The month and amount BodyKeys carry the flags true and false, the same pair the required
  // projection_end_year does not share, while label keeps the defaults.
  table.add("create_spending", {arg::integer("billId"), arg::json("body")}, create_spending, HttpForm{"POST", "/bills/{billId}/spending", "body", {}, {BodyKey{"month", BodyKind::text, true, false}, BodyKey{"amount", BodyKind::number, true, false}, BodyKey{"label", BodyKind::text}}});
  table.add("delete_spending", {arg::integer("billId"), arg::integer("entryId")}, delete_spending, HttpForm{"DELETE", "/bills/{billId}/spending/{entryId}"});
  table.add("list_overrides", {arg::integer("billId")}, list_overrides, HttpForm{"GET", "/bills/{billId}/overrides"});
  // PUT fits an operation whose target, bill and month number, is fully named by the path.
  table.add("upsert_bill_override", {arg::integer("billId"), arg::integer("monthNumber"), arg::json("body")},
            upsert_bill_override, HttpForm{"PUT", "/bills/{billId}/overrides/{monthNumber}", "body", {}, {BodyKey{"amount", BodyKind::number, true, false}, BodyKey{"notes", BodyKind::text}}});
  table.add("delete_bill_override", {arg::integer("billId"), arg::integer("monthNumber")}, delete_bill_override, HttpForm{"DELETE", "/bills/{billId}/overrides/{monthNumber}"});
}

}  // namespace tillora

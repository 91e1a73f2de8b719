// The bill schedule commands: the list of every live schedule row, the
// user's base entries and month overrides, the change of one base entry, and
// the deletion of one entry together with a terminator it leaves with
// nothing to end.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "db-writer/bill_schedule.h"

namespace tillora {
namespace {

// Takes no arguments and hands the read to list_rows. The tests show that sandbox rows and 'ends'
// rows are left out of this list.
CommandResult get_all_bill_schedules(const CommandContext& ctx, const Args&) {
  return list_rows(ctx, lists::list_bill_schedules);
}

CommandResult create_bill_schedule(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  // A number, or null for a terminator (the call's check refused anything else).
  const std::optional<double> amount = body_number(body, "amount");
  // Fields go in the order bill, month, amount, label. The month text is checked by insert_entry:
  // the tests show "2025-03" and "2025-03-01" accepted and "2025-7" refused.
  bill_schedule::BillScheduleInput in{required_integer(body, "bill_id"), required_text(body, "effective_month"),
                                      amount, body_text(body, "label")};
  // When the flag is absent it counts as false, and a one-month entry already in that month stays
  // in place. When it is true, that month's one-month entry is removed and the new base amount
  // covers the month as well.
  in.replace_month_override = body_bool(body, "replace_month_override").value_or(false);
  // The body is read before the database is opened. A failure to open is returned unchanged as the
  // command's error.
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(bill_schedule::insert_entry(*db, in));
}

CommandResult set_month_override(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  // Unlike create, this command refuses a null amount, so an override always carries a number.
  const double amount = required_number(body, "amount");
  const bill_schedule::BillScheduleInput in{required_integer(body, "bill_id"), required_text(body, "effective_month"),
                                            amount, body_text(body, "label")};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(bill_schedule::set_month_override(*db, in));
}

CommandResult update_bill_schedule(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // Each of the three parts may be absent, and only the given ones change. The label is read with
  // the clearable reader, while amount and effective_month are plain optional values.
  return command_answer(bill_schedule::update_entry(*db, args.integer("entryId"),
                                                    {body_number(body, "amount"), body_clearable_text(body, "label"),
                                                     body_text(body, "effective_month")}));
}

}  // namespace

void register_bill_schedule_commands(CommandTable& table) {
  table.add("get_all_bill_schedules", {}, get_all_bill_schedules, HttpForm{"GET", "/bill_schedule/all"});
  // The tests show that the first key failing in this BodyKey order is the one reported. Amount's
  // second flag is true here and false for set_month_override. This matches the tests: create
  // takes a null amount as a terminator, and the override refuses it.
  table.add("create_bill_schedule", {arg::json("body")}, create_bill_schedule, HttpForm{"POST", "/bill_schedule", "body", {}, {BodyKey{"amount", BodyKind::number, true, true}, BodyKey{"bill_id", BodyKind::integer, true, false}, BodyKey{"effective_month", BodyKind::text, true, false}, BodyKey{"label", BodyKind::text}, BodyKey{"replace_month_override", BodyKind::boolean}}});
  table.add("set_month_override", {arg::json("body")}, set_month_override, HttpForm{"POST", "/bill_schedule/month_override", "body", {}, {BodyKey{"bill_id", BodyKind::integer, true, false}, BodyKey{"effective_month", BodyKind::text, true, false}, BodyKey{"amount", BodyKind::number, true, false}, BodyKey{"label", BodyKind::text}}});
  table.add("update_bill_schedule", {arg::integer("entryId"), arg::json("body")}, update_bill_schedule, HttpForm{"PATCH", "/bill_schedule/{entryId}", "body", {}, {BodyKey{"amount", BodyKind::number, false, false}, BodyKey{"label", BodyKind::text}, BodyKey{"effective_month", BodyKind::text, false, false}}});
  // Deletion goes through the shared by-id helper. The tests show that an unknown id answers null
  // rather than an error.
  add_delete_by_id(table, "delete_bill_schedule", "entryId", bill_schedule::delete_entry, HttpForm{"DELETE", "/bill_schedule/{entryId}"});
}

}  // namespace tillora

// Card payment modes and payment bills: `cc_set_mode` switches how a card or
// credit line is paid and clears its payment bill's schedule from the current
// month on (asking first, through "confirm_required", when that removes
// scheduled amounts); `ccpif_setup` replaces a card's automatic bills by its
// one payment bill; `toggle_bill_lock` flips a bill's lock.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-writer/cards.h"

namespace tillora {
namespace {

CommandResult cc_set_mode(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("accountId");
  const nlohmann::json& body = args.json("body");
  // A negative fixed payment, which would turn the payment into a monthly
  // draw, is refused by the call's check (kNumberBounds).
  cards::ModeSwitch in{required_text(body, "mode"), body_number(body, "fixed_amount"),
                       body_bool(body, "confirm_wipe_schedule").value_or(false)};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(cards::set_payment_mode(*db, id, in, month_key(ctx.current_month())));
}

// The body is accepted but none of its content is used.
CommandResult ccpif_setup(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("accountId");
  (void)args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto bill = cards::setup_pay_in_full(*db, id, month_key(ctx.current_month()));
  if (!bill) return std::unexpected(bill.error());
  return nlohmann::json{{"message", "Created 1 CCPIF payment bill(s)"}, {"bill_ids", {*bill}}};
}

CommandResult toggle_bill_lock(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("billId");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto locked = cards::toggle_bill_lock(*db, id);
  if (!locked) return std::unexpected(locked.error());
  return nlohmann::json{{"bill_id", id}, {"is_locked", *locked}};
}

}  // namespace

void register_cards_commands(CommandTable& table) {
  table.add("cc_set_mode", {arg::integer("accountId"), arg::json("body")}, cc_set_mode,
            HttpForm{"PATCH", "/accounts/{accountId}/cc_mode", "body", {}, {BodyKey{"mode", BodyKind::text, true, false}, BodyKey{"fixed_amount", BodyKind::number}, BodyKey{"confirm_wipe_schedule", BodyKind::boolean}}});
  // The page does not reach this one over HTTP.
  table.add("ccpif_setup", {arg::integer("accountId"), arg::json("body")}, ccpif_setup);
}

void register_bill_lock_commands(CommandTable& table) {
  table.add("toggle_bill_lock", {arg::integer("billId")}, toggle_bill_lock, HttpForm{"POST", "/bills/{billId}/toggle_lock"});
}

}  // namespace tillora

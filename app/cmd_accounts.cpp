// The account commands: list, create, update (keeping the payment bill in
// step), delete and the balance update. The store's rules are in
// db-writer/accounts.h.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "db-writer/accounts.h"
#include "db-writer/cards.h"
#include "app/body_patch.h"


namespace tillora {
namespace {

CommandResult list_accounts(const CommandContext& ctx, const Args&) {
  return list_rows(ctx, lists::list_accounts);
}

CommandResult create_account(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  std::string name = required_text(body, "name");
  accounts::NewAccount in{std::move(name),
                          body_text(body, "type").value_or("checking"),
                          body_number(body, "current_balance").value_or(0),
                          body_number(body, "credit_limit"),
                          body_integer(body, "is_active").value_or(1),
                          body_integer(body, "sort_order").value_or(0),
                          body_text(body, "notes"),
                          body_number(body, "interest_rate"),
                          body_number(body, "cc_monthly_payment"),
                          body_integer(body, "cc_closing_day"),
                          body_integer(body, "cc_payment_day"),
                          body_integer(body, "cc_payment_account_id"),
                          body_integer(body, "cc_is_autopay").value_or(0),
                          body_text(body, "cc_payment_type").value_or("full"),
                          body_number(body, "cc_fixed_amount"),
                          body_text(body, "loc_payment_type")};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // The local date, as a balance update stamps it: the column's default is
  // SQLite's UTC date, a day off near midnight.
  return command_answer(accounts::insert_account(*db, in, month_key(ctx.current_month()), date_text(ctx.today)));
}

CommandResult update_account(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  RowPatch patch = body_patch(body, accounts::kAccountFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // A card's new payment mode is the mode switch's, with its checks and question.
  return command_answer(cards::update_account(*db, args.integer("accountId"), patch,
                                              body_bool(body, "confirm_wipe_schedule").value_or(false),
                                              month_key(ctx.current_month())));
}

// An applied Prune plan naming the account goes with it, as its mode switch
// would drop it.
CommandResult delete_account(const CommandContext& ctx, const Args& args) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_done(cards::delete_account(*db, args.integer("accountId"), month_key(ctx.current_month())));
}

// A card's posted balance and its pending charges, or any account's current
// balance; the posted one wins when both are sent.
CommandResult update_balance(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  const auto posted = body_number(body, "posted_balance");
  const auto pending = body_number(body, "pending_amount");
  const auto current = body_number(body, "current_balance");
  // The call's check refused a body with neither (kBalanceKeys).
  const double balance = posted ? *posted + pending.value_or(0) : current.value();
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(accounts::record_balance(*db, args.integer("accountId"), balance, date_text(ctx.today)));
}

// A balance update needs a balance: recording 0 for a body without one
// would wipe the stored balance and leave a false history row.
const std::vector<BodyKey> kBalanceKeys = {
    BodyKey{"posted_balance", BodyKind::number},
    BodyKey{"current_balance", BodyKind::number, true, false, "posted_balance"},
    BodyKey{"pending_amount", BodyKind::number},
};

}  // namespace

void register_accounts_commands(CommandTable& table) {
  table.add("list_accounts", {}, list_accounts, HttpForm{"GET", "/accounts"});
  table.add("create_account", {arg::json("body")}, create_account, HttpForm{"POST", "/accounts", "body", {}, create_body_keys(accounts::kAccountFields, {"name"})});
  auto update_keys = update_body_keys(accounts::kAccountFields);
  update_keys.push_back(BodyKey{"confirm_wipe_schedule", BodyKind::boolean});
  table.add("update_account", {arg::integer("accountId"), arg::json("body")}, update_account, HttpForm{"PATCH", "/accounts/{accountId}", "body", {}, std::move(update_keys)});
  table.add("delete_account", {arg::integer("accountId")}, delete_account, HttpForm{"DELETE", "/accounts/{accountId}"});
  table.add("update_balance", {arg::integer("accountId"), arg::json("body")}, update_balance, HttpForm{"PUT", "/accounts/{accountId}/balance", "body", {}, kBalanceKeys});
}

}  // namespace tillora

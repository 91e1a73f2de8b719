// The account commands: list, create, update (keeping the payment bill in
// step), delete and the balance update. The store's rules are in
// db-writer/accounts.h.
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "app/required_keys.h"
#include "db-writer/accounts.h"
#include "db-writer/cc_logic.h"
#include "db-writer/enum_check.h"
#include "db-writer/row_steps.h"
#include "db-writer/statements.h"
#include "db-writer/transaction.h"

#include <fmt/format.h>

#include <cmath>

namespace tillora {
namespace {

CommandResult list_accounts(const CommandContext& ctx, const Args&) {
  return list_rows(ctx, "list_accounts", "SELECT * FROM accounts WHERE is_active = 1 ORDER BY sort_order, name");
}

// The interface sends rates as fractions, but a rate of 1 or more can only
// be meant as a percentage: 19.9 becomes 0.199, kept to eight decimals.
double rate_from_request(double rate) {
  if (rate < 1) return rate;
  return std::nearbyint(rate / 100 * 1e8) / 1e8;
}

CommandResult create_account(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto name = require_text(body, "name");
  if (!name) return std::unexpected(name.error());
  accounts::NewAccount in{std::move(*name),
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
  if (in.interest_rate) in.interest_rate = rate_from_request(*in.interest_rate);
  return command_answer("create_account", accounts::insert_account(*db, in, month_key(ctx.current_month())));
}

constexpr std::string_view kUpdateAccount = R"(
  UPDATE accounts SET
    name                  = COALESCE(?1, name),
    type                  = COALESCE(?2, type),
    current_balance       = COALESCE(?3, current_balance),
    credit_limit          = COALESCE(?4, credit_limit),
    interest_rate         = COALESCE(?5, interest_rate),
    cc_monthly_payment    = COALESCE(?6, cc_monthly_payment),
    is_active             = COALESCE(?7, is_active),
    sort_order            = COALESCE(?8, sort_order),
    notes                 = COALESCE(?9, notes),
    cc_closing_day        = COALESCE(?10, cc_closing_day),
    cc_payment_day        = COALESCE(?11, cc_payment_day),
    cc_payment_account_id = CASE WHEN ?18 THEN ?12 ELSE cc_payment_account_id END,
    cc_is_autopay         = COALESCE(?13, cc_is_autopay),
    cc_payment_type       = COALESCE(?14, cc_payment_type),
    cc_fixed_amount       = COALESCE(?15, cc_fixed_amount),
    loc_payment_type      = COALESCE(?16, loc_payment_type)
  WHERE id = ?17)";

CommandResult update_account(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("accountId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("update_account", e)); };

  const auto type = body_text(body, "type");
  const auto payer = body_clearable_integer(body, "cc_payment_account_id");
  const bool payer_present = payer.action != Clearable<std::int64_t>::Action::leave;
  const std::optional<std::int64_t> payer_value =
      payer.action == Clearable<std::int64_t>::Action::set ? std::optional(payer.value) : std::nullopt;
  const auto fixed_amount = body_number(body, "cc_fixed_amount");

  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  auto stored_type = [&]() -> WriteResult<std::string> {
    auto st = db->prepare("SELECT type FROM accounts WHERE id = ?1");
    if (!st || !st->bind(1, id)) return std::unexpected(not_found("account", id));
    auto row = st->step();
    if (!row || !*row) return std::unexpected(not_found("account", id));
    auto t = st->column_text(0);
    if (!t) return std::unexpected(not_found("account", id));
    return *t;
  }();
  if (!stored_type) return fail(stored_type.error());
  if (type && *type != *stored_type)
    return fail(WriteError::invalid(fmt::format(
        "an account's type can't be changed after it's created ({} \u2192 {}); create a new account instead",
        *stored_type, *type)));

  if (auto r = run(*db, kUpdateAccount,
                   {nullable(body_text(body, "name")), nullable(type), nullable(body_number(body, "current_balance")),
                    nullable(body_number(body, "credit_limit")), nullable(body_number(body, "interest_rate")),
                    nullable(body_number(body, "cc_monthly_payment")), nullable(body_integer(body, "is_active")),
                    nullable(body_integer(body, "sort_order")), nullable(body_text(body, "notes")),
                    nullable(body_integer(body, "cc_closing_day")), nullable(body_integer(body, "cc_payment_day")),
                    nullable(payer_value), nullable(body_integer(body, "cc_is_autopay")),
                    nullable(body_text(body, "cc_payment_type")), nullable(fixed_amount),
                    nullable(body_text(body, "loc_payment_type")), id, std::int64_t{payer_present ? 1 : 0}});
      !r)
    return fail(r.error());

  // Keep the payment bill in step with the account.
  if (payer_present || fixed_amount) {
    auto bill = cc_logic::find_payment_bill(*db, id);
    if (!bill) return fail(bill.error());
    if (*bill && payer_present) {
      if (auto r = run(*db, "UPDATE bills SET pay_from_account_id = ?1 WHERE id = ?2", {nullable(payer_value), **bill});
          !r)
        return fail(r.error());
    }
    if (fixed_amount && *bill) {
      if (auto r = run(*db, "UPDATE bills SET default_amount = ?1 WHERE id = ?2", {*fixed_amount, **bill}); !r)
        return fail(r.error());
    }
    if (fixed_amount && !*bill) {
      auto account_type = accounts::get_account_type(*db, id);
      if (!account_type) return fail(account_type.error());
      if (*account_type == "credit_card" || *account_type == "line_of_credit") {
        if (auto r = cc_logic::insert_payment_bill(*db, id, *fixed_amount, month_key(ctx.current_month())); !r) return fail(r.error());
      }
    }
  }
  auto row = accounts::get_account(*db, id);
  if (!row) return fail(row.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return std::move(*row);
}

CommandResult delete_account(const CommandContext& ctx, const Args& args) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_done("delete_account", accounts::delete_account(*db, args.integer("accountId")));
}

// A balance update needs a balance: recording 0 for a body without one
// would wipe the stored balance and leave a false history row.
CommandResult update_balance(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  const auto posted = body_number(body, "posted_balance");
  const auto current = body_number(body, "current_balance");
  double balance = 0;
  if (posted) balance = *posted + body_number(body, "pending_amount").value_or(0);
  else if (current) balance = *current;
  else return std::unexpected(api_error("current_balance required"));
  return command_answer("update_balance",
                        accounts::record_balance(*db, args.integer("accountId"), balance, date_text(ctx.today)));
}

}  // namespace

void register_accounts_commands(CommandTable& table) {
  table.add("list_accounts", {}, list_accounts, HttpForm{"GET", "/accounts"});
  table.add("create_account", {arg::json("body")}, create_account, HttpForm{"POST", "/accounts", "body"});
  table.add("update_account", {arg::integer("accountId"), arg::json("body")}, update_account, HttpForm{"PATCH", "/accounts/{accountId}", "body"});
  table.add("delete_account", {arg::integer("accountId")}, delete_account, HttpForm{"DELETE", "/accounts/{accountId}"});
  table.add("update_balance", {arg::integer("accountId"), arg::json("body")}, update_balance, HttpForm{"PUT", "/accounts/{accountId}/balance", "body"});
}

}  // namespace tillora

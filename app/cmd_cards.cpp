// Card payment modes and payment bills: `cc_set_mode` switches how a card or
// credit line is paid and clears its payment bill's schedule from the current
// month on (asking first, through "confirm_required", when that removes
// scheduled amounts); `ccpif_setup` replaces a card's automatic bills by its
// one payment bill; `toggle_bill_lock` flips a bill's lock.
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/row_reader.h"
#include "db-writer/accounts.h"
#include "db-writer/bill_schedule.h"
#include "db-writer/cc_logic.h"
#include "db-writer/row_steps.h"
#include "db-writer/statements.h"
#include "db-writer/transaction.h"

#include <fmt/format.h>

#include <algorithm>

namespace tillora {
namespace {

// The stored type's payment modes and the column that holds the mode; a
// type without modes has none.
struct ModeColumn {
  std::vector<std::string_view> modes;
  std::string_view update_sql;
};

std::optional<ModeColumn> mode_column(std::string_view type) {
  if (type == "credit_card")
    return ModeColumn{{"minimum", "fixed", "full"}, "UPDATE accounts SET cc_payment_type = ?1 WHERE id = ?2"};
  if (type == "line_of_credit")
    return ModeColumn{{"fixed", "interest_only"}, "UPDATE accounts SET loc_payment_type = ?1 WHERE id = ?2"};
  return std::nullopt;
}

// Whether the applied Prune plan's attack order (a JSON array of account
// ids) names the account; a text that is no such array names nobody.
bool plan_names_account(const std::string& attack_order, std::int64_t account) {
  const auto order = nlohmann::json::parse(attack_order, nullptr, false);
  if (!order.is_array()) return false;
  bool found = false;
  for (const auto& id : order) {
    if (!id.is_number_integer()) return false;
    if (id.get<std::int64_t>() == account) found = true;
  }
  return found;
}

WriteResult<void> drop_plan_naming(const sqlite::Connection& db, std::int64_t account) {
  auto st = db.prepare("SELECT attack_order FROM strategy_config WHERE id = 1");
  if (!st) return std::unexpected(WriteError::sqlite(st.error()));
  auto row = st->step();
  if (!row) return std::unexpected(WriteError::sqlite(row.error()));
  if (!*row) return {};
  auto order = st->column_text(0);
  if (!order) return std::unexpected(WriteError::sqlite(order.error()));
  if (!plan_names_account(*order, account)) return {};
  return run(db, "DELETE FROM strategy_config");
}

CommandResult cc_set_mode(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("accountId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("cc_set_mode", e)); };

  auto mode = body_text(body, "mode");
  if (!mode) return std::unexpected(api_error("cc_set_mode: mode is required"));
  const auto fixed_amount = body_number(body, "fixed_amount");
  const bool confirmed = body_bool(body, "confirm_wipe_schedule").value_or(false);

  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  auto type = accounts::get_account_type(*db, id);
  if (!type) return fail(not_found("account", id));
  const auto column = mode_column(*type);
  if (!column)
    return fail(WriteError::invalid(fmt::format("account {} is not a revolving account (type: {})", id, *type)));
  if (std::ranges::find(column->modes, *mode) == column->modes.end())
    return fail(WriteError::invalid(fmt::format("mode '{}' is not valid for a {}", *mode, *type)));

  auto bill = cc_logic::find_payment_bill(*db, id);
  if (!bill) return fail(bill.error());
  const std::string this_month = month_key(ctx.current_month());
  if (*bill) {
    auto scheduled = query_int64(*db, R"(
        SELECT COUNT(*) FROM amount_changes
        WHERE item_type = 'bill' AND item_id = ?1 AND effective_month >= ?2
          AND sandbox_session_id IS NULL AND kind = 'set')",
                                 {**bill, this_month});
    if (!scheduled) return fail(scheduled.error());
    if (*scheduled > 0 && !confirmed)
      return fail(WriteError::refusal(
          ErrorCode::confirm_required,
          fmt::format("confirm_required: {} scheduled payment change(s) will be removed by this mode switch",
                      *scheduled)));
    if (auto r = bill_schedule::clear_from(*db, **bill, this_month); !r) return fail(r.error());
  }
  if (auto r = run(*db, column->update_sql, {*mode, id}); !r) return fail(r.error());
  if (auto r = drop_plan_naming(*db, id); !r) return fail(r.error());
  if (*mode == "fixed" && fixed_amount) {
    if (auto r = run(*db, "UPDATE accounts SET cc_fixed_amount = ?1 WHERE id = ?2", {*fixed_amount, id}); !r)
      return fail(r.error());
    if (*bill) {
      if (auto r = run(*db, "UPDATE bills SET default_amount = ?1 WHERE id = ?2", {*fixed_amount, **bill}); !r)
        return fail(r.error());
    }
  }
  auto row = accounts::get_account(*db, id);
  if (!row) return fail(row.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return std::move(*row);
}

// The body is accepted but none of its content is used.
CommandResult ccpif_setup(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("accountId");
  (void)args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("ccpif_setup", e)); };

  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  struct Card {
    std::string type;
    std::int64_t autopay;
    std::optional<std::int64_t> payer;
  };
  auto card = [&]() -> WriteResult<Card> {
    auto st = db->prepare("SELECT type, cc_is_autopay, cc_payment_account_id FROM accounts WHERE id = ?1");
    if (!st) return std::unexpected(WriteError::sqlite(st.error()));
    if (auto b = st->bind(1, id); !b) return std::unexpected(WriteError::sqlite(b.error()));
    auto row = st->step();
    if (!row) return std::unexpected(WriteError::sqlite(row.error()));
    if (!*row) return std::unexpected(not_found("account", id));
    Cols c(*st);
    Card out{c.text(0), c.integer(1), c.opt_integer(2)};
    if (c.error()) return std::unexpected(WriteError::sqlite(*c.error()));
    return out;
  }();
  if (!card) return fail(card.error());

  if (card->type != "credit_card") return fail(WriteError::invalid("Account is not a credit card"));
  if (card->autopay == 0) return fail(WriteError::invalid("CCPIF not enabled on this account"));
  if (!card->payer) return fail(WriteError::invalid("Payment account must be set before CCPIF setup"));
  auto bill = cc_logic::ensure_payment_bill(*db, id, month_key(ctx.current_month()));
  if (!bill) return fail(bill.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return nlohmann::json{{"message", cc_logic::ccpif_setup_message()}, {"bill_ids", {*bill}}};
}

CommandResult toggle_bill_lock(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("billId");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("toggle_bill_lock", e)); };

  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  auto locked = query_optional_int64(*db, "SELECT is_locked FROM bills WHERE id = ?1", {id});
  if (!locked) return fail(locked.error());
  if (!*locked) return fail(not_found("bill", id));
  const std::int64_t now_locked = **locked == 0 ? 1 : 0;
  if (auto r = run(*db, "UPDATE bills SET is_locked = ?1 WHERE id = ?2", {now_locked, id}); !r) return fail(r.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return nlohmann::json{{"bill_id", id}, {"is_locked", now_locked == 1}};
}

}  // namespace

void register_cards_commands(CommandTable& table) {
  table.add("cc_set_mode", {arg::integer("accountId"), arg::json("body")}, cc_set_mode,
            HttpForm{"PATCH", "/accounts/{accountId}/cc_mode", "body"});
  // The page does not reach this one over HTTP.
  table.add("ccpif_setup", {arg::integer("accountId"), arg::json("body")}, ccpif_setup);
}

void register_bill_lock_commands(CommandTable& table) {
  table.add("toggle_bill_lock", {arg::integer("billId")}, toggle_bill_lock, HttpForm{"POST", "/bills/{billId}/toggle_lock"});
}

}  // namespace tillora

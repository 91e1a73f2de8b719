// The Prune commands: `strategy_preview`, `strategy_apply`, `strategy_clear`
// and `get_strategy_config`.
//
// The preview and the apply run the planner inside one transaction on their
// own read-write connection: the preview always rolls it back, so nothing of
// the plan stays stored; the apply records the plan in the single
// `strategy_config` row and commits it together with the plan's schedule
// rows. Body checks run before the transaction begins, so a refused body
// writes nothing.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/openings.h"
#include "app/record_commands.h"
#include "rows/transaction.h"
#include "prune/strategy.h"


#include <cmath>
#include <vector>

namespace tillora {
namespace {

using nlohmann::json;

// Two em dashes, as the interface shows the rule.
constexpr std::string_view kNotEligible =
    "One or more account IDs are not valid Prune-eligible CCs (active, minimum/fixed mode \u2014 not pay-in-full "
    "\u2014 with a payment bill)";

// The card ids of `attack_order`, in order. The first element that is not a
// signed 64-bit JSON integer refuses the whole list.
std::expected<std::vector<std::int64_t>, Error> parse_attack_order(const json& body) {
  const json& order = required_list(body, "attack_order");
  std::vector<std::int64_t> ids;
  ids.reserve(order.size());
  for (const json& element : order) {
    auto id = json_int64(element);
    if (!id) return std::unexpected(api_error("attack_order must be integers"));
    ids.push_back(*id);
  }
  // An empty or repeated order cannot be planned; refuse it before anything is written.
  if (auto problem = strategy::attack_order_problem(ids)) return std::unexpected(api_error(*problem));
  return ids;
}

// The shared road of preview and apply; `apply` keeps the plan.
CommandResult plan_command(const CommandContext& ctx, const Args& args, bool apply) {
  const json& body = args.json("body");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto ids = parse_attack_order(body);
  if (!ids) return std::unexpected(ids.error());
  const std::optional<double> given_budget = body_number(body, "monthly_budget");

  // Rolls back on every early return, and at the end of a preview.
  auto db = open_rw_db(*path, ctx.today);
  if (!db) return std::unexpected(db.error());
  auto tx = Transaction::begin(*db);
  if (!tx) return std::unexpected(tx.error());
  auto cards = strategy::load_cards(*db, *ids);
  if (!cards) return std::unexpected(invalid_error(std::string(kNotEligible)));
  // Without a budget the plan pays the cards' minimums.
  auto plan = strategy::run_strategy(*db, *cards, given_budget, ctx.current_month());
  if (!plan) return std::unexpected(plan.error());
  if (!apply) return strategy::plan_to_json(*plan);

  const std::string applied_at = date_text(ctx.today);
  auto stored = strategy::save_plan(*db, *ids, plan->monthly_budget, applied_at, strategy::debt_free_month(*plan));
  if (!stored) return std::unexpected(stored.error());
  json doc = strategy::plan_to_json(*plan);
  if (auto done = tx->commit(); !done) return std::unexpected(done.error());
  return doc;
}

CommandResult strategy_preview(const CommandContext& ctx, const Args& args) { return plan_command(ctx, args, false); }
CommandResult strategy_apply(const CommandContext& ctx, const Args& args) { return plan_command(ctx, args, true); }

CommandResult strategy_clear(const CommandContext& ctx, const Args&) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_rw_db(*path, ctx.today);
  if (!db) return std::unexpected(db.error());
  return command_done(strategy::clear_plan(*db, month_key(ctx.current_month())));
}

CommandResult get_strategy_config(const CommandContext& ctx, const Args&) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_readonly_db(*path);
  if (!db) return std::unexpected(db.error());
  auto saved = strategy::read_saved_plan(*db);
  if (!saved) return std::unexpected(saved.error());
  if (!*saved) return nullptr;
  const strategy::SavedPlan& plan = **saved;

  json parsed = json::parse(plan.attack_order, nullptr, /*allow_exceptions=*/false);
  return json{{"attack_order", parsed.is_discarded() ? json(nullptr) : std::move(parsed)},
              {"monthly_budget", plan.monthly_budget && std::isfinite(*plan.monthly_budget) ? json(*plan.monthly_budget) : json(nullptr)},
              {"applied_at", plan.applied_at},
              {"debt_free_month", plan.debt_free_month ? json(*plan.debt_free_month) : json(nullptr)}};
}

}  // namespace

void register_strategy_commands(CommandTable& table) {
  table.add("strategy_preview", {arg::json("body")}, strategy_preview, HttpForm{"POST", "/strategy/preview", "body", {}, {BodyKey{"attack_order", BodyKind::list, true, false}, BodyKey{"monthly_budget", BodyKind::number}}, /*writes_nothing=*/true});
  table.add("strategy_apply", {arg::json("body")}, strategy_apply, HttpForm{"POST", "/strategy/apply", "body", {}, {BodyKey{"attack_order", BodyKind::list, true, false}, BodyKey{"monthly_budget", BodyKind::number}}});
  table.add("strategy_clear", {}, strategy_clear, HttpForm{"DELETE", "/strategy"});
  table.add("get_strategy_config", {}, get_strategy_config, HttpForm{"GET", "/strategy"});
}

}  // namespace tillora

// Income stream and adjustment commands. The creates hand their write to the
// record store; updates, deletes and lists carry their own SQL. A stream
// never moves to another scenario and these commands never make sandbox
// streams; of a stream only `end_month` can be emptied.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/enum_check.h"
#include "db-writer/income.h"

namespace tillora {
namespace {

constexpr std::string_view kStreamExists = "SELECT id FROM income_streams WHERE id = ?1";
constexpr std::string_view kAdjustmentExists = "SELECT id FROM amount_changes WHERE id = ?1 AND item_type = 'income'";

CommandResult create_income_stream(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());

  auto scenario_id = require_integer(body, "scenario_id");
  if (!scenario_id) return std::unexpected(scenario_id.error());
  auto f = read_recurring_fields(body);
  if (!f) return std::unexpected(f.error());

  income::NewIncomeStream in{*scenario_id,
                             std::move(f->label),
                             f->amount,
                             std::move(f->frequency),
                             std::move(f->start_month),
                             body_text(body, "end_month"),
                             body_integer(body, "deposit_account_id"),
                             body_text(body, "notes")};
  return command_answer("create_income_stream", income::insert_income_stream(*db, in));
}

CommandResult update_income_stream(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "update_income_stream";
  const std::int64_t id = args.integer("streamId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());

  auto label = body_text(body, "label");
  auto frequency = body_text(body, "frequency");
  auto notes = body_text(body, "notes");
  auto amount = body_number(body, "amount");
  auto deposit = body_integer(body, "deposit_account_id");
  auto end = body_clearable_text(body, "end_month");

  if (frequency) {
    if (auto f = income::validate_frequency(*frequency); !f) return std::unexpected(command_error(kName, f.error()));
  }
  auto start = normalize_optional_month(body_text(body, "start_month"));
  if (!start) return std::unexpected(command_error(kName, start.error()));
  using Action = Clearable<std::string>::Action;
  std::optional<std::string> end_month;
  if (end.action == Action::set) {
    auto m = normalize_optional_month(end.value);
    if (!m) return std::unexpected(command_error(kName, m.error()));
    end_month = std::move(*m);
  }
  const std::int64_t end_present = end.action == Action::leave ? 0 : 1;

  return change_existing(
      *db, kName, id, kStreamExists, "income_stream",
      [&] {
        return run(*db,
                   "UPDATE income_streams SET label = COALESCE(?1, label), amount = COALESCE(?2, amount), "
                   "frequency = COALESCE(?3, frequency), start_month = COALESCE(?4, start_month), "
                   "end_month = CASE WHEN ?9 THEN ?5 ELSE end_month END, "
                   "deposit_account_id = COALESCE(?6, deposit_account_id), notes = COALESCE(?7, notes) "
                   "WHERE id = ?8",
                   {nullable(label), nullable(amount), nullable(frequency), nullable(*start), nullable(end_month),
                    nullable(deposit), nullable(notes), id, end_present});
      },
      [&] { return income::get_income_stream(*db, id); });
}

CommandResult create_income_adjustment(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());

  auto stream_id = require_integer(body, "income_stream_id");
  if (!stream_id) return std::unexpected(stream_id.error());
  auto month = require_text(body, "effective_month");
  if (!month) return std::unexpected(month.error());
  auto amount = require_number(body, "new_amount");
  if (!amount) return std::unexpected(amount.error());

  income::NewIncomeAdjustment in{*stream_id, std::move(*month), *amount, body_text(body, "label"),
                                 body_integer(body, "sandbox_session_id")};
  return command_answer("create_income_adjustment", income::insert_adjustment(*db, in));
}

CommandResult update_income_adjustment(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "update_income_adjustment";
  const std::int64_t id = args.integer("adjId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());

  auto amount = body_number(body, "new_amount");
  auto label = body_text(body, "label");
  auto month = normalize_optional_month(body_text(body, "effective_month"));
  if (!month) return std::unexpected(command_error(kName, month.error()));

  return change_existing(
      *db, kName, id, kAdjustmentExists, "income_adjustment",
      [&] {
        return run(*db,
                   "UPDATE amount_changes SET effective_month = COALESCE(?1, effective_month), "
                   "value = COALESCE(?2, value), label = COALESCE(?3, label) WHERE id = ?4",
                   {nullable(*month), nullable(amount), nullable(label), id});
      },
      [&] { return income::get_adjustment(*db, id); });
}

}  // namespace

void register_income_commands(CommandTable& table) {
  table.add("list_income_streams", {}, [](const CommandContext& ctx, const Args&) {
    return list_rows(ctx, "list_income_streams",
                     "SELECT * FROM income_streams WHERE sandbox_session_id IS NULL ORDER BY label");
  }, HttpForm{"GET", "/income_streams"});
  table.add("list_scenario_income_streams", {arg::integer("scenarioId")}, [](const CommandContext& ctx, const Args& args) {
    return list_rows(ctx, "list_scenario_income_streams",
                     "SELECT * FROM income_streams WHERE scenario_id = ?1 AND sandbox_session_id IS NULL "
                     "ORDER BY label",
                     {args.integer("scenarioId")});
  }, HttpForm{"GET", "/scenarios/{scenarioId}/income_streams"});
  table.add("create_income_stream", {arg::json("body")}, create_income_stream, HttpForm{"POST", "/income_streams", "body"});
  table.add("update_income_stream", {arg::integer("streamId"), arg::json("body")}, update_income_stream, HttpForm{"PATCH", "/income_streams/{streamId}", "body"});
  table.add("delete_income_stream", {arg::integer("streamId")}, [](const CommandContext& ctx, const Args& args) {
    // The schema's trigger removes the stream's amount changes with it.
    return delete_existing(ctx, "delete_income_stream", args.integer("streamId"), kStreamExists, "income_stream",
                           "DELETE FROM income_streams WHERE id = ?1");
  }, HttpForm{"DELETE", "/income_streams/{streamId}"});
  table.add("list_adjustments", {arg::integer("streamId")}, [](const CommandContext& ctx, const Args& args) {
    return list_rows(ctx, "list_adjustments",
                     "SELECT id, item_id AS income_stream_id, effective_month, value AS new_amount, label, "
                     "sandbox_session_id, created_at FROM amount_changes WHERE item_type = 'income' "
                     "AND kind = 'set' AND item_id = ?1 ORDER BY effective_month, id",
                     {args.integer("streamId")});
  }, HttpForm{"GET", "/income_streams/{streamId}/adjustments"});
  table.add("create_income_adjustment", {arg::json("body")}, create_income_adjustment, HttpForm{"POST", "/income_adjustments", "body"});
  table.add("update_income_adjustment", {arg::integer("adjId"), arg::json("body")}, update_income_adjustment, HttpForm{"PATCH", "/income_adjustments/{adjId}", "body"});
  table.add("delete_income_adjustment", {arg::integer("adjId")}, [](const CommandContext& ctx, const Args& args) {
    return delete_existing(ctx, "delete_income_adjustment", args.integer("adjId"), kAdjustmentExists,
                           "income_adjustment", "DELETE FROM amount_changes WHERE id = ?1");
  }, HttpForm{"DELETE", "/income_adjustments/{adjId}"});
}

}  // namespace tillora

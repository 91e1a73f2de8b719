// Income stream and adjustment commands: each write goes to the record store
// (db-writer/income.h); the lists are read here. A stream
// never moves to another scenario and these commands never make sandbox
// streams; of a stream only `end_month` can be emptied.
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/income.h"

namespace tillora {
namespace {

// Every key is read before open_command_rw, so the order here decides which missing key is
// reported first: scenario_id, then the recurring fields from read_recurring_fields. The tests
// show these bare refusals, such as "scenario_id required", come before any value or database
// check.
CommandResult create_income_stream(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");

  const std::int64_t scenario_id = required_integer(body, "scenario_id");
  auto f = read_recurring_fields(body);
  if (!f) return std::unexpected(f.error());

  // No sandbox_session_id is passed on, so a sandbox id in the body is dropped and the stream is
  // stored with none. end_month, deposit_account_id and notes may be absent.
  income::NewIncomeStream in{scenario_id,
                             std::move(f->label),
                             f->amount,
                             std::move(f->frequency),
                             std::move(f->start_month),
                             body_text(body, "end_month"),
                             body_integer(body, "deposit_account_id"),
                             body_text(body, "notes")};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(income::insert_income_stream(*db, in));
}

// The tests show body_patch dropping scenario_id and a label of the wrong kind, while null empties
// an optional column. Value checks and the lookup of streamId happen inside
// income::update_income_stream, with values checked first.
CommandResult update_income_stream(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  RowPatch patch = body_patch(body, income::kStreamFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(income::update_income_stream(*db, args.integer("streamId"), std::move(patch)));
}

// The three required keys are read in this order, which is the order the refusals report. Unlike a
// stream, an adjustment takes sandbox_session_id, so it can belong to a sandbox layer.
CommandResult create_income_adjustment(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");

  const std::int64_t stream_id = required_integer(body, "income_stream_id");
  std::string month = required_text(body, "effective_month");
  const double amount = required_number(body, "new_amount");

  income::NewIncomeAdjustment in{stream_id, std::move(month), amount, body_text(body, "label"),
                                 body_integer(body, "sandbox_session_id")};
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(income::insert_adjustment(*db, in));
}

// Same shape as the stream update, patching by adjId against kAdjustmentFields. The tests show
// that income_stream_id in the body is not applied.
CommandResult update_income_adjustment(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  RowPatch patch = body_patch(body, income::kAdjustmentFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(income::update_adjustment(*db, args.integer("adjId"), std::move(patch)));
}

}  // namespace

// Each command is added with its argument specs, its handler, and the HTTP method and path it
// answers on. The braced path parts carry the same names as the integer arguments.
void register_income_commands(CommandTable& table) {
  table.add("list_income_streams", {}, [](const CommandContext& ctx, const Args&) {
    return list_rows(ctx, lists::list_income_streams);
  }, HttpForm{"GET", "/income_streams"});
  table.add("list_scenario_income_streams", {arg::integer("scenarioId")}, [](const CommandContext& ctx, const Args& args) {
    return list_rows(ctx, [&](const sqlite::Connection& db) {
      return lists::list_scenario_income_streams(db, args.integer("scenarioId"));
    });
  }, HttpForm{"GET", "/scenarios/{scenarioId}/income_streams"});
  // The body keys list scenario_id first as a required integer, then the stream fields with label,
  // amount and start_month marked required. This matches the order create_income_stream reads them
  // in.
  table.add("create_income_stream", {arg::json("body")}, create_income_stream, HttpForm{"POST", "/income_streams", "body", {}, with_keys_first({BodyKey{"scenario_id", BodyKind::integer, true, false}}, create_body_keys(income::kStreamFields, {"label", "amount", "start_month"}))});
  table.add("update_income_stream", {arg::integer("streamId"), arg::json("body")}, update_income_stream, HttpForm{"PATCH", "/income_streams/{streamId}", "body", {}, update_body_keys(income::kStreamFields)});
  // delete_income_stream is handled by add_delete_by_id, with streamId as its id argument.
  add_delete_by_id(table, "delete_income_stream", "streamId", income::delete_income_stream, HttpForm{"DELETE", "/income_streams/{streamId}"});
  table.add("list_adjustments", {arg::integer("streamId")}, [](const CommandContext& ctx, const Args& args) {
    return list_rows(ctx, [&](const sqlite::Connection& db) {
      return lists::list_adjustments(db, args.integer("streamId"));
    });
  }, HttpForm{"GET", "/income_streams/{streamId}/adjustments"});
  // income_stream_id is listed first as a required integer, and sandbox_session_id is appended as
  // an integer key after the adjustment fields.
  table.add("create_income_adjustment", {arg::json("body")}, create_income_adjustment, HttpForm{"POST", "/income_adjustments", "body", {}, with_keys_first({BodyKey{"income_stream_id", BodyKind::integer, true, false}}, with_keys(create_body_keys(income::kAdjustmentFields, {"effective_month", "new_amount"}), {BodyKey{"sandbox_session_id", BodyKind::integer}}))});
  table.add("update_income_adjustment", {arg::integer("adjId"), arg::json("body")}, update_income_adjustment, HttpForm{"PATCH", "/income_adjustments/{adjId}", "body", {}, update_body_keys(income::kAdjustmentFields)});
  add_delete_by_id(table, "delete_income_adjustment", "adjId", income::delete_adjustment, HttpForm{"DELETE", "/income_adjustments/{adjId}"});
}

}  // namespace tillora

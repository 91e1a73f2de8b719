// Milestone commands: labelled months drawn on the charts. `planned_month` is
// stored as "YYYY-MM-01"; `planned_date` is stored as given (display only).
// No column can be emptied by an update.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/enum_check.h"
#include "db-writer/milestones.h"

namespace tillora {
namespace {

constexpr std::string_view kMilestoneExists = "SELECT id FROM milestones WHERE id = ?1";

CommandResult create_milestone(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "create_milestone";
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  auto month_text = require_text(body, "planned_month");
  if (!month_text) return std::unexpected(month_text.error());
  auto date = body_text(body, "planned_date");
  auto sandbox = body_integer(body, "sandbox_session_id");
  auto emoji = body_text(body, "emoji");
  auto notes = body_text(body, "notes");
  auto month = normalize_month(*month_text);
  if (!month) return std::unexpected(command_error(kName, month.error()));

  auto fail = [&](const WriteError& e) { return std::unexpected(command_error(kName, e)); };
  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  if (auto r = run(*db,
                   "INSERT INTO milestones (label, planned_month, planned_date, sandbox_session_id, emoji, notes) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   {*label, *month, nullable(date), nullable(sandbox), nullable(emoji), nullable(notes)});
      !r)
    return fail(r.error());
  auto row = milestones::get_milestone(*db, db->last_insert_rowid());
  if (!row) return fail(row.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return std::move(*row);
}

CommandResult update_milestone(const CommandContext& ctx, const Args& args) {
  constexpr std::string_view kName = "update_milestone";
  const std::int64_t id = args.integer("milestoneId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto label = body_text(body, "label");
  auto date = body_text(body, "planned_date");
  auto sandbox = body_integer(body, "sandbox_session_id");
  auto emoji = body_text(body, "emoji");
  auto notes = body_text(body, "notes");
  auto month = normalize_optional_month(body_text(body, "planned_month"));
  if (!month) return std::unexpected(command_error(kName, month.error()));

  return change_existing(
      *db, kName, id, kMilestoneExists, "milestone",
      [&] {
        return run(*db,
                   "UPDATE milestones SET label = COALESCE(?1, label), planned_month = COALESCE(?2, planned_month), "
                   "planned_date = COALESCE(?3, planned_date), "
                   "sandbox_session_id = COALESCE(?4, sandbox_session_id), emoji = COALESCE(?5, emoji), "
                   "notes = COALESCE(?6, notes) WHERE id = ?7",
                   {nullable(label), nullable(*month), nullable(date), nullable(sandbox), nullable(emoji),
                    nullable(notes), id});
      },
      [&] { return milestones::get_milestone(*db, id); });
}

}  // namespace

void register_milestones_commands(CommandTable& table) {
  table.add("list_milestones", {}, [](const CommandContext& ctx, const Args&) {
    return list_rows(ctx, "list_milestones", "SELECT * FROM milestones ORDER BY planned_month, label");
  }, HttpForm{"GET", "/milestones"});
  table.add("create_milestone", {arg::json("body")}, create_milestone, HttpForm{"POST", "/milestones", "body"});
  table.add("update_milestone", {arg::integer("milestoneId"), arg::json("body")}, update_milestone, HttpForm{"PATCH", "/milestones/{milestoneId}", "body"});
  table.add("delete_milestone", {arg::integer("milestoneId")}, [](const CommandContext& ctx, const Args& args) {
    return delete_existing(ctx, "delete_milestone", args.integer("milestoneId"), kMilestoneExists, "milestone",
                           "DELETE FROM milestones WHERE id = ?1");
  }, HttpForm{"DELETE", "/milestones/{milestoneId}"});
}

}  // namespace tillora

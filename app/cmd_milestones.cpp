// Milestone commands: labelled months drawn on the charts (db-writer/milestones.h).
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/milestones.h"

namespace tillora {
namespace {

// Reads label, then planned_month, before the connection is opened, so a body missing either is
// refused ahead of any database work; the month's form and the sandbox's existence are checked by
// insert_milestone.
CommandResult create_milestone(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  std::string label = required_text(body, "label");
  std::string month = required_text(body, "planned_month");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // The optional fields go in the insert's order: planned_date, sandbox_session_id, emoji and
  // notes, each absent when the body lacks it or holds another type.
  return command_answer(milestones::insert_milestone(
                            *db, {std::move(label), std::move(month), body_text(body, "planned_date"),
                                  body_integer(body, "sandbox_session_id"), body_text(body, "emoji"),
                                  body_text(body, "notes")}));
}

// Only the keys in kMilestoneFields that the body holds go into the patch; update_milestone checks
// a patched month before it looks for the row.
CommandResult update_milestone(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  RowPatch patch = body_patch(body, milestones::kMilestoneFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(milestones::update_milestone(*db, args.integer("milestoneId"), std::move(patch)));
}

}  // namespace

// Registers four commands, each with its HTTP route; the id in the path fills the milestoneId
// argument.
void register_milestones_commands(CommandTable& table) {
  table.add("list_milestones", {}, [](const CommandContext& ctx, const Args&) {
    return list_rows(ctx, lists::list_milestones);
  }, HttpForm{"GET", "/milestones"});
  // A create accepts every updatable field, and label and planned_month are the keys it requires.
  table.add("create_milestone", {arg::json("body")}, create_milestone, HttpForm{"POST", "/milestones", "body", {}, create_body_keys(milestones::kMilestoneFields, {"label", "planned_month"})});
  table.add("update_milestone", {arg::integer("milestoneId"), arg::json("body")}, update_milestone, HttpForm{"PATCH", "/milestones/{milestoneId}", "body", {}, update_body_keys(milestones::kMilestoneFields)});
  // Deleting an id that is not there reports "milestone <id> not found".
  add_delete_by_id(table, "delete_milestone", "milestoneId", milestones::delete_milestone, HttpForm{"DELETE", "/milestones/{milestoneId}"});
}

}  // namespace tillora

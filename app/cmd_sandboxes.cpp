// Sandbox session commands: list, create, relabel, delete and duplicate the
// what-if sandboxes themselves; every write is the record store's
// (db-writer/sandboxes.h).
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/sandbox_copy.h"
#include "db-writer/sandboxes.h"

namespace tillora {
namespace {

// The body of create_sandbox and duplicate_sandbox; only `label` is required.
std::expected<sandboxes::SandboxInput, Error> read_sandbox_input(const nlohmann::json& body) {
  // required_text refuses a missing, blank or non-string label, and a body that is not an object,
  // with "label required"; this happens before any database is opened.
  std::string label = required_text(body, "label");
  // An absent is_archived stores 0, and a fractional one is refused. A non-text notes or color is
  // stored as null, so {"color": 7} stores no color.
  return sandboxes::SandboxInput{std::move(label), body_text(body, "notes"),
                                 body_integer(body, "is_archived").value_or(0), body_text(body, "color")};
}

CommandResult create_sandbox(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto in = read_sandbox_input(body);
  // The body is checked before opening the database, so a refused body writes no row.
  if (!in) return std::unexpected(in.error());
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(sandboxes::insert_sandbox(*db, *in));
}

CommandResult update_sandbox(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  // Only the sandbox fields present in the body go into the patch. An empty body still touches
  // updated_at, and a label of the wrong kind keeps its old value.
  RowPatch patch = body_patch(body, sandboxes::kSandboxFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // An unknown id fails as "sandbox_session <id> not found" and changes nothing.
  return command_answer(sandboxes::update_sandbox(*db, args.integer("sandboxId"), patch));
}

CommandResult duplicate_sandbox(const CommandContext& ctx, const Args& args) {
  const std::int64_t source = args.integer("sandboxId");
  const nlohmann::json& body = args.json("body");
  // The copy takes its label, notes and color from this body; the tests show it comes back
  // unarchived even when is_archived is 1.
  auto in = read_sandbox_input(body);
  if (!in) return std::unexpected(in.error());
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(sandboxes::duplicate_sandbox(*db, source, *in));
}

}  // namespace

void register_sandboxes_commands(CommandTable& table) {
  table.add("list_sandboxes", {}, [](const CommandContext& ctx, const Args&) {
    // Archived sandboxes are left out of this list.
    return list_rows(ctx, lists::list_sandboxes);
  }, HttpForm{"GET", "/sandboxes"});
  // Create and duplicate both declare label as their only required body key.
  table.add("create_sandbox", {arg::json("body")}, create_sandbox, HttpForm{"POST", "/sandboxes", "body", {}, create_body_keys(sandboxes::kSandboxFields, {"label"})});
  table.add("update_sandbox", {arg::integer("sandboxId"), arg::json("body")}, update_sandbox, HttpForm{"PATCH", "/sandboxes/{sandboxId}", "body", {}, update_body_keys(sandboxes::kSandboxFields)});
  add_delete_by_id(table, "delete_sandbox", "sandboxId", sandboxes::delete_sandbox, HttpForm{"DELETE", "/sandboxes/{sandboxId}"});
  table.add("duplicate_sandbox", {arg::integer("sandboxId"), arg::json("body")}, duplicate_sandbox, HttpForm{"POST", "/sandboxes/{sandboxId}/duplicate", "body", {}, create_body_keys(sandboxes::kSandboxFields, {"label"})});
}

}  // namespace tillora

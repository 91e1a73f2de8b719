// Sandbox session commands: list, create, relabel, delete and duplicate the
// what-if sandboxes themselves. A sandbox's deletion takes every row of its
// layer with it in the same transaction; the duplicate is the record store's.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/enum_check.h"
#include "db-writer/sandboxes.h"

namespace tillora {
namespace {

constexpr std::string_view kSandboxExists = "SELECT id FROM sandbox_sessions WHERE id = ?1";

// The layered tables whose rows a sandbox deletion removes, in this order:
// income streams and bills first so that the schema's triggers take every
// amount change of those items with them, in any layer.
constexpr std::string_view kLayerDeletes[] = {
    "DELETE FROM income_streams WHERE sandbox_session_id = ?1",
    "DELETE FROM amount_changes WHERE sandbox_session_id = ?1",
    "DELETE FROM bills WHERE sandbox_session_id = ?1",
    "DELETE FROM one_time_income WHERE sandbox_session_id = ?1",
    "DELETE FROM one_time_expenses WHERE sandbox_session_id = ?1",
    "DELETE FROM one_time_transfers WHERE sandbox_session_id = ?1",
    "DELETE FROM scenario_switches WHERE sandbox_session_id = ?1",
};

// The body of create_sandbox and duplicate_sandbox; only `label` is required.
std::expected<sandboxes::SandboxInput, ApiError> read_sandbox_input(const nlohmann::json& body) {
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  return sandboxes::SandboxInput{std::move(*label), body_text(body, "notes"),
                                 body_integer(body, "is_archived").value_or(0), body_text(body, "color")};
}

CommandResult create_sandbox(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto in = read_sandbox_input(body);
  if (!in) return std::unexpected(in.error());

  auto created = [&]() -> WriteResult<nlohmann::json> {
    auto tx = Transaction::begin(*db);
    if (!tx) return std::unexpected(tx.error());
    if (auto r = run(*db, "INSERT INTO sandbox_sessions (label, notes, is_archived, color) VALUES (?1, ?2, ?3, ?4)",
                     {in->label, nullable(in->notes), in->is_archived, nullable(in->color)});
        !r)
      return std::unexpected(r.error());
    auto row = sandboxes::get_sandbox(*db, db->last_insert_rowid());
    if (!row) return row;
    if (auto c = tx->commit(); !c) return std::unexpected(c.error());
    return row;
  };
  return command_answer("create_sandbox", created());
}

CommandResult update_sandbox(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("sandboxId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());

  // None of the four columns can be emptied: a missing value keeps the stored
  // one. The statement runs even for an empty body, so updated_at moves.
  const std::optional<std::string> label = body_text(body, "label");
  const std::optional<std::string> notes = body_text(body, "notes");
  const std::optional<std::int64_t> archived = body_integer(body, "is_archived");
  const std::optional<std::string> color = body_text(body, "color");
  return change_existing(
      *db, "update_sandbox", id, kSandboxExists, "sandbox_session",
      [&] {
        return run(*db,
                   "UPDATE sandbox_sessions SET label = COALESCE(?1, label), notes = COALESCE(?2, notes), "
                   "is_archived = COALESCE(?3, is_archived), color = COALESCE(?4, color) WHERE id = ?5",
                   {nullable(label), nullable(notes), nullable(archived), nullable(color), id});
      },
      [&] { return sandboxes::get_sandbox(*db, id); });
}

CommandResult delete_sandbox(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("sandboxId");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // The sandbox row goes last: its cascades remove milestones and legacy
  // adjustments, and charts that named it fall back to the live data.
  return change_existing(
      *db, "delete_sandbox", id, kSandboxExists, "sandbox_session",
      [&]() -> WriteResult<void> {
        for (std::string_view sql : kLayerDeletes) {
          if (auto r = run(*db, sql, {id}); !r) return r;
        }
        return run(*db, "DELETE FROM sandbox_sessions WHERE id = ?1", {id});
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
}

CommandResult duplicate_sandbox(const CommandContext& ctx, const Args& args) {
  const std::int64_t source = args.integer("sandboxId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto in = read_sandbox_input(body);
  if (!in) return std::unexpected(in.error());
  return command_answer("duplicate_sandbox", sandboxes::duplicate_sandbox(*db, source, *in));
}

}  // namespace

void register_sandboxes_commands(CommandTable& table) {
  table.add("list_sandboxes", {}, [](const CommandContext& ctx, const Args&) {
    return list_rows(ctx, "list_sandboxes", "SELECT * FROM sandbox_sessions WHERE is_archived = 0 ORDER BY created_at DESC");
  }, HttpForm{"GET", "/sandboxes"});
  table.add("create_sandbox", {arg::json("body")}, create_sandbox, HttpForm{"POST", "/sandboxes", "body"});
  table.add("update_sandbox", {arg::integer("sandboxId"), arg::json("body")}, update_sandbox, HttpForm{"PATCH", "/sandboxes/{sandboxId}", "body"});
  table.add("delete_sandbox", {arg::integer("sandboxId")}, delete_sandbox, HttpForm{"DELETE", "/sandboxes/{sandboxId}"});
  table.add("duplicate_sandbox", {arg::integer("sandboxId"), arg::json("body")}, duplicate_sandbox, HttpForm{"POST", "/sandboxes/{sandboxId}/duplicate", "body"});
}

}  // namespace tillora

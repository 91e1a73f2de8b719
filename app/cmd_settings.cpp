// `get_settings` and `update_settings`: the one `user_settings` row.
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/openings.h"
#include "app/settings_patch.h"
#include "db-loader/row_json.h"
#include "db-writer/settings.h"

#include <fmt/format.h>

namespace tillora {
namespace {

// The row with the lowest id, every column as stored.
CommandResult read_settings_row(const sqlite::Connection& db) {
  auto fail = [](const sqlite::Error& e) { return command_error("get_settings", LoadError::sqlite(e)); };
  auto st = db.prepare("SELECT * FROM user_settings ORDER BY id LIMIT 1");
  if (!st) return std::unexpected(fail(st.error()));
  auto row = st->step();
  if (!row) return std::unexpected(fail(row.error()));
  if (!*row) return std::unexpected(fail(sqlite::Error{0, "Query returned no rows"}));
  return row_to_json(*st);
}

CommandResult get_settings(const CommandContext& ctx, const Args&) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_readonly_db(*path);
  if (!db) return std::unexpected(db.error());
  return read_settings_row(*db);
}

CommandResult update_settings(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_rw_db(*path);
  if (!db) return std::unexpected(db.error());
  auto row = settings::update_settings(*db, settings::patch_from_json(body), int(ctx.today.year()));
  if (!row) return std::unexpected(command_error("update_settings", row.error()));
  return std::move(*row);
}

}  // namespace

void register_settings_commands(CommandTable& table) {
  table.add("get_settings", {}, get_settings, HttpForm{"GET", "/settings"});
  table.add("update_settings", {arg::json("body")}, update_settings, HttpForm{"PATCH", "/settings", "body"});
}

}  // namespace tillora

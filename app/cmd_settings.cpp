// `get_settings` and `update_settings`: the one `user_settings` row.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/openings.h"
#include "app/settings_patch.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "db-writer/settings.h"


namespace tillora {
namespace {

// The single user_settings row is answered through list_rows; with no row the read fails with the
// sqlite error "Query returned no rows".
CommandResult get_settings(const CommandContext& ctx, const Args&) {
  return list_rows(ctx, lists::settings_row);
}

// The path is fetched separately so the handler can call open_rw_db with ctx.today itself, and the
// patch is built before the database is opened.
CommandResult update_settings(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  const settings::SettingsPatch patch = settings::patch_from_json(body);
  auto db = open_rw_db(*path, ctx.today);
  if (!db) return std::unexpected(db.error());
  // The context's year, not the clock's, bounds projection_end_year; with today in 2070, 2069 is
  // refused and 2071 accepted.
  auto row = settings::update_settings(*db, patch, int(ctx.today.year()));
  if (!row) return std::unexpected(row.error());
  return std::move(*row);
}

}  // namespace

void register_settings_commands(CommandTable& table) {
  table.add("get_settings", {}, get_settings, HttpForm{"GET", "/settings"});
  table.add("update_settings", {arg::json("body")}, update_settings, HttpForm{"PATCH", "/settings", "body", {}, {BodyKey{"projection_end_year", BodyKind::integer, false, false}, BodyKey{"birth_year", BodyKind::integer}, BodyKey{"default_account_id", BodyKind::integer}}});
}

}  // namespace tillora

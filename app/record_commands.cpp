/*
 * Shared steps of the record commands: each resolves the command's file path first and stops at
 * its error, then opens a read-write or read-only connection, runs the read or write, and turns
 * the store's result into the command's answer, null for a write that returns no value.
 */
#include "app/record_commands.h"

#include "app/api_error.h"
#include "app/json_kinds.h"
#include "app/openings.h"

namespace tillora {

std::expected<PooledConnection, Error> open_command_rw(const CommandContext& ctx) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  return open_rw_db(*path, ctx.today);
}

CommandResult list_rows(const CommandContext& ctx, const ListRead& read) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  // Lists open read-only, unlike the writes, which go through open_command_rw.
  auto db = open_readonly_db(*path);
  if (!db) return std::unexpected(db.error());
  auto rows = read(*db);
  if (!rows) return std::unexpected(rows.error());
  return std::move(*rows);
}

std::expected<RecurringFields, Error> read_recurring_fields(const nlohmann::json& body) {
  std::string label = required_text(body, "label");
  const double amount = required_number(body, "amount");
  auto frequency = body_text(body, "frequency").value_or("monthly");
  std::string start = required_text(body, "start_month");
  return RecurringFields{std::move(label), amount, std::move(frequency), std::move(start)};
}

CommandResult command_done(WriteResult<void> result) {
  if (!result) return std::unexpected(result.error());
  return nullptr;
}

void add_delete_by_id(CommandTable& table, const std::string& command, const std::string& id_arg, DeleteById erase,
                      HttpForm http) {
  // id_arg and erase are captured by value, so the handler keeps them after the registration's
  // arguments are gone; it reads only that one integer argument.
  table.add(command, {arg::integer(id_arg)}, [id_arg, erase](const CommandContext& ctx, const Args& args) -> CommandResult {
    auto db = open_command_rw(ctx);
    if (!db) return std::unexpected(db.error());
    return command_done(erase(*db, args.integer(id_arg)));
  }, std::move(http));
}

CommandResult command_answer(WriteResult<nlohmann::json> result) {
  if (!result) return std::unexpected(result.error());
  return std::move(*result);
}

}  // namespace tillora

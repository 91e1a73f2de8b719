// Steps that the record command families share: opening the command's own
// connection (path first, then the opening), the read-only list queries, and
// a store result as the command's answer.
#pragma once

#include "errors/error.h"
#include "sqlite/sqlite.h"
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/context.h"
#include "database/connection_pool.h"
#include "rows/statements.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace tillora {

// The path, then the read-write opening (which brings an older file up to date).
std::expected<PooledConnection, Error> open_command_rw(const CommandContext& ctx);

// What a list command reads on its connection: its answer, or the read's error.
using ListRead = std::function<std::expected<nlohmann::json, Error>(const sqlite::Connection&)>;

// A list command: a read-only opening and `read` (usually one of lists.h).
CommandResult list_rows(const CommandContext& ctx, const ListRead& read);

// The fields a new income stream or sandbox item shares: `label`, `amount`
// and `start_month` are required (the call's check has refused a body
// without them, in that order), `frequency` is "monthly" when absent.
struct RecurringFields {
  std::string label;
  double amount;
  std::string frequency;
  std::string start_month;
};
std::expected<RecurringFields, Error> read_recurring_fields(const nlohmann::json& body);

// A delete command of one record: its one integer argument `id_arg` names
// the record, `erase` deletes it, and the answer is null or the error. The
// registration names the command and its argument once, so the body cannot
// read another key.
using DeleteById = WriteResult<void> (*)(const sqlite::Connection&, std::int64_t);
void add_delete_by_id(CommandTable& table, const std::string& command, const std::string& id_arg, DeleteById erase,
                      HttpForm http);

// A WriteResult as the command's answer: the value, or the error.
CommandResult command_answer(WriteResult<nlohmann::json> result);
// A write that answers nothing: null, or the error.
CommandResult command_done(WriteResult<void> result);

}  // namespace tillora

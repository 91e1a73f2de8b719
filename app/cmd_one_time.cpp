// One-time item commands: for each of the three kinds (income, expenses,
// transfers) a create, an update, a delete and a list. The kinds differ only
// in their table, their account column(s) and whether they carry
// `is_milestone` (db-writer/one_time.h); here they differ only in their
// command names. An item never changes layer; an update empties an optional
// field sent as null.
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/one_time.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

namespace tillora {
namespace {

struct Kind {
  one_time::Kind kind;
  std::string_view noun;    // command names: create_one_time_<noun>, update_..., delete_...
  std::string_view plural;  // list_one_time_<plural>
  lists::OneTimeTable list;

  std::string_view table() const { return one_time::columns_of(kind).table; }
};

const std::array<Kind, 3> kKinds = {{
    {one_time::Kind::income, "income", "income", lists::OneTimeTable::income},
    {one_time::Kind::expense, "expense", "expenses", lists::OneTimeTable::expenses},
    {one_time::Kind::transfer, "transfer", "transfers", lists::OneTimeTable::transfers},
}};

std::string command_name(std::string_view action, const Kind& k) {
  return fmt::format("{}_one_time_{}", action, action == "list" ? k.plural : k.noun);
}

// What a create reads: the updatable fields, the item's accounts, its
// sandbox, and (income and expenses) whether it is a milestone.
std::vector<BodyKey> create_keys(const Kind& k) {
  std::vector<BodyKey> keys = create_body_keys(one_time::columns_of(k.kind).fields, {"label", "amount", "planned_month"});
  auto add = [&](std::string_view key, BodyKind kind) {
    for (const BodyKey& have : keys)
      if (have.key == key) return;
    keys.push_back(BodyKey{std::string(key), kind});
  };
  for (auto key : one_time::columns_of(k.kind).account_columns) add(key, BodyKind::integer);
  add("sandbox_session_id", BodyKind::integer);
  add("is_milestone", BodyKind::integer);
  return keys;
}

CommandResult create_item(const CommandContext& ctx, const Kind& k, const nlohmann::json& body) {
  std::string label = required_text(body, "label");
  const double amount = required_number(body, "amount");
  std::string month = required_text(body, "planned_month");
  std::vector<std::optional<std::int64_t>> accounts;
  for (auto key : one_time::columns_of(k.kind).account_columns) accounts.push_back(body_integer(body, key));
  auto sandbox = body_integer(body, "sandbox_session_id");
  auto notes = body_text(body, "notes");
  const std::int64_t milestone = body_integer(body, "is_milestone").value_or(0);

  WriteResult<nlohmann::json> row;
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  if (k.kind == one_time::Kind::income)
    row = one_time::insert_income(*db, {label, amount, month, accounts[0], sandbox, notes, milestone});
  else if (k.kind == one_time::Kind::expense)
    row = one_time::insert_expense(*db, {label, amount, month, accounts[0], sandbox, notes, milestone});
  else
    row = one_time::insert_transfer(*db, {label, amount, month, accounts[0], accounts[1], sandbox, notes});
  return command_answer(std::move(row));
}

CommandResult update_item(const CommandContext& ctx, const Kind& k, std::int64_t id, const nlohmann::json& body) {
  RowPatch patch = body_patch(body, one_time::columns_of(k.kind).fields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(one_time::update_item(*db, k.kind, id, std::move(patch)));
}

CommandResult list_items(const CommandContext& ctx, const Kind& k, std::optional<std::int64_t> sandbox) {
  return list_rows(ctx, [&](const sqlite::Connection& db) { return lists::list_one_time(db, k.list, sandbox); });
}

}  // namespace

void register_one_time_commands(CommandTable& table) {
  // Each kind lives at the path of its table: "/one_time_income", ...
  for (const Kind& k : kKinds) {
    const std::string path = fmt::format("/{}", k.table());
    const std::string item_path = path + "/{itemId}";
    table.add(
        command_name("list", k), {arg::optional_integer("sandboxId")},
        [&k](const CommandContext& ctx, const Args& args) {
          return list_items(ctx, k, args.optional_integer("sandboxId"));
        },
        HttpForm{"GET", path, std::nullopt, {{"sandbox_id", "sandboxId", true}}});
    table.add(
        command_name("create", k), {arg::json("body")},
        [&k](const CommandContext& ctx, const Args& args) { return create_item(ctx, k, args.json("body")); },
        HttpForm{"POST", path, "body", {}, create_keys(k)});
    table.add(
        command_name("update", k), {arg::integer("itemId"), arg::json("body")},
        [&k](const CommandContext& ctx, const Args& args) {
          return update_item(ctx, k, args.integer("itemId"), args.json("body"));
        },
        HttpForm{"PATCH", item_path, "body", {}, update_body_keys(one_time::columns_of(k.kind).fields)});
    table.add(
        command_name("delete", k), {arg::integer("itemId")},
        [&k](const CommandContext& ctx, const Args& args) -> CommandResult {
          // Completions recorded for the item stay in place.
          auto db = open_command_rw(ctx);
          if (!db) return std::unexpected(db.error());
          return command_done(one_time::delete_item(*db, k.kind, args.integer("itemId")));
        },
        HttpForm{"DELETE", item_path});
  }
}

}  // namespace tillora

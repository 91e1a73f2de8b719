// One-time item commands: for each of the three kinds (income, expenses,
// transfers) a create, an update, a delete and a list. The kinds differ only
// in their table, their account column(s) and whether they carry
// `is_milestone`; everything else is told once here from the Kind table.
// An item never changes layer, and an update cannot empty a column.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/enum_check.h"
#include "db-writer/one_time.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <vector>

namespace tillora {
namespace {

struct Kind {
  std::string_view table;
  std::string_view noun;   // command names: create_one_time_<noun>, update_..., delete_...
  std::string_view plural; // list_one_time_<plural>
  std::vector<std::string_view> account_keys;
  bool has_milestone;
  WriteResult<nlohmann::json> (*get)(const sqlite::Connection&, std::int64_t);
};

const std::array<Kind, 3> kKinds = {{
    {"one_time_income", "income", "income", {"deposit_account_id"}, true, one_time::get_income},
    {"one_time_expenses", "expense", "expenses", {"pay_from_account_id"}, true, one_time::get_expense},
    {"one_time_transfers", "transfer", "transfers", {"from_account_id", "to_account_id"}, false,
     one_time::get_transfer},
}};

std::string command_name(std::string_view action, const Kind& k) {
  return fmt::format("{}_one_time_{}", action, action == "list" ? k.plural : k.noun);
}

CommandResult create_item(const CommandContext& ctx, const Kind& k, const nlohmann::json& body) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  auto amount = require_number(body, "amount");
  if (!amount) return std::unexpected(amount.error());
  auto month = require_text(body, "planned_month");
  if (!month) return std::unexpected(month.error());
  std::vector<std::optional<std::int64_t>> accounts;
  for (auto key : k.account_keys) accounts.push_back(body_integer(body, key));
  auto sandbox = body_integer(body, "sandbox_session_id");
  auto notes = body_text(body, "notes");
  const std::int64_t milestone = body_integer(body, "is_milestone").value_or(0);

  WriteResult<nlohmann::json> row;
  if (k.table == "one_time_income")
    row = one_time::insert_income(*db, {*label, *amount, *month, accounts[0], sandbox, notes, milestone});
  else if (k.table == "one_time_expenses")
    row = one_time::insert_expense(*db, {*label, *amount, *month, accounts[0], sandbox, notes, milestone});
  else
    row = one_time::insert_transfer(*db, {*label, *amount, *month, accounts[0], accounts[1], sandbox, notes});
  return command_answer(command_name("create", k), std::move(row));
}

CommandResult update_item(const CommandContext& ctx, const Kind& k, std::int64_t id, const nlohmann::json& body) {
  const std::string name = command_name("update", k);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto month = normalize_optional_month(body_text(body, "planned_month"));
  if (!month) return std::unexpected(command_error(name, month.error()));

  // ?1 label, ?2 amount, ?3 month, then the kind's own columns, the id last.
  std::vector<std::string> columns = {"label", "amount", "planned_month"};
  std::vector<sqlite::Value> params = {nullable(body_text(body, "label")), nullable(body_number(body, "amount")),
                                       nullable(*month)};
  for (auto key : k.account_keys) {
    columns.emplace_back(key);
    params.push_back(nullable(body_integer(body, key)));
  }
  columns.emplace_back("notes");
  params.push_back(nullable(body_text(body, "notes")));
  if (k.has_milestone) {
    columns.emplace_back("is_milestone");
    params.push_back(nullable(body_integer(body, "is_milestone")));
  }
  std::string sets;
  for (std::size_t i = 0; i < columns.size(); ++i)
    sets += fmt::format("{}{} = COALESCE(?{}, {})", i ? ", " : "", columns[i], i + 1, columns[i]);
  // Only the program's own fixed column and table names enter the text.
  const std::string sql = fmt::format("UPDATE {} SET {} WHERE id = ?{}", k.table, sets, columns.size() + 1);
  params.emplace_back(id);

  return change_existing(
      *db, name, id, fmt::format("SELECT id FROM {} WHERE id = ?1", k.table), k.table,
      [&]() -> WriteResult<void> {
        auto st = db->prepare(sql);
        if (!st) return std::unexpected(WriteError::sqlite(st.error()));
        for (std::size_t i = 0; i < params.size(); ++i)
          if (auto b = st->bind(static_cast<int>(i + 1), params[i]); !b)
            return std::unexpected(WriteError::sqlite(b.error()));
        if (auto r = st->run(); !r) return std::unexpected(WriteError::sqlite(r.error()));
        return {};
      },
      [&] { return k.get(*db, id); });
}

CommandResult list_items(const CommandContext& ctx, const Kind& k, std::optional<std::int64_t> sandbox) {
  if (sandbox)
    return list_rows(ctx, command_name("list", k),
                     fmt::format("SELECT * FROM {} WHERE sandbox_session_id IS NULL OR sandbox_session_id = ?1 "
                                 "ORDER BY planned_month",
                                 k.table),
                     {*sandbox});
  return list_rows(ctx, command_name("list", k),
                   fmt::format("SELECT * FROM {} WHERE sandbox_session_id IS NULL ORDER BY planned_month", k.table));
}

}  // namespace

void register_one_time_commands(CommandTable& table) {
  // Each kind lives at the path of its table: "/one_time_income", ...
  for (const Kind& k : kKinds) {
    const std::string path = fmt::format("/{}", k.table);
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
        HttpForm{"POST", path, "body"});
    table.add(
        command_name("update", k), {arg::integer("itemId"), arg::json("body")},
        [&k](const CommandContext& ctx, const Args& args) {
          return update_item(ctx, k, args.integer("itemId"), args.json("body"));
        },
        HttpForm{"PATCH", item_path, "body"});
    table.add(
        command_name("delete", k), {arg::integer("itemId")},
        [&k](const CommandContext& ctx, const Args& args) {
          // Completions recorded for the item stay in place.
          return delete_existing(ctx, command_name("delete", k), args.integer("itemId"),
                                 fmt::format("SELECT id FROM {} WHERE id = ?1", k.table), k.table,
                                 fmt::format("DELETE FROM {} WHERE id = ?1", k.table));
        },
        HttpForm{"DELETE", item_path});
  }
}

}  // namespace tillora

// Sandbox layer commands: a sandbox's own income streams and bills, and its
// cutoffs of income streams and stops of bills. Creates, updates and deletes
// are the record store's, lists the read side's; an update changes only the
// fields its body gives, by the item's field declaration. Nothing here ever
// changes a live row: an update or delete of a stream or bill acts only on an
// item of the named sandbox, and a cutoff or stop removal only on that
// sandbox's marker.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/sandbox_stops.h"
#include "db-writer/sandboxes.h"

#include <fmt/format.h>

namespace tillora {
namespace {

std::expected<sandboxes::SandboxStreamInput, Error> read_stream_input(const nlohmann::json& body) {
  auto f = read_recurring_fields(body);
  if (!f) return std::unexpected(f.error());
  return sandboxes::SandboxStreamInput{std::move(f->label),
                                       f->amount,
                                       std::move(f->frequency),
                                       std::move(f->start_month),
                                       body_text(body, "end_month"),
                                       body_integer(body, "deposit_account_id"),
                                       body_number(body, "escalation_rate")};
}

std::expected<sandboxes::SandboxBillInput, Error> read_bill_input(const nlohmann::json& body) {
  auto f = read_recurring_fields(body);
  if (!f) return std::unexpected(f.error());
  return sandboxes::SandboxBillInput{std::move(f->label),
                                     body_text(body, "category"),
                                     f->amount,
                                     std::move(f->frequency),
                                     std::move(f->start_month),
                                     body_text(body, "end_month"),
                                     body_integer(body, "pay_from_account_id")};
}

// A create of a stream or bill: the body is read, then the file opened and
// the store called with the input.
template <class Input, class Read, class Store>
CommandResult write_item(const CommandContext& ctx, const nlohmann::json& body, Read read, Store store) {
  std::expected<Input, Error> in = read(body);
  if (!in) return std::unexpected(in.error());
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(store(*db, *in));
}

// A delete of one item of a sandbox's layer, by the store's `erase`
// (sandbox, item); answers null.
CommandResult delete_layer_item(const CommandContext& ctx, const Args& args, const char* id_arg,
                                WriteResult<void> (*erase)(const sqlite::Connection&, std::int64_t, std::int64_t)) {
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_done(erase(*db, args.integer("sandboxId"), args.integer(id_arg)));
}

// The four commands of one item kind (income streams or bills).
template <class Input>
struct ItemCommands {
  const char* list;
  const char* create;
  const char* update;
  const char* remove;
  const char* id_arg;      // "streamId" / "billId"
  const char* segment;     // the path: /sandboxes/{sandboxId}/<segment>[/{<id_arg>}]
  lists::Rows (*read_list)(const sqlite::Connection&, std::int64_t);  // the sandbox's rows
  std::expected<Input, Error> (*read)(const nlohmann::json&);
  std::vector<BodyKey> body_keys;  // what `read` reads for a create
  std::span<const KeyColumn> fields;  // the item's fields, which an update reads by
  WriteResult<nlohmann::json> (*insert)(const sqlite::Connection&, std::int64_t, const Input&);
  WriteResult<nlohmann::json> (*change)(const sqlite::Connection&, std::int64_t, std::int64_t, RowPatch);
  WriteResult<void> (*erase)(const sqlite::Connection&, std::int64_t, std::int64_t);  // sandbox, item
};

// The paths of a layer's commands: the list's and the one item's.
std::string layer_path(const char* segment) { return fmt::format("/sandboxes/{{sandboxId}}/{}", segment); }
std::string layer_item_path(const char* segment, const char* id_arg) {
  return fmt::format("/sandboxes/{{sandboxId}}/{}/{{{}}}", segment, id_arg);
}

template <class Input>
void register_items(CommandTable& table, const ItemCommands<Input>& c) {
  const std::string path = layer_path(c.segment);
  const std::string item_path = layer_item_path(c.segment, c.id_arg);
  table.add(
      c.list, {arg::integer("sandboxId")},
      [c](const CommandContext& ctx, const Args& args) {
        return list_rows(ctx,
                         [&](const sqlite::Connection& db) { return c.read_list(db, args.integer("sandboxId")); });
      },
      HttpForm{"GET", path});
  table.add(
      c.create, {arg::integer("sandboxId"), arg::json("body")},
      [c](const CommandContext& ctx, const Args& args) {
        const std::int64_t sandbox = args.integer("sandboxId");
        return write_item<Input>(ctx, args.json("body"), c.read,
                                 [&](const sqlite::Connection& db, const Input& in) { return c.insert(db, sandbox, in); });
      },
      HttpForm{"POST", path, "body", {}, c.body_keys});
  table.add(
      c.update, {arg::integer("sandboxId"), arg::integer(c.id_arg), arg::json("body")},
      [c](const CommandContext& ctx, const Args& args) -> CommandResult {
        RowPatch patch = body_patch(args.json("body"), c.fields);
        auto db = open_command_rw(ctx);
        if (!db) return std::unexpected(db.error());
        return command_answer(
            c.change(*db, args.integer("sandboxId"), args.integer(c.id_arg), std::move(patch)));
      },
      HttpForm{"PATCH", item_path, "body", {}, update_body_keys(c.fields)});
  table.add(
      c.remove, {arg::integer("sandboxId"), arg::integer(c.id_arg)},
      [c](const CommandContext& ctx, const Args& args) { return delete_layer_item(ctx, args, c.id_arg, c.erase); },
      HttpForm{"DELETE", item_path});
}

// The three commands of one stop kind (income cutoffs or bill stops).
struct MarkerCommands {
  const char* list;
  const char* create;
  const char* remove;
  const char* id_arg;     // the delete's item argument
  const char* segment;    // the path: /sandboxes/{sandboxId}/<segment>[/{<id_arg>}]
  const char* id_key;     // the create body's item key
  const char* month_key;  // the create body's month key
  lists::Rows (*read_list)(const sqlite::Connection&, std::int64_t);  // the sandbox's rows
  WriteResult<nlohmann::json> (*set)(const sqlite::Connection&, std::int64_t, std::int64_t, std::string_view);
  WriteResult<void> (*unset)(const sqlite::Connection&, std::int64_t, std::int64_t);
};

void register_markers(CommandTable& table, const MarkerCommands& c) {
  table.add(
      c.list, {arg::integer("sandboxId")},
      [c](const CommandContext& ctx, const Args& args) {
        return list_rows(ctx,
                         [&](const sqlite::Connection& db) { return c.read_list(db, args.integer("sandboxId")); });
      },
      HttpForm{"GET", layer_path(c.segment)});
  table.add(
      c.create, {arg::integer("sandboxId"), arg::json("body")},
      [c](const CommandContext& ctx, const Args& args) -> CommandResult {
        const std::int64_t sandbox = args.integer("sandboxId");
        const nlohmann::json& body = args.json("body");
        const std::int64_t item = required_integer(body, c.id_key);
        std::string month = required_text(body, c.month_key);
        auto db = open_command_rw(ctx);
        if (!db) return std::unexpected(db.error());
        return command_answer(c.set(*db, sandbox, item, month));
      },
      HttpForm{"POST", layer_path(c.segment), "body", {},
               {BodyKey{c.id_key, BodyKind::integer, true, false}, BodyKey{c.month_key, BodyKind::text, true, false}}});
  // Removals answer null whatever they match, also for a sandbox that does not exist.
  table.add(
      c.remove, {arg::integer("sandboxId"), arg::integer(c.id_arg)},
      [c](const CommandContext& ctx, const Args& args) { return delete_layer_item(ctx, args, c.id_arg, c.unset); },
      HttpForm{"DELETE", layer_item_path(c.segment, c.id_arg)});
}

const ItemCommands<sandboxes::SandboxStreamInput> kStreams{
    "list_sandbox_streams",
    "create_sandbox_stream",
    "update_sandbox_stream",
    "delete_sandbox_stream",
    "streamId",
    "income_streams",
    lists::list_sandbox_streams,
    read_stream_input,
    create_body_keys(sandboxes::kSandboxStreamFields, {"label", "amount", "start_month"}),
    sandboxes::kSandboxStreamFields,
    sandboxes::insert_stream,
    sandboxes::update_stream,
    sandboxes::delete_stream,
};

const ItemCommands<sandboxes::SandboxBillInput> kBills{
    "list_sandbox_bills",
    "create_sandbox_bill",
    "update_sandbox_bill",
    "delete_sandbox_bill",
    "billId",
    "bills",
    lists::list_sandbox_bills,
    read_bill_input,
    create_body_keys(sandboxes::kSandboxBillFields, {"label", "amount", "start_month"}),
    sandboxes::kSandboxBillFields,
    sandboxes::insert_bill,
    sandboxes::update_bill,
    sandboxes::delete_bill,
};

const MarkerCommands kCutoffs{
    "list_sandbox_cutoffs",
    "create_sandbox_cutoff",
    "delete_sandbox_cutoff",
    "streamId",
    "cutoffs",
    "income_stream_id",
    "cutoff_month",
    lists::list_sandbox_cutoffs,
    sandboxes::set_cutoff,
    sandboxes::remove_cutoff,
};

const MarkerCommands kBillStops{
    "list_sandbox_bill_stops",
    "create_sandbox_bill_stop",
    "delete_sandbox_bill_stop",
    "billId",
    "bill_stops",
    "bill_id",
    "stop_month",
    lists::list_sandbox_bill_stops,
    sandboxes::set_bill_stop,
    sandboxes::remove_bill_stop,
};

}  // namespace

void register_sandbox_layers_commands(CommandTable& table) {
  register_items(table, kStreams);
  register_markers(table, kCutoffs);
  register_markers(table, kBillStops);
  register_items(table, kBills);
}

}  // namespace tillora

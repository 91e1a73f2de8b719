// Sandbox layer commands: a sandbox's own income streams and bills, and its
// cutoffs of income streams and stops of bills. Creates and updates are the
// record store's; lists and deletes carry their own SQL. Nothing here ever
// changes a live row: an update or delete of a stream or bill acts only on an
// item of the named sandbox, and a cutoff or stop removal only on that
// sandbox's marker.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/sandboxes.h"

namespace tillora {
namespace {

constexpr std::string_view kSandboxExists = "SELECT id FROM sandbox_sessions WHERE id = ?1";

std::expected<sandboxes::SandboxStreamInput, ApiError> read_stream_input(const nlohmann::json& body) {
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  auto amount = require_number(body, "amount");
  if (!amount) return std::unexpected(amount.error());
  auto frequency = body_text(body, "frequency").value_or("monthly");
  auto start = require_text(body, "start_month");
  if (!start) return std::unexpected(start.error());
  return sandboxes::SandboxStreamInput{std::move(*label),
                                       *amount,
                                       std::move(frequency),
                                       std::move(*start),
                                       body_text(body, "end_month"),
                                       body_integer(body, "deposit_account_id"),
                                       body_number(body, "escalation_rate")};
}

std::expected<sandboxes::SandboxBillInput, ApiError> read_bill_input(const nlohmann::json& body) {
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  auto amount = require_number(body, "amount");
  if (!amount) return std::unexpected(amount.error());
  auto frequency = body_text(body, "frequency").value_or("monthly");
  auto start = require_text(body, "start_month");
  if (!start) return std::unexpected(start.error());
  return sandboxes::SandboxBillInput{std::move(*label),    body_text(body, "category"),
                                     *amount,              std::move(frequency),
                                     std::move(*start),    body_text(body, "end_month"),
                                     body_integer(body, "pay_from_account_id")};
}

// A create or update of a stream or bill: the arguments are read, the file
// opened, the body read, then the store called with the input.
template <class Input, class Read, class Store>
CommandResult write_item(std::string_view command, const nlohmann::json& body, Read read, Store store) {
  auto db = open_command_rw();
  if (!db) return std::unexpected(db.error());
  std::expected<Input, ApiError> in = read(body);
  if (!in) return std::unexpected(in.error());
  return command_answer(command, store(*db, *in));
}

// A delete inside one sandbox: the sandbox must exist, then `check` (the
// item's ownership, or nothing), then `remove`; answers null.
template <class Check, class Remove>
CommandResult delete_in_sandbox(std::string_view command, std::int64_t sandbox_id, Check check, Remove remove) {
  auto db = open_command_rw();
  if (!db) return std::unexpected(db.error());
  return change_existing(
      *db, command, sandbox_id, kSandboxExists, "sandbox_session",
      [&]() -> WriteResult<void> {
        if (auto c = check(*db); !c) return c;
        return remove(*db);
      },
      []() -> WriteResult<nlohmann::json> { return nullptr; });
}

// Cutoff and stop removals answer null whatever they match, also for a
// sandbox that does not exist.
template <class Remove>
CommandResult delete_marker(std::string_view command, Remove remove) {
  auto db = open_command_rw();
  if (!db) return std::unexpected(db.error());
  auto done = [&]() -> WriteResult<nlohmann::json> {
    auto tx = Transaction::begin(*db);
    if (!tx) return std::unexpected(tx.error());
    if (auto r = remove(*db); !r) return std::unexpected(r.error());
    if (auto c = tx->commit(); !c) return std::unexpected(c.error());
    return nullptr;
  };
  return command_answer(command, done());
}

void register_stream_commands(CommandTable& table) {
  table.add("list_sandbox_streams", {arg::integer("sandboxId")}, [](const Args& args) {
    return list_rows("list_sandbox_streams",
                     "SELECT id, label, amount, frequency, start_month, end_month, deposit_account_id, "
                     "sandbox_session_id, escalation_rate FROM income_streams WHERE sandbox_session_id = ?1",
                     {args.integer("sandboxId")});
  });
  table.add("create_sandbox_stream", {arg::integer("sandboxId"), arg::json("body")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    return write_item<sandboxes::SandboxStreamInput>(
        "create_sandbox_stream", args.json("body"), read_stream_input,
        [&](const sqlite::Connection& db, const auto& in) { return sandboxes::insert_stream(db, sandbox, in); });
  });
  table.add("update_sandbox_stream", {arg::integer("sandboxId"), arg::integer("streamId"), arg::json("body")},
            [](const Args& args) {
              const std::int64_t sandbox = args.integer("sandboxId");
              const std::int64_t stream = args.integer("streamId");
              return write_item<sandboxes::SandboxStreamInput>(
                  "update_sandbox_stream", args.json("body"), read_stream_input,
                  [&](const sqlite::Connection& db, const auto& in) {
                    return sandboxes::update_stream(db, sandbox, stream, in);
                  });
            });
  table.add("delete_sandbox_stream", {arg::integer("sandboxId"), arg::integer("streamId")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    const std::int64_t stream = args.integer("streamId");
    // The schema's trigger removes the stream's amount changes with it.
    return delete_in_sandbox(
        "delete_sandbox_stream", sandbox,
        [&](const sqlite::Connection& db) { return sandboxes::require_own_stream(db, sandbox, stream); },
        [&](const sqlite::Connection& db) {
          return run(db, "DELETE FROM income_streams WHERE id = ?1 AND sandbox_session_id = ?2", {stream, sandbox});
        });
  });
}

void register_bill_commands(CommandTable& table) {
  table.add("list_sandbox_bills", {arg::integer("sandboxId")}, [](const Args& args) {
    return list_rows("list_sandbox_bills",
                     "SELECT id, label, default_amount, frequency, start_month, end_month, pay_from_account_id, "
                     "category, sandbox_session_id FROM bills WHERE sandbox_session_id = ?1",
                     {args.integer("sandboxId")});
  });
  table.add("create_sandbox_bill", {arg::integer("sandboxId"), arg::json("body")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    return write_item<sandboxes::SandboxBillInput>(
        "create_sandbox_bill", args.json("body"), read_bill_input,
        [&](const sqlite::Connection& db, const auto& in) { return sandboxes::insert_bill(db, sandbox, in); });
  });
  table.add("update_sandbox_bill", {arg::integer("sandboxId"), arg::integer("billId"), arg::json("body")},
            [](const Args& args) {
              const std::int64_t sandbox = args.integer("sandboxId");
              const std::int64_t bill = args.integer("billId");
              return write_item<sandboxes::SandboxBillInput>(
                  "update_sandbox_bill", args.json("body"), read_bill_input,
                  [&](const sqlite::Connection& db, const auto& in) {
                    return sandboxes::update_bill(db, sandbox, bill, in);
                  });
            });
  table.add("delete_sandbox_bill", {arg::integer("sandboxId"), arg::integer("billId")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    const std::int64_t bill = args.integer("billId");
    return delete_in_sandbox(
        "delete_sandbox_bill", sandbox,
        [&](const sqlite::Connection& db) { return sandboxes::require_own_bill(db, sandbox, bill); },
        [&](const sqlite::Connection& db) {
          return run(db, "DELETE FROM bills WHERE id = ?1 AND sandbox_session_id = ?2", {bill, sandbox});
        });
  });
}

void register_marker_commands(CommandTable& table) {
  table.add("list_sandbox_cutoffs", {arg::integer("sandboxId")}, [](const Args& args) {
    return list_rows("list_sandbox_cutoffs",
                     "SELECT id, item_id AS income_stream_id, effective_month, sandbox_session_id FROM amount_changes "
                     "WHERE item_type = 'income' AND kind = 'ends' AND sandbox_session_id = ?1 "
                     "ORDER BY effective_month",
                     {args.integer("sandboxId")});
  });
  table.add("create_sandbox_cutoff", {arg::integer("sandboxId"), arg::json("body")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    const nlohmann::json& body = args.json("body");
    auto db = open_command_rw();
    if (!db) return CommandResult(std::unexpected(db.error()));
    auto stream = require_integer(body, "income_stream_id");
    if (!stream) return CommandResult(std::unexpected(stream.error()));
    auto month = require_text(body, "cutoff_month");
    if (!month) return CommandResult(std::unexpected(month.error()));
    return command_answer("create_sandbox_cutoff", sandboxes::set_cutoff(*db, sandbox, *stream, *month));
  });
  table.add("delete_sandbox_cutoff", {arg::integer("sandboxId"), arg::integer("streamId")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    const std::int64_t stream = args.integer("streamId");
    return delete_marker("delete_sandbox_cutoff", [&](const sqlite::Connection& db) {
      return sandboxes::remove_cutoff(db, sandbox, stream);
    });
  });

  table.add("list_sandbox_bill_stops", {arg::integer("sandboxId")}, [](const Args& args) {
    return list_rows("list_sandbox_bill_stops",
                     "SELECT id, item_id AS bill_id, effective_month, sandbox_session_id FROM amount_changes "
                     "WHERE item_type = 'bill' AND kind = 'ends' AND sandbox_session_id = ?1 "
                     "ORDER BY effective_month",
                     {args.integer("sandboxId")});
  });
  table.add("create_sandbox_bill_stop", {arg::integer("sandboxId"), arg::json("body")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    const nlohmann::json& body = args.json("body");
    auto db = open_command_rw();
    if (!db) return CommandResult(std::unexpected(db.error()));
    auto bill = require_integer(body, "bill_id");
    if (!bill) return CommandResult(std::unexpected(bill.error()));
    auto month = require_text(body, "stop_month");
    if (!month) return CommandResult(std::unexpected(month.error()));
    return command_answer("create_sandbox_bill_stop", sandboxes::set_bill_stop(*db, sandbox, *bill, *month));
  });
  table.add("delete_sandbox_bill_stop", {arg::integer("sandboxId"), arg::integer("billId")}, [](const Args& args) {
    const std::int64_t sandbox = args.integer("sandboxId");
    const std::int64_t bill = args.integer("billId");
    return delete_marker("delete_sandbox_bill_stop", [&](const sqlite::Connection& db) {
      return sandboxes::remove_bill_stop(db, sandbox, bill);
    });
  });
}

}  // namespace

void register_sandbox_layers_commands(CommandTable& table) {
  register_stream_commands(table);
  register_marker_commands(table);
  register_bill_commands(table);
}

}  // namespace tillora

// The bill schedule commands: the list of every live schedule row, the
// user's base entries and month overrides, the change of one base entry, and
// the deletion of one entry together with a terminator it leaves with
// nothing to end.
#include "app/command_table.h"
#include "app/record_commands.h"
#include "db-writer/bill_schedule.h"
#include "db-writer/enum_check.h"

namespace tillora {
namespace {

CommandResult get_all_bill_schedules(const CommandContext& ctx, const Args&) {
  return list_rows(ctx, "get_all_bill_schedules", R"(
      SELECT id, item_id AS bill_id, effective_month, COALESCE(value, 0.0) AS amount, label, created_at,
             sandbox_session_id, CASE WHEN kind = 'resume' THEN 1 ELSE 0 END AS is_terminator, source, one_month
      FROM amount_changes
      WHERE item_type = 'bill' AND kind IN ('set', 'resume') AND sandbox_session_id IS NULL
      ORDER BY item_id, effective_month, one_month)");
}

// Reads `bill_id`, `effective_month` and `label` after the amount.
std::expected<bill_schedule::BillScheduleInput, ApiError> schedule_input(const nlohmann::json& body,
                                                                         std::optional<double> amount) {
  auto bill = require_integer(body, "bill_id");
  if (!bill) return std::unexpected(bill.error());
  auto month = require_text(body, "effective_month");
  if (!month) return std::unexpected(month.error());
  return bill_schedule::BillScheduleInput{*bill, std::move(*month), amount, body_text(body, "label")};
}

CommandResult create_bill_schedule(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  // The amount has three states: a number, null (a terminator), or a fault.
  const nlohmann::json* amount = body_value(body, "amount");
  if (amount == nullptr) return std::unexpected(api_error("amount required (null = terminator)"));
  if (!amount->is_null() && !amount->is_number()) return std::unexpected(api_error("amount must be a number or null"));
  auto in = schedule_input(body, amount->is_null() ? std::nullopt : std::optional<double>(amount->get<double>()));
  if (!in) return std::unexpected(in.error());
  return command_answer("create_bill_schedule", bill_schedule::insert_entry(*db, *in));
}

CommandResult set_month_override(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto bill = require_integer(body, "bill_id");
  if (!bill) return std::unexpected(bill.error());
  auto month = require_text(body, "effective_month");
  if (!month) return std::unexpected(month.error());
  auto amount = body_number(body, "amount");
  if (!amount) return std::unexpected(api_error("amount must be a number"));
  const bill_schedule::BillScheduleInput in{*bill, std::move(*month), amount, body_text(body, "label")};
  return command_answer("set_month_override", bill_schedule::set_month_override(*db, in));
}

// Only a live base entry ('set' or 'resume') is the user's to change here: a
// month override, a sandbox's row or another kind of change answers as not
// found, instead of reporting success for a row that was left alone.
CommandResult update_bill_schedule(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("entryId");
  const nlohmann::json& body = args.json("body");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  const auto amount = body_number(body, "amount");
  const auto label = body_text(body, "label");
  auto month = normalize_optional_month(body_text(body, "effective_month"));
  if (!month) return std::unexpected(command_error("update_bill_schedule", month.error()));
  return change_existing(
      *db, "update_bill_schedule", id,
      "SELECT id FROM amount_changes WHERE id = ?1 AND item_type = 'bill' AND sandbox_session_id IS NULL "
      "AND one_month = 0 AND kind IN ('set', 'resume')",
      "bill schedule entry",
      [&] {
        return run(*db, R"(
            UPDATE amount_changes SET
              value = COALESCE(?1, value),
              kind = CASE WHEN ?1 IS NOT NULL THEN 'set' ELSE kind END,
              source = CASE WHEN ?1 IS NOT NULL THEN 'user' ELSE source END,
              label = COALESCE(?2, label),
              effective_month = COALESCE(?3, effective_month)
            WHERE id = ?4 AND item_type = 'bill' AND (?1 IS NULL OR kind IN ('set', 'resume')))",
                   {nullable(amount), nullable(label), nullable(*month), id});
      },
      [&] { return bill_schedule::get_entry(*db, id); });
}

// Deleting a base 'set' can leave the terminator after it with nothing to
// end; that terminator goes too, unless an earlier 'set' still runs up to it.
WriteResult<void> delete_entry(const sqlite::Connection& db, std::int64_t id) {
  struct Deleted {
    std::int64_t bill;
    std::string month;
    bool removes_amount;  // a live base entry that is not a terminator
  };
  std::optional<Deleted> deleted;
  {
    auto st = db.prepare(
        "SELECT item_id, effective_month, kind = 'resume', sandbox_session_id, one_month "
        "FROM amount_changes WHERE id = ?1 AND item_type = 'bill'");
    if (!st) return std::unexpected(WriteError::sqlite(st.error()));
    if (auto b = st->bind(1, id); !b) return std::unexpected(WriteError::sqlite(b.error()));
    auto row = st->step();
    if (!row) return std::unexpected(WriteError::sqlite(row.error()));
    if (*row) {
      auto bill = st->column_int64(0);
      auto month = st->column_text(1);
      auto resume = st->column_int64(2);
      auto sandbox = st->column_optional_int64(3);
      auto one_month = st->column_int64(4);
      for (const sqlite::Error* e : {bill ? nullptr : &bill.error(), month ? nullptr : &month.error(),
                                     resume ? nullptr : &resume.error(), sandbox ? nullptr : &sandbox.error(),
                                     one_month ? nullptr : &one_month.error()})
        if (e != nullptr) return std::unexpected(WriteError::sqlite(*e));
      deleted = Deleted{*bill, *month, *resume == 0 && !*sandbox && *one_month == 0};
    }
  }
  if (auto r = run(db, "DELETE FROM amount_changes WHERE id = ?1 AND item_type = 'bill'", {id}); !r) return r;
  if (!deleted || !deleted->removes_amount) return {};

  std::optional<std::int64_t> terminator;
  {
    auto st = db.prepare(R"(
        SELECT id, kind = 'resume' FROM amount_changes
        WHERE item_type = 'bill' AND item_id = ?1 AND effective_month > ?2 AND sandbox_session_id IS NULL
          AND one_month = 0 AND kind IN ('set', 'resume')
        ORDER BY effective_month ASC LIMIT 1)");
    if (!st) return std::unexpected(WriteError::sqlite(st.error()));
    if (auto b = st->bind(1, deleted->bill); !b) return std::unexpected(WriteError::sqlite(b.error()));
    if (auto b = st->bind(2, deleted->month); !b) return std::unexpected(WriteError::sqlite(b.error()));
    auto row = st->step();
    if (!row) return std::unexpected(WriteError::sqlite(row.error()));
    if (*row) {
      auto next = st->column_int64(0);
      auto is_resume = st->column_int64(1);
      if (!next) return std::unexpected(WriteError::sqlite(next.error()));
      if (!is_resume) return std::unexpected(WriteError::sqlite(is_resume.error()));
      if (*is_resume != 0) terminator = *next;
    }
  }
  if (!terminator) return {};
  auto governing = bill_schedule::base_entry_at(db, deleted->bill, deleted->month);
  if (!governing) return std::unexpected(governing.error());
  if (*governing && !(*governing)->is_resume) return {};
  return run(db, "DELETE FROM amount_changes WHERE id = ?1", {*terminator});
}

CommandResult delete_bill_schedule(const CommandContext& ctx, const Args& args) {
  const std::int64_t id = args.integer("entryId");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  auto fail = [](const WriteError& e) { return std::unexpected(command_error("delete_bill_schedule", e)); };
  auto tx = Transaction::begin(*db);
  if (!tx) return fail(tx.error());
  if (auto r = delete_entry(*db, id); !r) return fail(r.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return nullptr;
}

}  // namespace

void register_bill_schedule_commands(CommandTable& table) {
  table.add("get_all_bill_schedules", {}, get_all_bill_schedules, HttpForm{"GET", "/bill_schedule/all"});
  table.add("create_bill_schedule", {arg::json("body")}, create_bill_schedule, HttpForm{"POST", "/bill_schedule", "body"});
  table.add("set_month_override", {arg::json("body")}, set_month_override, HttpForm{"POST", "/bill_schedule/month_override", "body"});
  table.add("update_bill_schedule", {arg::integer("entryId"), arg::json("body")}, update_bill_schedule, HttpForm{"PATCH", "/bill_schedule/{entryId}", "body"});
  table.add("delete_bill_schedule", {arg::integer("entryId")}, delete_bill_schedule, HttpForm{"DELETE", "/bill_schedule/{entryId}"});
}

}  // namespace tillora

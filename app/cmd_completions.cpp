// `mark_complete` and `mark_incomplete`: the ticks of a month's checklist. A
// bill paying into a card or a line of credit keeps what its row showed on
// its tick, in the same transaction (completions::tick_bill).
// The month argument is resolved before the database is opened and stored as
// "YYYY-MM-DD", day included; the checklist looks ticks up by the first day
// of the month, so a tick stored with another day ticks nothing.
#include "app/api_error.h"
#include "app/command_table.h"
#include "app/month_arg.h"
#include "app/openings.h"
#include "app/paid_figure.h"
#include "app/record_commands.h"
#include "db-writer/completions.h"

namespace tillora {
namespace {

struct Tick {
  sqlite::Connection db;
  std::string month;
};

// Path, then the month, then the opening.
std::expected<Tick, Error> prepare_tick(const CommandContext& ctx, const Args& args) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto month = resolve_month_arg(args.optional_text("month"), ctx.current_month());
  if (!month) return std::unexpected(month.error());
  auto db = open_rw_db(*path, ctx.today);
  if (!db) return std::unexpected(db.error());
  return Tick{std::move(*db), std::move(*month)};
}

std::vector<ArgSpec> tick_args() {
  return {arg::text("eventType"), arg::integer("eventId"), arg::optional_text("month")};
}

}  // namespace

void register_completions_commands(CommandTable& table) {
  table.add("mark_complete", tick_args(), [](const CommandContext& ctx, const Args& args) -> CommandResult {
    auto tick = prepare_tick(ctx, args);
    if (!tick) return std::unexpected(tick.error());
    return command_answer(completions::mark_complete(tick->db, args.text("eventType"), args.integer("eventId"),
                                                     tick->month, shown_payment_at(tick->db, ctx.current_month())));
  }, HttpForm{"POST", "/this_month/complete", std::nullopt, {{"event_type", "eventType", false}, {"event_id", "eventId", true}, {"month", "month", false}}});
  table.add("mark_incomplete", tick_args(), [](const CommandContext& ctx, const Args& args) -> CommandResult {
    auto tick = prepare_tick(ctx, args);
    if (!tick) return std::unexpected(tick.error());
    auto done =
        completions::mark_incomplete(tick->db, args.text("eventType"), args.integer("eventId"), tick->month);
    if (!done) return std::unexpected(done.error());
    return nullptr;
  }, HttpForm{"DELETE", "/this_month/complete", std::nullopt, {{"event_type", "eventType", false}, {"event_id", "eventId", true}, {"month", "month", false}}});
}

}  // namespace tillora

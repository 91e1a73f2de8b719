// `project` and `this_month`: the two commands that compute instead of store.
// Each reads on one read-only connection, taken when first needed (so a bad
// request month is reported before the file is touched), and writes its
// document straight to JSON text; nothing is written or migrated. A failed
// opening reads with the prefix of the step that needed the file.
#include "app/api_error.h"
#include "app/bills_applied.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "answers/projection_json.h"
#include "app/json_kinds.h"
#include "app/openings.h"
#include "db-writer/enum_check.h"
#include "schema/load_error.h"
#include "db-loader/readers.h"
#include "answers/this_month_json.h"
#include "db-loader/this_month_loader.h"
#include "engine/projection.h"
#include "engine/this_month.h"

#include <fmt/format.h>

#include <string_view>

namespace tillora {
namespace {

std::unexpected<Error> fail(std::string message) { return std::unexpected(to_api_error(std::move(message))); }
std::unexpected<Error> fail(ErrorRule rule, std::string field, std::string message) {
  return std::unexpected(api_refusal(rule, std::move(field), std::move(message)));
}

// The command's read-only connection, opened at its first use, with one read
// transaction over everything the command reads: one snapshot of the file,
// and its lock taken once rather than once per statement. `done` ends it
// before the computing starts, so no writer waits on it meanwhile.
class ReadConnection {
 public:
  explicit ReadConnection(std::string path) : path_(std::move(path)) {}
  ReadConnection(const ReadConnection&) = delete;
  ReadConnection& operator=(const ReadConnection&) = delete;
  ~ReadConnection() { done(); }

  std::expected<const sqlite::Connection*, Error> get() {
    if (!conn_) {
      auto opened = kept_readonly_connection(path_);  // in its read transaction
      if (!opened) return std::unexpected(opened.error());
      conn_.emplace(std::move(*opened));
    }
    return &*conn_;
  }

  // Ends the transaction (nothing was written) and gives the connection back.
  void done() {
    if (conn_ && !conn_->exec("ROLLBACK")) conn_->forget();
    conn_.reset();
  }

 private:
  std::string path_;
  std::optional<PooledConnection> conn_;
};

// Runs `read` on the connection; a failure, of the opening or of the read,
// is the read's error at the step that needed the file.
template <typename Read>
auto read_with(ReadConnection& db, std::string_view step, Read read)
    -> std::expected<typename decltype(read(std::declval<const sqlite::Connection&>()))::value_type, Error> {
  auto at_step = [step](const Error& e) {
    Error out = e;
    out.step = step;
    return std::unexpected(std::move(out));
  };
  auto conn = db.get();
  if (!conn) return at_step(conn.error());
  auto got = read(**conn);
  if (!got) return at_step(got.error());
  return std::move(*got);
}

WrittenResult project(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& req = args.json("req");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  ReadConnection db(*path);

  Date start = ctx.current_month();
  if (auto text = body_text(req, "start_month")) {
    auto parsed = parse_request_month(*text);
    if (!parsed) return fail(ErrorRule::bad_month, "start_month", fmt::format("bad start_month: {}", parsed.error()));
    start = *parsed;
  }

  Date end;
  if (auto text = body_text(req, "end_month")) {
    auto parsed = parse_request_month(*text);
    if (!parsed) return fail(ErrorRule::bad_month, "end_month", fmt::format("bad end_month: {}", parsed.error()));
    end = *parsed;
  } else {
    // Only a request without a usable end reads the horizon year.
    auto year = read_with(db, "settings", [](const sqlite::Connection& c) { return read_projection_end_year(c); });
    if (!year) return std::unexpected(year.error());
    // std::chrono::year holds a short: test the range before constructing one.
    if (*year < int(std::chrono::year::min()) || *year > int(std::chrono::year::max()))
      return fail(fmt::format("invalid end year: {}", *year));
    end = Date{std::chrono::year{int(*year)}, std::chrono::January, std::chrono::day{1}};
  }

  if (std::chrono::sys_days{end} <= std::chrono::sys_days{start})
    return fail(ErrorRule::too_early, "end_month", "end_month must be after start_month");

  const std::string bills_form = body_text(req, "bills_applied").value_or(std::string(kAllBills));
  if (auto known = check_one_of("bills_applied", bills_form, kBillsAppliedForms); !known)
    return std::unexpected(known.error());

  const std::optional<Id> sandbox = body_integer(req, "sandbox_id");
  const MonthRange run{first_of_month(start), first_of_month(end)};
  auto inputs = read_with(db, "load projection",
                          [&](const sqlite::Connection& c) { return load_inputs(c, start, run, sandbox); });
  if (!inputs) return std::unexpected(inputs.error());
  db.done();
  return projection_json_text(run_projection(*inputs, start, end, sandbox, listed_bills(*inputs, bills_form)));
}

WrittenResult this_month(const CommandContext& ctx, const Args& args) {
  const std::optional<std::string> month = args.optional_text("month");
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  ReadConnection db(*path);

  const Date current = ctx.current_month();
  Date selected = current;
  if (month) {
    auto parsed = parse_request_month(*month);
    if (!parsed) return fail(ErrorRule::bad_month, "month", fmt::format("bad month: {}", parsed.error()));
    selected = *parsed;
  }

  // The live model is read once: the forecast runs on it, then the checklist
  // takes it over beside the rows only the checklist reads.
  ThisMonthInputs checklist;
  auto inputs = read_with(db, "load this_month",
                          [&](const sqlite::Connection& c) { return load_month_model(c, checklist, selected, current); });
  if (!inputs) return std::unexpected(inputs.error());
  db.done();

  return this_month_json_text(month_checklist(checklist, std::move(*inputs), selected, current));
}

}  // namespace

void register_projection_commands(CommandTable& table) {
  table.add_written("project", {arg::json("req")}, project, HttpForm{"POST", "/projection", "req", {}, {BodyKey{"start_month", BodyKind::text}, BodyKey{"end_month", BodyKind::text}, BodyKey{"sandbox_id", BodyKind::integer}, BodyKey{"bills_applied", BodyKind::text}}, /*writes_nothing=*/true});
  table.add_written("this_month", {arg::optional_text("month")}, this_month, HttpForm{"GET", "/this_month", std::nullopt, {{"month", "month", false}}});
}

}  // namespace tillora

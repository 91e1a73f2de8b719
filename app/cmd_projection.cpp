// `project` and `this_month`: the two commands that compute instead of store.
// Neither opens a connection itself: each loader opens the file read-only,
// reads and closes, so the openings of one call follow each other and never
// overlap, and nothing is written or migrated.
#include "app/command_table.h"
#include "db-loader/projection_json.h"
#include "db-loader/readers.h"
#include "db-loader/this_month_json.h"
#include "db-loader/this_month_loader.h"
#include "engine/projection.h"
#include "engine/this_month.h"

#include <fmt/format.h>

namespace tillora {
namespace {

CommandResult fail(std::string message) { return std::unexpected(to_api_error(std::move(message))); }

CommandResult project(const Args& args) {
  const nlohmann::json& req = args.json("req");
  auto path = command_db_path();
  if (!path) return std::unexpected(path.error());

  Date start = current_month_start();
  if (auto text = body_text(req, "start_month")) {
    auto parsed = parse_month(*text);
    if (!parsed) return fail(fmt::format("bad start_month: {}", parsed.error()));
    start = *parsed;
  }

  Date end;
  if (auto text = body_text(req, "end_month")) {
    auto parsed = parse_month(*text);
    if (!parsed) return fail(fmt::format("bad end_month: {}", parsed.error()));
    end = *parsed;
  } else {
    // Only a request without a usable end reads the horizon year.
    auto year = read_projection_end_year(*path);
    if (!year) return fail(fmt::format("settings: {}", load_error_display(year.error())));
    // std::chrono::year holds a short: test the range before constructing one.
    if (*year < int(std::chrono::year::min()) || *year > int(std::chrono::year::max()))
      return fail(fmt::format("invalid end year: {}", *year));
    end = Date{std::chrono::year{int(*year)}, std::chrono::January, std::chrono::day{1}};
  }

  if (std::chrono::sys_days{end} <= std::chrono::sys_days{start}) return fail("end_month must be after start_month");

  const std::optional<Id> sandbox = body_integer(req, "sandbox_id");
  auto inputs = load_projection_inputs(*path, start, sandbox);
  if (!inputs) return fail(fmt::format("load projection: {}", load_error_display(inputs.error())));
  return nlohmann::json::parse(projection_json_text(run_projection(*inputs, start, end, sandbox)));
}

CommandResult this_month(const Args& args) {
  const std::optional<std::string> month = args.optional_text("month");
  auto path = command_db_path();
  if (!path) return std::unexpected(path.error());

  const Date current = current_month_start();
  Date selected = current;
  if (month) {
    auto parsed = parse_month(*month);
    if (!parsed) return fail(fmt::format("bad month: {}", parsed.error()));
    selected = *parsed;
  }

  auto checklist = load_this_month_inputs(*path);
  if (!checklist) return fail(fmt::format("load this_month: {}", load_error_display(checklist.error())));
  auto inputs = load_projection_inputs(*path, current, std::nullopt);
  if (!inputs) return fail(fmt::format("load projection for this_month: {}", load_error_display(inputs.error())));

  // The forecast always starts at the current month; a past month or a date
  // that is not a first of month finds no projection and is built without one.
  const Date last = std::chrono::sys_days{selected} > std::chrono::sys_days{current} ? selected : current;
  const ProjectionResult forecast = run_projection(*inputs, current, last, std::nullopt);
  auto found = forecast.months.find(selected);
  const MonthProjection* projection = found == forecast.months.end() ? nullptr : &found->second;
  return nlohmann::json::parse(this_month_json_text(build_this_month(*checklist, selected, current, projection)));
}

}  // namespace

void register_projection_commands(CommandTable& table) {
  table.add("project", {arg::json("req")}, project);
  table.add("this_month", {arg::optional_text("month")}, this_month);
}

}  // namespace tillora

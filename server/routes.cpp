#include "server/routes.h"

namespace tillora::server {
namespace {

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  if (!path.empty() && path.front() == '/') i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

Route r(std::string method, std::string path, std::string command, std::optional<std::string> body = std::nullopt,
        std::vector<QueryParam> query = {}) {
  return Route{std::move(method), std::move(path), std::move(command), std::move(body), std::move(query)};
}

const QueryParam kSandbox{"sandbox_id", "sandboxId", true};

std::vector<Route> build() {
  const std::string B = "body";
  std::vector<QueryParam> complete = {{"event_type", "eventType", false},
                                      {"event_id", "eventId", true},
                                      {"month", "month", false}};
  return {
      r("GET", "/settings", "get_settings"),
      r("PATCH", "/settings", "update_settings", B),
      r("GET", "/accounts", "list_accounts"),
      r("POST", "/accounts", "create_account", B),
      r("PATCH", "/accounts/{accountId}", "update_account", B),
      r("DELETE", "/accounts/{accountId}", "delete_account"),
      r("PUT", "/accounts/{accountId}/balance", "update_balance", B),
      r("GET", "/scenarios", "list_scenarios"),
      r("POST", "/scenarios", "create_scenario", B),
      r("PATCH", "/scenarios/{scenarioId}", "update_scenario", B),
      r("DELETE", "/scenarios/{scenarioId}", "delete_scenario"),
      r("GET", "/income_streams", "list_income_streams"),
      r("GET", "/scenarios/{scenarioId}/income_streams", "list_scenario_income_streams"),
      r("POST", "/income_streams", "create_income_stream", B),
      r("PATCH", "/income_streams/{streamId}", "update_income_stream", B),
      r("DELETE", "/income_streams/{streamId}", "delete_income_stream"),
      r("GET", "/income_streams/{streamId}/adjustments", "list_adjustments"),
      r("POST", "/income_adjustments", "create_income_adjustment", B),
      r("PATCH", "/income_adjustments/{adjId}", "update_income_adjustment", B),
      r("DELETE", "/income_adjustments/{adjId}", "delete_income_adjustment"),
      r("GET", "/scenario_switches", "list_switches", std::nullopt, {kSandbox}),
      r("POST", "/scenario_switches", "create_scenario_switch", B),
      r("PATCH", "/scenario_switches/{switchId}", "update_scenario_switch", B),
      r("DELETE", "/scenario_switches/{switchId}", "delete_scenario_switch"),
      r("GET", "/bills", "list_bills"),
      r("POST", "/bills", "create_bill", B),
      r("PATCH", "/bills/{billId}", "update_bill", B),
      r("DELETE", "/bills/{billId}", "delete_bill"),
      r("GET", "/accounts/{accountId}/statement_window", "get_statement_window"),
      r("POST", "/accounts/{accountId}/statement_window", "set_statement_window", B),
      r("POST", "/bills/{billId}/toggle_lock", "toggle_bill_lock"),
      r("GET", "/bills/{billId}/spending", "list_spending", std::nullopt, {{"month", "month", false}}),
      r("POST", "/bills/{billId}/spending", "create_spending", B),
      r("DELETE", "/bills/{billId}/spending/{entryId}", "delete_spending"),
      r("GET", "/bills/{billId}/overrides", "list_overrides"),
      r("PUT", "/bills/{billId}/overrides/{monthNumber}", "upsert_bill_override", B),
      r("DELETE", "/bills/{billId}/overrides/{monthNumber}", "delete_bill_override"),
      r("GET", "/one_time_income", "list_one_time_income", std::nullopt, {kSandbox}),
      r("POST", "/one_time_income", "create_one_time_income", B),
      r("PATCH", "/one_time_income/{itemId}", "update_one_time_income", B),
      r("DELETE", "/one_time_income/{itemId}", "delete_one_time_income"),
      r("GET", "/one_time_expenses", "list_one_time_expenses", std::nullopt, {kSandbox}),
      r("POST", "/one_time_expenses", "create_one_time_expense", B),
      r("PATCH", "/one_time_expenses/{itemId}", "update_one_time_expense", B),
      r("DELETE", "/one_time_expenses/{itemId}", "delete_one_time_expense"),
      r("GET", "/one_time_transfers", "list_one_time_transfers", std::nullopt, {kSandbox}),
      r("POST", "/one_time_transfers", "create_one_time_transfer", B),
      r("PATCH", "/one_time_transfers/{itemId}", "update_one_time_transfer", B),
      r("DELETE", "/one_time_transfers/{itemId}", "delete_one_time_transfer"),
      r("GET", "/milestones", "list_milestones"),
      r("POST", "/milestones", "create_milestone", B),
      r("PATCH", "/milestones/{milestoneId}", "update_milestone", B),
      r("DELETE", "/milestones/{milestoneId}", "delete_milestone"),
      r("GET", "/sandboxes", "list_sandboxes"),
      r("POST", "/sandboxes", "create_sandbox", B),
      r("PATCH", "/sandboxes/{sandboxId}", "update_sandbox", B),
      r("DELETE", "/sandboxes/{sandboxId}", "delete_sandbox"),
      r("POST", "/sandboxes/{sandboxId}/duplicate", "duplicate_sandbox", B),
      r("GET", "/sandboxes/{sandboxId}/income_streams", "list_sandbox_streams"),
      r("POST", "/sandboxes/{sandboxId}/income_streams", "create_sandbox_stream", B),
      r("PATCH", "/sandboxes/{sandboxId}/income_streams/{streamId}", "update_sandbox_stream", B),
      r("DELETE", "/sandboxes/{sandboxId}/income_streams/{streamId}", "delete_sandbox_stream"),
      r("GET", "/sandboxes/{sandboxId}/cutoffs", "list_sandbox_cutoffs"),
      r("POST", "/sandboxes/{sandboxId}/cutoffs", "create_sandbox_cutoff", B),
      r("DELETE", "/sandboxes/{sandboxId}/cutoffs/{streamId}", "delete_sandbox_cutoff"),
      r("GET", "/sandboxes/{sandboxId}/bill_stops", "list_sandbox_bill_stops"),
      r("POST", "/sandboxes/{sandboxId}/bill_stops", "create_sandbox_bill_stop", B),
      r("DELETE", "/sandboxes/{sandboxId}/bill_stops/{billId}", "delete_sandbox_bill_stop"),
      r("GET", "/sandboxes/{sandboxId}/bills", "list_sandbox_bills"),
      r("POST", "/sandboxes/{sandboxId}/bills", "create_sandbox_bill", B),
      r("PATCH", "/sandboxes/{sandboxId}/bills/{billId}", "update_sandbox_bill", B),
      r("DELETE", "/sandboxes/{sandboxId}/bills/{billId}", "delete_sandbox_bill"),
      r("POST", "/projection", "project", "req"),
      r("GET", "/this_month", "this_month", std::nullopt, {{"month", "month", false}}),
      r("POST", "/this_month/complete", "mark_complete", std::nullopt, complete),
      r("DELETE", "/this_month/complete", "mark_incomplete", std::nullopt, complete),
      r("GET", "/bill_schedule/all", "get_all_bill_schedules"),
      r("POST", "/bill_schedule", "create_bill_schedule", B),
      r("POST", "/bill_schedule/month_override", "set_month_override", B),
      r("PATCH", "/bill_schedule/{entryId}", "update_bill_schedule", B),
      r("DELETE", "/bill_schedule/{entryId}", "delete_bill_schedule"),
      r("POST", "/charts", "create_chart", B),
      r("PATCH", "/charts/{chartId}", "update_chart", B),
      r("DELETE", "/charts/{chartId}", "delete_chart"),
      r("POST", "/charts/{chartId}/series", "add_chart_series", B),
      r("DELETE", "/charts/{chartId}/series/{seriesId}", "delete_chart_series"),
      r("POST", "/strategy/preview", "strategy_preview", B),
      r("POST", "/strategy/apply", "strategy_apply", B),
      r("DELETE", "/strategy", "strategy_clear"),
      r("GET", "/strategy", "get_strategy_config"),
      r("PATCH", "/accounts/{accountId}/cc_mode", "cc_set_mode", B),
  };
}

}  // namespace

const std::vector<Route>& routes() {
  static const std::vector<Route> table = build();
  return table;
}

std::optional<Match> match_route(std::string_view method, std::string_view path) {
  const auto want = segments(path);
  for (const Route& route : routes()) {
    if (route.method != method) continue;
    const auto pattern = segments(route.path);
    if (pattern.size() != want.size()) continue;
    Match m{&route, {}};
    bool ok = true;
    for (std::size_t i = 0; i < pattern.size() && ok; ++i) {
      const auto p = pattern[i];
      if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
        if (want[i].empty()) ok = false;
        else m.path_params.emplace_back(std::string(p.substr(1, p.size() - 2)), std::string(want[i]));
      } else {
        ok = p == want[i];
      }
    }
    if (ok) return m;
  }
  return std::nullopt;
}

nlohmann::json identifier_value(const std::string& text) {
  auto v = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (v.is_number()) return v;
  return text;
}

}  // namespace tillora::server

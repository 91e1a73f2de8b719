// The realistic model of realistic_model.h stored in a real database file, made
// the way the interface makes it: a fresh database, then one command per
// record (accounts, with the cards' payment bills they bring; bills; their
// amount schedules; scenarios and switches; income streams and adjustments;
// one-time items; ticks). The file then carries what a user's file of that
// size carries, schema and indexes included.
#pragma once

#include "app/bootstrap.h"
#include "app/dispatch.h"
#include "engine/testdata/realistic_model.h"

#include <sstream>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace tillora::bench {

// Runs one command through the dispatch; a refusal ends the seeding.
inline nlohmann::json seed_call(std::string_view command, const nlohmann::json& args) {
  Answer a = dispatch(command, args);
  if (!a.ok()) throw std::runtime_error(std::string(command) + ": " + a.message());
  return a.json();
}

// Creates the file at `path` (which must not exist) and fills it with
// build_model(scale, span). Commands find the file through TILLORA_DB, which
// is left pointing at it.
inline void seed_realistic_database(const std::string& path, int scale, int span) {
  using nlohmann::json;
  if (setenv("TILLORA_DB", path.c_str(), 1) != 0) throw std::runtime_error("setenv TILLORA_DB");
  std::ostringstream told;
  if (bootstrap_database(context_at(path), told).problem != StartupProblem::none)
    throw std::runtime_error("creating the database failed: " + told.str());
  const ProjectionInputs in = build_model(scale, span);
  auto month = [](const Month& m) { return month_key(m); };

  std::map<Id, Id> account, bill, stream;  // model id -> stored id
  for (const auto& [id, a] : in.accounts) {
    json body = {{"name", a.name}, {"type", a.type}, {"current_balance", a.current_balance}};
    if (a.interest_rate) body["interest_rate"] = *a.interest_rate;
    if (a.cc_payment_type) body["cc_payment_type"] = *a.cc_payment_type;
    if (a.loc_payment_type) body["loc_payment_type"] = *a.loc_payment_type;
    if (a.type == "credit_card" || a.type == "line_of_credit") {
      body["cc_payment_account_id"] = account.at(1);
      body["cc_fixed_amount"] = 150;
    }
    account[id] = seed_call("create_account", {{"body", body}})["id"];
  }
  seed_call("update_settings", {{"body", {{"default_account_id", account.at(*in.default_account_id)}}}});

  for (const auto& [id, s] : in.scenarios)
    if (id != in.baseline_scenario_id) seed_call("create_scenario", {{"body", {{"name", s.name}}}});
  for (const ScenarioSwitch& s : in.scenario_switches)
    seed_call("create_scenario_switch",
              {{"body", {{"to_scenario_id", s.to_scenario_id}, {"switch_month", month(s.switch_month)}}}});

  for (const Bill& b : in.bills) {
    json body = {{"label", b.label},
                 {"default_amount", b.default_amount},
                 {"frequency", b.frequency},
                 {"start_month", month(b.start_month)},
                 {"pay_from_account_id", account.at(*b.pay_from_account_id)},
                 {"is_seasonal", b.is_seasonal ? 1 : 0},
                 {"is_envelope", b.is_envelope ? 1 : 0}};
    if (b.end_month) body["end_month"] = month(*b.end_month);
    if (b.pay_to_account_id) body["pay_to_account_id"] = account.at(*b.pay_to_account_id);
    if (b.escalation_rate) body["escalation_rate"] = *b.escalation_rate;
    bill[b.id] = seed_call("create_bill", {{"body", body}})["id"];
  }
  for (const auto& [id, months] : in.monthly_overrides)
    for (const auto& [number, amount] : months)
      seed_call("upsert_bill_override",
                {{"billId", bill.at(id)}, {"monthNumber", number}, {"body", {{"amount", amount}}}});
  // The schedule keeps one entry per bill, month and kind of entry: a later
  // change of the model in the same month replaces the earlier one.
  for (const auto& [id, changes] : in.bill_changes)
    for (const AmountChange& c : changes) {
      json body = {{"bill_id", bill.at(id)}, {"effective_month", month(c.effective_month)}};
      if (c.one_month) {
        body["amount"] = std::abs(c.value);
        seed_call("set_month_override", {{"body", body}});
      } else {
        body["amount"] = c.kind == AmountChangeKind::resume ? json(nullptr) : json(std::abs(c.value));
        seed_call("create_bill_schedule", {{"body", body}});
      }
    }

  for (const IncomeStream& s : in.income_streams) {
    json body = {{"scenario_id", s.scenario_id},   {"label", "Stream " + std::to_string(s.id)},
                 {"amount", s.amount},             {"frequency", s.frequency},
                 {"start_month", month(s.start_month)}, {"deposit_account_id", account.at(*s.deposit_account_id)}};
    stream[s.id] = seed_call("create_income_stream", {{"body", body}})["id"];
  }
  for (const auto& [id, changes] : in.income_changes)
    for (const AmountChange& c : changes)
      seed_call("create_income_adjustment", {{"body",
                                              {{"income_stream_id", stream.at(id)},
                                               {"effective_month", month(c.effective_month)},
                                               {"new_amount", std::abs(c.value) * 10}}}});

  for (const OneTimeIncome& i : in.one_time_income)
    seed_call("create_one_time_income", {{"body",
                                          {{"label", *i.label},
                                           {"amount", i.amount},
                                           {"planned_month", month(i.planned_month)},
                                           {"deposit_account_id", account.at(*i.deposit_account_id)}}}});
  for (const OneTimeExpense& e : in.one_time_expenses)
    seed_call("create_one_time_expense", {{"body",
                                           {{"label", *e.label},
                                            {"amount", e.amount},
                                            {"planned_month", month(e.planned_month)},
                                            {"pay_from_account_id", account.at(*e.pay_from_account_id)}}}});
  for (const OneTimeTransfer& t : in.one_time_transfers)
    seed_call("create_one_time_transfer", {{"body",
                                            {{"label", *t.label},
                                             {"amount", t.amount},
                                             {"planned_month", month(t.planned_month)},
                                             {"from_account_id", account.at(*t.from_account_id)},
                                             {"to_account_id", account.at(*t.to_account_id)}}}});

  for (const EventCompletion& c : in.completions)
    if (c.event_type == "bill")
      seed_call("mark_complete",
                {{"eventType", "bill"}, {"eventId", bill.at(c.event_id)}, {"month", month(c.month)}});
}

// The first four active cards of an account list that can be planned
// (minimum or fixed mode), in the list's order: what Prune's benchmarks plan.
inline nlohmann::json plannable_cards(const nlohmann::json& accounts) {
  nlohmann::json ids = nlohmann::json::array();
  for (const nlohmann::json& a : accounts) {
    const std::string mode =
        a.value("cc_payment_type", nlohmann::json()).is_string() ? a["cc_payment_type"].get<std::string>() : "";
    if (a["type"] == "credit_card" && a["is_active"] == 1 && (mode == "minimum" || mode == "fixed") && ids.size() < 4)
      ids.push_back(a["id"]);
  }
  return ids;
}

}  // namespace tillora::bench

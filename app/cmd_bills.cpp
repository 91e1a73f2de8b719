// The bill commands: `list_bills` (active live bills, with the payment that a
// computed-payment card or credit line needs now, and whether the bill is
// its account's payment bill), `create_bill`,
// `update_bill` and `delete_bill`.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/openings.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/required_keys.h"
#include "db-writer/bills.h"
#include "db-writer/cc_logic.h"
#include "engine/debt_payment.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tillora {
namespace {

// ---- list_bills -------------------------------------------------------------

// The payment the account needs this month, rounded to cents.
double computed_payment(const lists::OwedAccount& a) { return mode_payment(a.mode, a.owed, (a.rate / 12) * a.owed); }

nlohmann::json money(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

// The live bills, each with the amount it shows: the computed payment of
// the account it pays into when the system computes that, else its default.
lists::Rows bills_with_payments(const sqlite::Connection& db) {
  auto accounts = lists::owed_accounts(db);
  if (!accounts) return std::unexpected(accounts.error());
  auto rows = lists::list_bills(db);
  if (!rows) return rows;
  // Which bill is an account's payment bill is the record store's rule; the
  // page reads it here rather than deciding it again.
  std::map<std::int64_t, std::optional<std::int64_t>> payment_bills;
  for (auto& row : *rows) {
    const auto& to = row["pay_to_account_id"];
    bool is_payment_bill = false;
    if (to.is_number_integer()) {
      const std::int64_t acct = to.get<std::int64_t>();
      auto known = payment_bills.find(acct);
      if (known == payment_bills.end()) {
        auto found = cc_logic::find_payment_bill(db, acct);
        if (!found) return std::unexpected(found.error());
        known = payment_bills.emplace(acct, *found).first;
      }
      is_payment_bill = known->second && row["id"] == *known->second;
    }
    row["is_payment_bill"] = is_payment_bill;
    auto it = to.is_number_integer() ? accounts->find(to.get<std::int64_t>()) : accounts->end();
    if (it != accounts->end()) {
      const double p = computed_payment(it->second);
      row["computed_payment"] = money(p);
      row["display_amount"] = money(p);
    } else {
      const auto& amount = row["default_amount"];
      row["display_amount"] = amount.is_number() ? amount.get<double>() : 0.0;
    }
  }
  return std::move(*rows);
}

CommandResult list_bills(const CommandContext& ctx, const Args&) {
  return list_rows(ctx, bills_with_payments);
}

// ---- create_bill --------------------------------------------------------------

CommandResult create_bill(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");

  if (auto r = check_numbers(body); !r) return std::unexpected(r.error());
  bills::NewBill b;
  auto label = require_text(body, "label");
  if (!label) return std::unexpected(label.error());
  b.label = std::move(*label);
  b.category = body_text(body, "category");
  auto amount = require_number(body, "default_amount");
  if (!amount) return std::unexpected(amount.error());
  b.default_amount = *amount;
  b.frequency = body_text(body, "frequency").value_or("monthly");
  auto start = require_text(body, "start_month");
  if (!start) return std::unexpected(start.error());
  b.start_month = std::move(*start);
  b.end_month = body_text(body, "end_month");
  b.is_seasonal = body_integer(body, "is_seasonal").value_or(0);
  b.pay_from_account_id = body_integer(body, "pay_from_account_id");
  b.pay_to_account_id = body_integer(body, "pay_to_account_id");
  b.is_active = body_integer(body, "is_active").value_or(1);
  b.sort_order = body_integer(body, "sort_order").value_or(0);
  b.loan_is_amortized = body_integer(body, "loan_is_amortized").value_or(0);
  b.loan_original_principal = body_number(body, "loan_original_principal");
  b.loan_annual_rate = body_number(body, "loan_annual_rate");
  b.loan_term_months = body_integer(body, "loan_term_months");
  b.loan_origination_date = body_text(body, "loan_origination_date");
  b.escalation_rate = body_number(body, "escalation_rate");
  b.is_envelope = body_integer(body, "is_envelope").value_or(0);
  b.notes = body_text(body, "notes");
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(bills::insert_bill(*db, b));
}

// ---- update_bill and delete_bill ------------------------------------------

CommandResult update_bill(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");
  auto p = body_patch(body, bills::kBillFields);
  if (!p) return std::unexpected(p.error());
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(bills::update_bill(*db, args.integer("billId"), std::move(*p)));
}

}  // namespace

void register_bills_commands(CommandTable& table) {
  table.add("list_bills", {}, list_bills, HttpForm{"GET", "/bills"});
  table.add("create_bill", {arg::json("body")}, create_bill, HttpForm{"POST", "/bills", "body", {}, create_body_keys(bills::kBillFields, {"label", "default_amount", "start_month"})});
  table.add("update_bill", {arg::integer("billId"), arg::json("body")}, update_bill, HttpForm{"PATCH", "/bills/{billId}", "body", {}, update_body_keys(bills::kBillFields)});
  add_delete_by_id(table, "delete_bill", "billId", bills::delete_bill, HttpForm{"DELETE", "/bills/{billId}"});
}

}  // namespace tillora

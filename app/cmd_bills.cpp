// The bill commands: `list_bills` (active live bills, with the payment that a
// computed-payment card or credit line needs now, and whether the bill is
// its account's payment bill), `create_bill`,
// `update_bill` and `delete_bill`.
#include "app/api_error.h"
#include "app/body_keys.h"
#include "app/command_table.h"
#include "app/json_kinds.h"
#include "app/openings.h"
#include "answers/row_objects_text.h"
#include "app/record_commands.h"
#include "db-loader/lists.h"
#include "app/body_patch.h"
#include "db-writer/bills.h"
#include "db-writer/payment_bill.h"
#include "engine/debt_payment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace tillora {
namespace {

// ---- list_bills -------------------------------------------------------------

// The payment the account needs this month, rounded to cents.
double computed_payment(const lists::OwedAccount& a) { return mode_payment_on(a.mode, a.rate, a.owed); }

// The live bills, each with the amount it shows: the computed payment of
// the account it pays into when the system computes that, else its default.
// Written as text while the rows are read: at thousands of bills, building the
// rows as values first cost several times the text itself.
WrittenResult list_bills(const CommandContext& ctx, const Args&) {
  auto path = command_db_path(ctx);
  if (!path) return std::unexpected(path.error());
  auto db = open_readonly_db(*path);
  if (!db) return std::unexpected(db.error());
  auto accounts = lists::owed_accounts(*db);
  if (!accounts) return std::unexpected(accounts.error());

  enum Extra : std::size_t { kComputedPayment, kDisplayAmount, kIsPaymentBill };
  // Room for the whole text at once, a little more than the last answer
  // took: grown step by step, a text of megabytes was copied again at each
  // step and its fresh pages faulted in twice.
  static std::atomic<std::size_t> last_size{64 * 1024};
  const std::size_t room = last_size.load(std::memory_order_relaxed);
  RowObjectsText text({"computed_payment", "display_amount", "is_payment_bill"}, room + room / 8);
  // Which bill is an account's payment bill is the record store's rule; the
  // page reads it here rather than deciding it again. Asked once an account.
  std::map<std::int64_t, std::optional<std::int64_t>> payment_bills;
  std::optional<Error> failed;
  int id_column = -1, to_column = -1, amount_column = -1;
  auto written = lists::each_listed_bill(*db, [&](Cols& c) {
    if (to_column < 0)
      for (int i = 0; i < c.size(); ++i) {
        const std::string name = c.name(i);
        if (name == "id") id_column = i;
        if (name == "pay_to_account_id") to_column = i;
        if (name == "default_amount") amount_column = i;
      }
    std::optional<double> payment;
    bool is_payment_bill = false;
    if (to_column >= 0 && c.stored_class(to_column) == sqlite::StorageClass::Integer) {
      const std::int64_t to = c.stored_integer(to_column);
      if (auto it = accounts->find(to); it != accounts->end()) payment = computed_payment(it->second);
      auto known = payment_bills.find(to);
      if (known == payment_bills.end()) {
        auto found = payment_bill::find_payment_bill(*db, to);
        if (!found) {
          if (!failed) failed = found.error();
          found = std::optional<std::int64_t>{};
        }
        known = payment_bills.emplace(to, *found).first;
      }
      is_payment_bill = known->second && id_column >= 0 &&
                        c.stored_class(id_column) == sqlite::StorageClass::Integer &&
                        c.stored_integer(id_column) == *known->second;
    }
    text.row(c, [&](std::size_t k) -> std::optional<RowObjectsText::ExtraValue> {
      if (k == kIsPaymentBill) return is_payment_bill;
      if (k == kComputedPayment) {
        if (payment) return *payment;
        return std::nullopt;
      }
      if (payment) return *payment;
      if (amount_column < 0) return 0.0;
      switch (c.stored_class(amount_column)) {
        case sqlite::StorageClass::Integer: return double(c.stored_integer(amount_column));
        case sqlite::StorageClass::Real: return c.stored_real(amount_column);
        default: return 0.0;
      }
    });
  });
  if (!written) return std::unexpected(written.error());
  if (failed) return std::unexpected(*failed);
  std::string answer = text.take();
  last_size.store(answer.size(), std::memory_order_relaxed);
  return answer;
}

// ---- create_bill --------------------------------------------------------------

CommandResult create_bill(const CommandContext& ctx, const Args& args) {
  const nlohmann::json& body = args.json("body");

  bills::NewBill b;
  b.label = required_text(body, "label");
  b.category = body_text(body, "category");
  b.default_amount = required_number(body, "default_amount");
  b.frequency = body_text(body, "frequency").value_or("monthly");
  b.start_month = required_text(body, "start_month");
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
  RowPatch p = body_patch(body, bills::kBillFields);
  auto db = open_command_rw(ctx);
  if (!db) return std::unexpected(db.error());
  return command_answer(bills::update_bill(*db, args.integer("billId"), std::move(p)));
}

}  // namespace

void register_bills_commands(CommandTable& table) {
  table.add_written("list_bills", {}, list_bills, HttpForm{"GET", "/bills"});
  table.add("create_bill", {arg::json("body")}, create_bill, HttpForm{"POST", "/bills", "body", {}, create_body_keys(bills::kBillFields, {"label", "default_amount", "start_month"})});
  table.add("update_bill", {arg::integer("billId"), arg::json("body")}, update_bill, HttpForm{"PATCH", "/bills/{billId}", "body", {}, update_body_keys(bills::kBillFields)});
  add_delete_by_id(table, "delete_bill", "billId", bills::delete_bill, HttpForm{"DELETE", "/bills/{billId}"});
}

}  // namespace tillora

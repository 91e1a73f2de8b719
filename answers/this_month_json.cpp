/*
 * Writes the this_month checklist document straight into one JsonText buffer, so the object is
 * never built as a value. Each item kind has its own helper that emits members in ascending byte
 * order of their keys, ordered by hand, so the text matches the value model's sorted output.
 * this_month_json_text sizes the buffer with expected_size and then writes the six top-level
 * members in key order. The helpers keep no state and only append to the writer they are given.
 */
#include "answers/this_month_json.h"

#include "answers/json_text.h"

namespace tillora {

namespace {

// Every object's members are written in byte order of their keys.

void write_optional_month(JsonText& w, const std::optional<Month>& m) { m ? w.text(month_key(*m)) : w.null(); }

// The is_* flags are written as the integers 0 and 1, while amount_kept and completed are true and
// false; because the text is compared byte for byte, swapping the kinds changes the output.
void write_flag(JsonText& w, bool b) { w.integer(b ? 1 : 0); }

// "completed" and "completion_id" sort right after "amount" or "category" and before
// "default_amount", "deposit_account_id" and "from_account_id", so every object writer can place
// the pair with this single call.
void write_completion(JsonText& w, bool completed, const std::optional<Id>& completion_id) {
  w.key("completed"); w.boolean(completed);
  w.key("completion_id"); w.integer_or_null(completion_id);
}

// bill_id is not part of the entry; it comes from the bill that owns the envelope.
void write_spending_entry(JsonText& w, const SpendingEntry& e, Id bill_id) {
  w.begin_object();
  w.key("amount"); w.money(e.amount);
  w.key("bill_id"); w.integer(bill_id);
  w.key("id"); w.integer(e.id);
  w.key("label"); w.text_or_null(e.label);
  w.end_object();
}

// The envelope's members fall into two places in key order: budget_amount between amount_kept and
// category, and remaining_amount, spending_entries and spent_amount between pay_to_account_id and
// start_month. A bill without an envelope has none of these four keys.
void write_bill(JsonText& w, const ThisMonthBill& b) {
  w.begin_object();
  w.key("amount_kept"); w.boolean(b.amount_kept);
  if (b.envelope) {
    w.key("budget_amount"); w.money(b.envelope->budget_amount);
  }
  w.key("category"); w.text_or_null(b.category);
  write_completion(w, b.completed, b.completion_id);
  w.key("default_amount"); w.money(b.default_amount);
  w.key("display_amount"); w.money(b.display_amount);
  w.key("end_month"); write_optional_month(w, b.end_month);
  // A rate, not money: written as stored.
  w.key("escalation_rate"); b.escalation_rate ? w.number(*b.escalation_rate) : w.null();
  w.key("frequency"); w.text(b.frequency);
  w.key("id"); w.integer(b.id);
  w.key("is_auto_generated"); write_flag(w, b.is_auto_generated);
  w.key("is_envelope"); write_flag(w, b.is_envelope);
  w.key("is_locked"); write_flag(w, b.is_locked);
  w.key("is_seasonal"); write_flag(w, b.is_seasonal);
  w.key("label"); w.text(b.label);
  w.key("pay_from_account_id"); w.integer_or_null(b.pay_from_account_id);
  w.key("pay_to_account_id"); w.integer_or_null(b.pay_to_account_id);
  if (b.envelope) {
    w.key("remaining_amount"); w.money(b.envelope->remaining_amount);
    w.key("spending_entries");
    w.begin_array();
    for (const SpendingEntry& e : b.envelope->spending_entries) write_spending_entry(w, e, b.id);
    w.end_array();
    w.key("spent_amount"); w.money(b.envelope->spent_amount);
  }
  w.key("start_month"); w.text(month_key(b.start_month));
  w.end_object();
}

void write_income(JsonText& w, const ThisMonthIncome& i) {
  w.begin_object();
  w.key("amount"); w.money(i.amount);
  write_completion(w, i.completed, i.completion_id);
  w.key("deposit_account_id"); w.integer_or_null(i.deposit_account_id);
  w.key("frequency"); w.text(i.frequency);
  w.key("id"); w.integer(i.id);
  w.key("label"); w.text(i.label);
  // These two members are left out when absent rather than written as null, but a present
  // non-finite amount still writes its key with money's null.
  if (i.monthly_amount) { w.key("monthly_amount"); w.money(*i.monthly_amount); }
  if (i.original_stream_id) { w.key("original_stream_id"); w.integer(*i.original_stream_id); }
  w.key("start_month"); w.text(month_key(i.start_month));
  w.end_object();
}

// The account's key sorts before "id" in one-time income ("deposit_account_id")
// and after "label" in one-time expenses ("pay_from_account_id").
enum class AccountKey { deposit, pay_from };

// account_key decides whether the single account id is written before "id" as deposit_account_id
// or after "label" as pay_from_account_id.
void write_one_time(JsonText& w, const ThisMonthOneTime& t, AccountKey account_key) {
  w.begin_object();
  w.key("amount"); w.money(t.amount);
  write_completion(w, t.completed, t.completion_id);
  if (account_key == AccountKey::deposit) { w.key("deposit_account_id"); w.integer_or_null(t.account_id); }
  w.key("id"); w.integer(t.id);
  w.key("label"); w.text_or_null(t.label);
  if (account_key == AccountKey::pay_from) { w.key("pay_from_account_id"); w.integer_or_null(t.account_id); }
  w.end_object();
}

void write_transfer(JsonText& w, const ThisMonthTransfer& t) {
  w.begin_object();
  w.key("amount"); w.money(t.amount);
  write_completion(w, t.completed, t.completion_id);
  w.key("from_account_id"); w.integer_or_null(t.from_account_id);
  w.key("id"); w.integer(t.id);
  w.key("label"); w.text_or_null(t.label);
  w.key("to_account_id"); w.integer_or_null(t.to_account_id);
  w.end_object();
}

template <typename Item, typename WriteItem>
void write_array(JsonText& w, const std::vector<Item>& items, WriteItem write_item) {
  w.begin_array();
  for (const Item& item : items) write_item(w, item);
  w.end_array();
}

// Room for the whole text, so that it is written once into one buffer: each
// item's keys and figures take at most about as much as its fixed part
// below, and its texts their own length (more only where a character needs
// escaping, when the buffer grows).
std::size_t expected_size(const ThisMonthView& view) {
  // The base 1024 covers the top-level keys and the month. A bill labelled "Rent" with no category
  // and frequency "monthly" adds 512 + 4 + 0 + 7 = 523.
  std::size_t n = 1024;
  for (const ThisMonthBill& b : view.bills) {
    n += 512 + b.label.size() + b.category.value_or("").size() + b.frequency.size();
    if (b.envelope)
      for (const SpendingEntry& e : b.envelope->spending_entries) n += 128 + e.label.value_or("").size();
  }
  for (const ThisMonthIncome& i : view.income_streams) n += 320 + i.label.size() + i.frequency.size();
  for (const auto* list : {&view.one_time_income, &view.one_time_expenses})
    for (const ThisMonthOneTime& t : *list) n += 192 + t.label.value_or("").size();
  for (const ThisMonthTransfer& t : view.one_time_transfers) n += 192 + t.label.value_or("").size();
  return n;
}

}  // namespace

// The top-level keys are written as bills, income_streams, month, one_time_expenses,
// one_time_income, one_time_transfers, which is their byte order; the one-time expenses take the
// pay_from key and the one-time income the deposit key.
std::string this_month_json_text(const ThisMonthView& view) {
  JsonText w(expected_size(view));
  w.begin_object();
  w.key("bills"); write_array(w, view.bills, write_bill);
  w.key("income_streams"); write_array(w, view.income_streams, write_income);
  w.key("month"); w.text(month_key(view.month));
  w.key("one_time_expenses");
  write_array(w, view.one_time_expenses,
              [](JsonText& w, const ThisMonthOneTime& t) { write_one_time(w, t, AccountKey::pay_from); });
  w.key("one_time_income");
  write_array(w, view.one_time_income,
              [](JsonText& w, const ThisMonthOneTime& t) { write_one_time(w, t, AccountKey::deposit); });
  w.key("one_time_transfers"); write_array(w, view.one_time_transfers, write_transfer);
  w.end_object();
  return w.take();
}

}  // namespace tillora

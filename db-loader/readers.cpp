#include "db-loader/readers.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "database/open_readonly.h"
#include "engine/vocabulary.h"
#include "db-loader/stored_month.h"
#include "db-loader/kept_figures.h"
#include "db-loader/load_steps.h"
#include "rows/row_reader.h"
#include "schema/load_error.h"
#include "schema/schema.h"
#include "errors/sqlite_error.h"

namespace tillora {

namespace {

template <class T>
std::unexpected<Error> fail(const Loaded<T>& r) {
  return std::unexpected(r.error());
}

// How an amount change's value shows in the text of an unreadable change:
// "None", or "Some(x)" with x in its shortest exact form and a whole number
// written with ".0".
std::string optional_value_text(const std::optional<double>& v) {
  if (!v) return "None";
  std::string n;
  if (std::isnan(*v))
    n = "NaN";
  else if (std::isinf(*v))
    n = *v > 0 ? "inf" : "-inf";
  else {
    n = fmt::format("{}", *v);
    if (n.find_first_of(".e") == std::string::npos) n += ".0";
  }
  return fmt::format("Some({})", n);
}

}  // namespace

Loaded<std::optional<Month>> parse_optional_month(const std::optional<std::string_view>& text) {
  if (!text) return std::optional<Month>{};
  auto m = parse_stored_month(*text);
  if (!m) return std::unexpected(m.error());
  return std::optional<Month>{*m};
}

Loaded<std::string> raise_month_column(const sqlite::Connection& conn, std::string_view table) {
  auto has = sqlite::has_column(conn, table, "raise_month");
  if (!has) return std::unexpected(database_error(has.error()));
  return std::string(*has ? "raise_month" : "NULL");
}

namespace {

// Rows whose stored months are parsed as they are read: `read` takes a row's
// columns into a Raw (the item with its months as text, which may be the
// row's own bytes), and `parse` turns it into the item at once, so no second
// list of every row is built. The first refusal ends the load, once every
// row's columns have been read: a column of the wrong kind, in any row, is
// told before it.
template <class Item, class Raw, class Read, class Parse>
Loaded<std::vector<Item>> read_then_parse(const sqlite::Connection& conn, std::string_view sql,
                                          const std::vector<sqlite::Value>& params, Read read, Parse parse) {
  std::vector<Item> out;
  std::optional<Error> refused;
  auto ok = each_row(conn, sql, params, [&](Cols& c) {
    Raw raw = read(c);
    if (refused) return;
    auto item = parse(raw);
    if (!item) refused = item.error();
    else out.push_back(std::move(*item));
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (refused) return std::unexpected(std::move(*refused));
  return out;
}

// A stream's or bill's span (start month, optional end month) as stored, in
// its row: parsed before the next row is read.
struct SpanText {
  std::string_view start;
  std::optional<std::string_view> end;
};

template <class Item>
Loaded<void> parse_span(const SpanText& span, Item& item) {
  auto start = parse_stored_month(span.start);
  if (!start) return fail(start);
  auto end = parse_optional_month(span.end);
  if (!end) return fail(end);
  item.start_month = *start;
  item.end_month = *end;
  return {};
}

// A stored month can be told to lie outside a span by its text alone only
// in the full form "YYYY-MM-DD", which orders as the date it names: ten
// characters with a digit first, when the text reads as a date at all (a
// shorter or signed form may name any month, and is read and judged). The
// span's own months are written that way, or the span bounds nothing.
std::optional<std::string> comparable_month(const Month& m) {
  const int y = int(m.year());
  if (y < 0 || y > 9999) return std::nullopt;
  return date_text(m);
}

// The condition of a read's layer: the live rows, and the sandbox's own when
// one is named, its id appended to `params`, whose count numbers it. The
// live layer alone names no sandbox, which lets SQLite walk the live rows'
// own indexes (those by month among them) instead of joining two.
std::string layer_sql(std::optional<Id> sandbox_id, std::vector<sqlite::Value>& params) {
  if (!sandbox_id) return "sandbox_session_id IS NULL";
  params.push_back(*sandbox_id);
  return fmt::format("(sandbox_session_id IS NULL OR sandbox_session_id = ?{})", params.size());
}

// The rows of `rows` (a SELECT ending in its WHERE's conditions) that may
// lie within the months up to `last` and, when given, from `first` on, read
// as ranges of an index by the length of `column`'s text and that text
// (idx_ac_live_month and its like): those written in full within the months,
// those written in full with no digit first (never before the months by
// their text), and every row written shorter or longer, whatever it says.
// Only a row written in full and outside the months is left. The months'
// texts are appended to `params`, whose count numbers them; no statement
// when the months cannot be written in full (they then bound nothing).
std::optional<std::string> within_months_sql(std::string_view rows, std::string_view column,
                                             const std::optional<Month>& first, const Month& last,
                                             std::vector<sqlite::Value>& params) {
  auto last_text = comparable_month(last);
  auto first_text = first ? comparable_month(*first) : std::nullopt;
  if (!last_text || (first && !first_text)) return std::nullopt;
  params.push_back(*last_text);
  std::string sql = fmt::format("{0} AND length({1}) = 10 AND {1} <= ?{2}", rows, column, params.size());
  if (first_text) {
    params.push_back(*first_text);
    sql += fmt::format(" AND {0} >= ?{1} UNION ALL {2} AND length({0}) = 10 AND {0} < '0'", column, params.size(),
                       rows);
  }
  // Marked unlikely, as they are: otherwise SQLite, which keeps no figures of
  // the index, takes a range of lengths for a large share of the rows and
  // scans the table for them instead.
  return fmt::format("{0} UNION ALL {1} AND unlikely(length({2}) < 10) UNION ALL {1} AND unlikely(length({2}) > 10)",
                     sql, rows, column);
}

}  // namespace

Loaded<std::map<Id, Account>> load_accounts(const sqlite::Connection& conn) {
  std::map<Id, Account> out;
  auto ok = each_row(conn,
                     "SELECT id, name, type, current_balance, credit_limit, cc_closing_day, cc_payment_day, "
                     "cc_payment_account_id, cc_is_autopay, cc_payment_type, cc_fixed_amount, interest_rate, "
                     "cc_monthly_payment, loc_payment_type FROM accounts WHERE is_active = 1 ORDER BY id",
                     {}, [&](Cols& c) {
                       Id id = c.integer(0);
                       Account a;
                       a.name = c.text(1);
                       a.type = c.text(2);
                       a.current_balance = c.real(3);
                       a.credit_limit = c.opt_real(4);
                       a.cc_closing_day = c.opt_integer(5);
                       a.cc_payment_day = c.opt_integer(6);
                       a.cc_payment_account_id = c.opt_integer(7);
                       auto autopay = c.opt_integer(8);
                       a.cc_is_autopay = autopay.has_value() && *autopay != 0;
                       a.cc_payment_type = c.opt_text(9);
                       a.cc_fixed_amount = c.opt_real(10);
                       a.interest_rate = c.opt_real(11);
                       a.cc_monthly_payment = c.opt_real(12);
                       a.loc_payment_type = c.opt_text(13);
                       out[id] = std::move(a);
                     });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return out;
}

Loaded<std::map<Id, Scenario>> load_scenarios(const sqlite::Connection& conn) {
  std::map<Id, Scenario> out;
  auto ok = each_row(conn, "SELECT id, name, is_baseline FROM scenarios ORDER BY id", {}, [&](Cols& c) {
    Id id = c.integer(0);
    Scenario s;
    s.name = c.text(1);
    s.is_baseline = c.flag(2);
    out[id] = std::move(s);
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return out;
}

Loaded<Id> find_baseline_scenario(const std::map<Id, Scenario>& scenarios) {
  for (const auto& [id, s] : scenarios)
    if (s.is_baseline) return id;
  return std::unexpected(load_error::no_baseline_scenario());
}

Loaded<std::vector<IncomeStream>> load_income_streams(const sqlite::Connection& conn, std::optional<Id> sandbox_id) {
  auto raise = raise_month_column(conn, "income_streams");
  if (!raise) return fail(raise);
  struct Raw {
    IncomeStream s;
    SpanText span;
  };
  return read_then_parse<IncomeStream, Raw>(
      conn,
      fmt::format("SELECT id, scenario_id, label, amount, frequency, start_month, end_month, "
                  "deposit_account_id, escalation_rate, {} FROM income_streams "
                  "WHERE sandbox_session_id IS NULL OR sandbox_session_id = ? ORDER BY id",
                  *raise),
      {sandbox_param(sandbox_id)},
      [](Cols& c) {
        Raw r;
        r.s.id = c.integer(0);
        r.s.scenario_id = c.integer(1);
        r.s.label = c.opt_text(2);
        r.s.amount = c.real(3);
        r.s.frequency = c.text(4);
        r.span.start = c.text_view(5);
        r.span.end = c.opt_text_view(6);
        r.s.deposit_account_id = c.opt_integer(7);
        r.s.escalation_rate = c.opt_real(8);
        r.s.raise_month = c.raise_month(9);
        return r;
      },
      [](Raw& r) -> Loaded<IncomeStream> {
        if (auto span = parse_span(r.span, r.s); !span) return fail(span);
        return std::move(r.s);
      });
}

Loaded<AmountChanges> load_amount_changes(const sqlite::Connection& conn, std::string_view item_type,
                                          std::optional<Id> sandbox_id, std::optional<Month> through) {
  auto current = sqlite::has_table(conn, "amount_changes");
  if (!current) return std::unexpected(database_error(current.error()));

  std::vector<sqlite::Value> params;
  // The rows, then their order by the result's columns: item, month, and the
  // row's id where the table has one to tell two of a month apart.
  std::string rows, order = "1, 2";
  if (*current) {
    params = {std::string(item_type)};
    rows = fmt::format(
        "SELECT item_id, effective_month, kind, value, one_month, id FROM amount_changes WHERE item_type = ?1 AND {}",
        layer_sql(sandbox_id, params));
    order = "1, 2, 6";
  } else if (item_type == tillora::item_type::income) {
    // Every older income adjustment is a lasting change to its new amount.
    rows = fmt::format(
        "SELECT income_stream_id, effective_month, 'set', new_amount, 0 FROM income_adjustments WHERE {}",
        layer_sql(sandbox_id, params));
  } else {
    // An older schedule row with no amount, or a terminator, returns the bill
    // to its own amount; any other row sets the amount from its month on.
    auto terminators = sqlite::has_column(conn, "bill_amount_schedule", "is_terminator");
    if (!terminators) return std::unexpected(database_error(terminators.error()));
    std::string amount = *terminators ? "CASE WHEN is_terminator = 1 THEN NULL ELSE amount END" : "amount";
    rows = fmt::format(
        "SELECT bill_id, effective_month, CASE WHEN ({0}) IS NULL THEN 'resume' ELSE 'set' END, {0}, 0 FROM "
        "bill_amount_schedule WHERE {1}",
        amount, layer_sql(sandbox_id, params));
  }
  const std::optional<std::string> bounded =
      through ? within_months_sql(rows, "effective_month", std::nullopt, *through, params) : std::nullopt;
  const std::string sql = fmt::format("{} ORDER BY {}", bounded.value_or(rows), order);

  // Each row becomes its change as it is read; the first refusal ends the
  // load, once every row's columns have been read (a column of the wrong
  // kind, in any row, is told before it).
  AmountChanges out;
  std::optional<Error> refused;
  auto ok = each_row(conn, sql, params, [&](Cols& c) {
    const Id item_id = c.integer(0);
    const std::string month_text = c.text(1);
    const std::string kind = c.text(2);
    const std::optional<double> value = c.opt_real(3);
    const bool one_month = c.integer(4) != 0;
    if (refused) return;
    AmountChange change;
    bool needs_value = false;
    if (kind == amount_change_kind::set) {
      change.kind = AmountChangeKind::set;
      needs_value = true;
    } else if (kind == amount_change_kind::percent) {
      change.kind = AmountChangeKind::percent;
      needs_value = true;
    } else if (kind == amount_change_kind::ends) {
      change.kind = AmountChangeKind::ends;
    } else if (kind == amount_change_kind::resume) {
      change.kind = AmountChangeKind::resume;
    } else {
      refused = load_error::bad_stored_row(
          fmt::format("{} {} {}: amount change of unknown kind '{}'", item_type, item_id, month_text, kind));
      return;
    }
    if (needs_value && !value) {
      refused = load_error::bad_stored_row(fmt::format("{} {} {}: change '{}' with value {}", item_type, item_id,
                                                       month_text, kind, optional_value_text(value)));
      return;
    }
    if (needs_value) change.value = *value;
    auto month = parse_stored_month(month_text);
    if (!month) {
      refused = month.error();
      return;
    }
    change.effective_month = *month;
    change.one_month = one_month;
    out[item_id].push_back(change);
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (refused) return std::unexpected(std::move(*refused));
  return out;
}

Loaded<std::vector<ScenarioSwitch>> load_scenario_switches(const sqlite::Connection& conn,
                                                           std::optional<Id> sandbox_id) {
  struct Raw {
    ScenarioSwitch s;
    std::string month;
  };
  std::vector<Raw> raws;
  auto ok = each_row(conn,
                     "SELECT from_scenario_id, to_scenario_id, switch_month FROM scenario_switches "
                     "WHERE sandbox_session_id IS NULL OR sandbox_session_id = ? ORDER BY switch_month",
                     {sandbox_param(sandbox_id)}, [&](Cols& c) {
                       Raw r;
                       r.s.from_scenario_id = c.opt_integer(0);
                       r.s.to_scenario_id = c.integer(1);
                       r.month = c.text(2);
                       raws.push_back(std::move(r));
                     });
  if (!ok) return std::unexpected(database_error(ok.error()));
  std::vector<ScenarioSwitch> out;
  for (auto& r : raws) {
    auto m = parse_stored_month(r.month);
    if (!m) return fail(m);
    r.s.switch_month = *m;
    out.push_back(r.s);
  }
  return out;
}

Loaded<std::vector<Bill>> load_bills(const sqlite::Connection& conn, std::optional<Id> sandbox_id,
                                     bool with_locks) {
  auto raise = raise_month_column(conn, "bills");
  if (!raise) return fail(raise);
  struct Raw {
    Bill b;
    SpanText span;
    std::optional<std::string_view> origination;
  };
  return read_then_parse<Bill, Raw>(
      conn,
      fmt::format("SELECT id, label, category, default_amount, frequency, start_month, end_month, is_seasonal, "
                  "pay_from_account_id, loan_is_amortized, loan_original_principal, loan_annual_rate, "
                  "loan_term_months, loan_origination_date, escalation_rate, is_auto_generated, "
                  "auto_source_account_id, pay_to_account_id, is_envelope, {}{} FROM bills WHERE is_active = 1 AND "
                  "(sandbox_session_id IS NULL OR sandbox_session_id = ?) ORDER BY id",
                  *raise, with_locks ? ", is_locked" : ""),
      {sandbox_param(sandbox_id)},
      [with_locks](Cols& c) {
        Raw r;
        r.b.id = c.integer(0);
        r.b.label = c.text(1);
        r.b.category = c.opt_text(2);
        r.b.default_amount = c.real(3);
        r.b.frequency = c.text(4);
        r.span.start = c.text_view(5);
        r.span.end = c.opt_text_view(6);
        r.b.is_seasonal = c.flag(7);
        r.b.pay_from_account_id = c.opt_integer(8);
        r.b.loan_is_amortized = c.flag(9);
        r.b.loan_original_principal = c.opt_real(10);
        r.b.loan_annual_rate = c.opt_real(11);
        r.b.loan_term_months = c.opt_integer(12);
        r.origination = c.opt_text_view(13);
        r.b.escalation_rate = c.opt_real(14);
        r.b.is_auto_generated = c.flag(15);
        r.b.auto_source_account_id = c.opt_integer(16);
        r.b.pay_to_account_id = c.opt_integer(17);
        r.b.is_envelope = c.flag(18);
        r.b.raise_month = c.raise_month(19);
        if (with_locks) r.b.is_locked = c.integer(20) != 0;
        return r;
      },
      [](Raw& r) -> Loaded<Bill> {
        if (auto span = parse_span(r.span, r.b); !span) return fail(span);
        auto origination = parse_optional_month(r.origination);
        if (!origination) return fail(origination);
        r.b.loan_origination_date = *origination;
        return std::move(r.b);
      });
}

Loaded<MonthlyOverrides> load_monthly_overrides(const sqlite::Connection& conn) {
  MonthlyOverrides out;
  auto ok = each_row(conn, "SELECT bill_id, month_number, amount FROM monthly_overrides", {}, [&](Cols& c) {
    Id bill = c.integer(0);
    auto month = c.integer(1);
    double amount = c.real(2);
    if (!c.error()) out[bill][static_cast<std::uint32_t>(month)] = amount;
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return out;
}

Loaded<StoredTicks> load_ticks(const sqlite::Connection& conn, const MonthRange& months,
                               std::map<EventCompletion, Id>* ids) {
  auto version = read_schema_version(conn);
  if (!version) return std::unexpected(version.error());
  // An "income" row of a file from before paycheck ticks had their own type
  // stands for both, as it always has.
  const bool income_is_paycheck = *version < kPaycheckTickVersion;
  const bool own_figures = *version >= kTickFigureVersion;

  struct Raw {
    std::string type;
    Id event_id;
    std::string month;
    Id id;
    std::optional<double> figure;
  };
  std::vector<Raw> raws;
  std::vector<sqlite::Value> params;
  const std::string rows = own_figures
                               ? "SELECT event_type, event_id, month, id, paid_amount FROM event_completions WHERE true"
                               : "SELECT event_type, event_id, month, id FROM event_completions WHERE true";
  const std::optional<std::string> bounded = within_months_sql(rows, "month", months.first, months.last, params);
  auto ok = each_row(conn, bounded.value_or(rows), params, [&](Cols& c) {
                       Raw r{c.text(0), c.integer(1), c.text(2), c.integer(3), std::nullopt};
                       // Only a bill's tick keeps a figure; the column is not read for any other.
                       if (own_figures && r.type == event_type::bill) r.figure = c.opt_real(4);
                       raws.push_back(std::move(r));
                     });
  if (!ok) return std::unexpected(database_error(ok.error()));
  // In the order of the table's key, so that of a key stored twice the ids
  // keep the later text's row and the figures the earlier's. Sorted here
  // rather than by SQLite, which would walk the whole table in that order
  // instead of the index's ranges by month.
  std::ranges::sort(raws, {}, [](const Raw& r) { return std::tie(r.type, r.event_id, r.month, r.id); });
  StoredTicks out;
  for (auto& r : raws) {
    auto m = parse_stored_month(r.month);
    if (!m) return fail(m);
    if (r.figure) out.figures.emplace(std::pair{r.event_id, *m}, *r.figure);
    if (income_is_paycheck && r.type == event_type::income) {
      EventCompletion paycheck{event_type::paycheck, r.event_id, *m};
      if (ids) (*ids)[paycheck] = r.id;
      out.completions.insert(std::move(paycheck));
    }
    EventCompletion key{std::move(r.type), r.event_id, *m};
    if (ids) (*ids)[key] = r.id;
    out.completions.insert(std::move(key));
  }

  if (!own_figures)
    if (auto e = add_figures_kept_before_upgrade(conn, *version, out.figures)) return std::unexpected(std::move(*e));
  return out;
}

namespace {

// The three one-time tables share their shape: id, label, amount, planned
// month, then one or two account references. `select` names the columns and
// the table.
template <class Item, class Fill>
Loaded<std::vector<Item>> load_one_time(const sqlite::Connection& conn, std::string_view select,
                                        std::optional<Id> sandbox_id, const std::optional<MonthRange>& months,
                                        Fill fill_accounts) {
  struct Raw {
    Item item;
    std::string month;
  };
  std::vector<sqlite::Value> params;
  const std::string rows = fmt::format("{} WHERE {}", select, layer_sql(sandbox_id, params));
  const std::optional<std::string> bounded =
      months ? within_months_sql(rows, "planned_month", months->first, months->last, params) : std::nullopt;
  return read_then_parse<Item, Raw>(
      conn, fmt::format("{} ORDER BY 1", bounded.value_or(rows)), params,
      [&](Cols& c) {
        Raw r;
        r.item.id = c.integer(0);
        r.item.label = c.opt_text(1);
        r.item.amount = c.real(2);
        r.month = c.text(3);
        fill_accounts(r.item, c);
        return r;
      },
      [](Raw& r) -> Loaded<Item> {
        auto m = parse_stored_month(r.month);
        if (!m) return fail(m);
        r.item.planned_month = *m;
        return std::move(r.item);
      });
}

}  // namespace

Loaded<std::vector<OneTimeIncome>> load_one_time_income(const sqlite::Connection& conn, std::optional<Id> sandbox_id,
                                                        std::optional<MonthRange> months) {
  return load_one_time<OneTimeIncome>(
      conn, "SELECT id, label, amount, planned_month, deposit_account_id FROM one_time_income", sandbox_id, months,
      [](OneTimeIncome& i, Cols& c) { i.deposit_account_id = c.opt_integer(4); });
}

Loaded<std::vector<OneTimeExpense>> load_one_time_expenses(const sqlite::Connection& conn,
                                                           std::optional<Id> sandbox_id,
                                                           std::optional<MonthRange> months) {
  return load_one_time<OneTimeExpense>(
      conn, "SELECT id, label, amount, planned_month, pay_from_account_id FROM one_time_expenses", sandbox_id,
      months, [](OneTimeExpense& e, Cols& c) { e.pay_from_account_id = c.opt_integer(4); });
}

Loaded<std::vector<OneTimeTransfer>> load_one_time_transfers(const sqlite::Connection& conn,
                                                             std::optional<Id> sandbox_id,
                                                             std::optional<MonthRange> months) {
  return load_one_time<OneTimeTransfer>(
      conn, "SELECT id, label, amount, planned_month, from_account_id, to_account_id FROM one_time_transfers",
      sandbox_id, months, [](OneTimeTransfer& t, Cols& c) {
        t.from_account_id = c.opt_integer(4);
        t.to_account_id = c.opt_integer(5);
      });
}

Loaded<std::optional<Id>> load_default_account_id(const sqlite::Connection& conn) {
  std::optional<Id> out;
  bool first = true;
  auto ok = each_row(conn, "SELECT default_account_id FROM user_settings ORDER BY id LIMIT 1", {}, [&](Cols& c) {
    if (first) out = c.opt_integer(0);
    first = false;
  });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return out;
}

Loaded<std::map<Id, double>> load_spending_totals(const sqlite::Connection& conn, Month month) {
  std::map<Id, double> out;
  auto ok = each_row(conn,
                     "SELECT bill_id, COALESCE(SUM(amount), 0.0) FROM spending_entries WHERE month = ? "
                     "GROUP BY bill_id",
                     {month_key(month)}, [&](Cols& c) {
                       Id bill = c.integer(0);
                       double sum = c.real(1);
                       out[bill] = sum;
                     });
  if (!ok) return std::unexpected(database_error(ok.error()));
  return out;
}

Loaded<ProjectionInputs> load_inputs(const sqlite::Connection& conn, Month month, const MonthRange& run,
                                     std::optional<Id> sandbox_id, const ChecklistReads* checklist) {
  const std::optional<MonthRange> months = checklist ? checklist->months : std::nullopt;
  const std::optional<Month> through = months ? std::optional<Month>(months->last) : std::nullopt;
  ProjectionInputs in;
  if (auto e = take_into(in.accounts, load_accounts(conn))) return std::unexpected(*e);
  if (auto e = take_into(in.scenarios, load_scenarios(conn))) return std::unexpected(*e);
  if (auto e = take_into(in.baseline_scenario_id, find_baseline_scenario(in.scenarios))) return std::unexpected(*e);
  if (auto e = take_into(in.income_streams, load_income_streams(conn, sandbox_id))) return std::unexpected(*e);
  if (auto e = take_into(in.income_changes, load_amount_changes(conn, item_type::income, sandbox_id, through))) return std::unexpected(*e);
  if (auto e = take_into(in.scenario_switches, load_scenario_switches(conn, sandbox_id))) return std::unexpected(*e);
  if (auto e = take_into(in.bills, load_bills(conn, sandbox_id, checklist != nullptr))) return std::unexpected(*e);
  if (auto e = take_into(in.monthly_overrides, load_monthly_overrides(conn))) return std::unexpected(*e);
  if (auto e = take_into(in.bill_changes, load_amount_changes(conn, item_type::bill, sandbox_id, through))) return std::unexpected(*e);
  auto ticks = load_ticks(conn, run, checklist ? &checklist->tick_ids : nullptr);
  if (!ticks) return fail(ticks);
  in.completions = std::move(ticks->completions);
  in.tick_figures = std::move(ticks->figures);
  if (auto e = take_into(in.one_time_income, load_one_time_income(conn, sandbox_id, months))) return std::unexpected(*e);
  if (auto e = take_into(in.one_time_expenses, load_one_time_expenses(conn, sandbox_id, months))) return std::unexpected(*e);
  if (auto e = take_into(in.one_time_transfers, load_one_time_transfers(conn, sandbox_id, months))) return std::unexpected(*e);
  if (auto e = take_into(in.default_account_id, load_default_account_id(conn))) return std::unexpected(*e);
  if (auto e = take_into(in.spending_totals, load_spending_totals(conn, month))) return std::unexpected(*e);
  return in;
}

Loaded<ProjectionInputs> load_projection_inputs(const std::string& path, Month start, const MonthRange& run,
                                                std::optional<Id> sandbox_id) {
  auto conn = open_readonly(path);
  if (!conn) return std::unexpected(conn.error());
  return load_inputs(*conn, start, run, sandbox_id);
}

namespace {
// The horizon year when the file holds no settings row.
constexpr std::int32_t kDefaultEndYear = 2069;
}  // namespace

std::expected<std::int32_t, Error> read_projection_end_year(const std::string& path) {
  auto conn = open_readonly(path);
  if (!conn) return std::unexpected(conn.error());
  return read_projection_end_year(*conn);
}

std::expected<std::int32_t, Error> read_projection_end_year(const sqlite::Connection& conn) {
  std::optional<std::int64_t> year;
  auto ok = first_row(conn, "SELECT projection_end_year FROM user_settings ORDER BY id LIMIT 1", {},
                      [&](Cols& c) { year = c.integer(0); });
  if (!ok) return std::unexpected(database_error(ok.error()));
  if (!year) return kDefaultEndYear;
  // Cutting a larger value to 32 bits would turn it into some other, valid
  // looking year; it is refused instead.
  if (*year < std::numeric_limits<std::int32_t>::min() || *year > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(database_error(
        sqlite::Error{SQLITE_RANGE, fmt::format("projection_end_year {} is out of range", *year)}));
  return static_cast<std::int32_t>(*year);
}

}  // namespace tillora

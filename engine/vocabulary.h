// The stored enumerations: each value's text once, and each column's set of
// accepted texts once, in the order refusals list them and the schema's
// CHECK constraints hold them.
//
// Values are compared byte for byte (case matters, nothing is trimmed). The
// page keeps its own copy of the sets it uses in frontend/src/answers.ts;
// both are checked against frontend/src/vocabularies.json, so a value added
// here and not there fails a test on each side.
#pragma once

#include <string_view>

namespace tillora {

namespace account_type {
inline constexpr const char* checking = "checking";
inline constexpr const char* savings = "savings";
inline constexpr const char* investment = "investment";
inline constexpr const char* credit_card = "credit_card";
inline constexpr const char* line_of_credit = "line_of_credit";
inline constexpr const char* other = "other";
}  // namespace account_type

// How a credit card is paid (accounts.cc_payment_type).
namespace cc_payment_type {
inline constexpr const char* minimum = "minimum";
inline constexpr const char* full = "full";
inline constexpr const char* fixed = "fixed";
}  // namespace cc_payment_type

// How a line of credit is paid (accounts.loc_payment_type). The column has
// no CHECK: a stored text outside the set means no computed payment.
namespace loc_payment_type {
inline constexpr const char* interest_only = "interest_only";
inline constexpr const char* fixed = "fixed";
}  // namespace loc_payment_type

namespace frequency {
inline constexpr const char* weekly = "weekly";
inline constexpr const char* biweekly = "biweekly";
inline constexpr const char* monthly = "monthly";
inline constexpr const char* bimonthly = "bimonthly";
inline constexpr const char* quarterly = "quarterly";
inline constexpr const char* semiannual = "semiannual";
inline constexpr const char* annual = "annual";
}  // namespace frequency

// Who wrote an amount change of a bill (amount_changes.source): the person,
// the Prune planner, the statement window, or the system putting a computed
// payment back. What a tick paid is the tick's own, never a schedule row.
namespace schedule_source {
inline constexpr const char* user = "user";
inline constexpr const char* prune = "prune";
inline constexpr const char* statement = "statement";
inline constexpr const char* system = "system";
}  // namespace schedule_source

// What a completed event is (event_completions.event_type).
namespace event_type {
inline constexpr const char* bill = "bill";
// A weekly or twice-a-month stream is ticked per paycheck ("paycheck"), any
// other stream as a whole ("income"): the two never share a key.
inline constexpr const char* income = "income";
inline constexpr const char* one_time_income = "one_time_income";
inline constexpr const char* one_time_expense = "one_time_expense";
inline constexpr const char* one_time_transfer = "one_time_transfer";
inline constexpr const char* paycheck = "paycheck";
}  // namespace event_type

// How a saved chart is drawn (chart_configurations.chart_type).
namespace chart_type {
inline constexpr const char* line = "line";
inline constexpr const char* bar = "bar";
inline constexpr const char* stacked_area = "stacked_area";
}  // namespace chart_type

// What a chart series follows (chart_series.series_type): one record, named
// by its source_id, or a total of the whole projection.
namespace series_type {
inline constexpr const char* account = "account";
inline constexpr const char* income_stream = "income_stream";
inline constexpr const char* bill = "bill";
inline constexpr const char* net_worth = "net_worth";
inline constexpr const char* total_income = "total_income";
inline constexpr const char* total_expenses = "total_expenses";
}  // namespace series_type

// Whose amount an amount change changes (amount_changes.item_type).
namespace item_type {
inline constexpr const char* income = "income";
inline constexpr const char* bill = "bill";
}  // namespace item_type

// What an amount change does (amount_changes.kind): a new amount, a raise
// by a percentage, the item's end, or the item going on again after an end.
namespace amount_change_kind {
inline constexpr const char* set = "set";
inline constexpr const char* percent = "percent";
inline constexpr const char* ends = "ends";
inline constexpr const char* resume = "resume";
}  // namespace amount_change_kind

namespace vocabulary {

// A bill is never weekly or twice a month: its occurrences are whole months.
inline constexpr std::string_view kBillFrequencies[] = {
    frequency::monthly, frequency::bimonthly, frequency::quarterly, frequency::semiannual, frequency::annual};

inline constexpr std::string_view kIncomeFrequencies[] = {
    frequency::weekly,    frequency::biweekly,   frequency::monthly, frequency::bimonthly,
    frequency::quarterly, frequency::semiannual, frequency::annual};

inline constexpr std::string_view kAccountTypes[] = {
    account_type::checking,   account_type::savings, account_type::credit_card,
    account_type::investment, account_type::other,   account_type::line_of_credit};

inline constexpr std::string_view kCardPaymentTypes[] = {cc_payment_type::full, cc_payment_type::fixed,
                                                         cc_payment_type::minimum};

inline constexpr std::string_view kLinePaymentTypes[] = {loc_payment_type::fixed, loc_payment_type::interest_only};

inline constexpr std::string_view kScheduleSources[] = {schedule_source::user, schedule_source::prune,
                                                        schedule_source::statement, schedule_source::system};

inline constexpr std::string_view kEventTypes[] = {event_type::bill, event_type::income, event_type::one_time_income,
                                                   event_type::one_time_expense, event_type::one_time_transfer,
                                                   event_type::paycheck};

inline constexpr std::string_view kChartTypes[] = {chart_type::line, chart_type::bar, chart_type::stacked_area};

inline constexpr std::string_view kSeriesTypes[] = {series_type::account,      series_type::income_stream,
                                                    series_type::bill,         series_type::net_worth,
                                                    series_type::total_income, series_type::total_expenses};

inline constexpr std::string_view kItemTypes[] = {item_type::income, item_type::bill};

inline constexpr std::string_view kAmountChangeKinds[] = {amount_change_kind::set, amount_change_kind::percent,
                                                          amount_change_kind::ends, amount_change_kind::resume};

}  // namespace vocabulary

}  // namespace tillora

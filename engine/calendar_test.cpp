#include "engine/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace tillora;
using namespace std::chrono;

namespace {

Month m(int y, unsigned mo, unsigned d = 1) { return Month{year{y}, month{mo}, day{d}}; }

AmountChange change(Month eff, AmountChangeKind kind, double value = 0.0, bool one_month = false) {
  return AmountChange{eff, kind, value, one_month};
}
AmountChange set(Month eff, double v) { return change(eff, AmountChangeKind::set, v); }
AmountChange pct(Month eff, double p) { return change(eff, AmountChangeKind::percent, p); }
AmountChange ends(Month eff) { return change(eff, AmountChangeKind::ends); }
AmountChange resume(Month eff) { return change(eff, AmountChangeKind::resume); }
AmountChange only(AmountChange c) {
  c.one_month = true;
  return c;
}

Bill bill(double amount, std::string freq, Month start) {
  Bill b;
  b.id = 1;
  b.default_amount = amount;
  b.frequency = std::move(freq);
  b.start_month = start;
  return b;
}

IncomeStream stream(double amount, std::string freq, Month start) {
  IncomeStream s;
  s.id = 4;
  s.amount = amount;
  s.frequency = std::move(freq);
  s.start_month = start;
  return s;
}

}  // namespace

TEST(CalendarTest, MonthsBetweenIgnoresDays) {
  struct Case { Month a, b; int want; };
  const Case cases[] = {
      {m(2024, 1), m(2023, 12), -1},
      {m(2024, 3), m(2025, 3), 12},
      {m(2024, 3, 15), m(2024, 4), 1},
      {m(2024, 5), m(2024, 5, 31), 0},
      {m(1999, 12), m(2000, 1), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(months_between(c.a, c.b), c.want) << month_key(c.a) << " " << month_key(c.b);
}

TEST(CalendarTest, FrequencyIntervals) {
  EXPECT_EQ(frequency_interval_months("bimonthly"), 2);
  EXPECT_EQ(frequency_interval_months("quarterly"), 3);
  EXPECT_EQ(frequency_interval_months("semiannual"), 6);
  EXPECT_EQ(frequency_interval_months("annual"), 12);
  for (const char* f : {"monthly", "weekly", "biweekly", "Annual", ""}) EXPECT_EQ(frequency_interval_months(f), 1) << f;
}

TEST(CalendarTest, Occurrence) {
  struct Case { const char* freq; Month start, month; bool bill_due, stream_pays; };
  const Case cases[] = {
      // An annual item from June 2024 falls due each June, never before its start.
      {"annual", m(2024, 6), m(2025, 6), true, true},
      {"annual", m(2024, 6), m(2025, 5), false, false},
      {"annual", m(2024, 6), m(2025, 7), false, false},
      {"annual", m(2024, 6), m(2024, 6), true, true},
      {"annual", m(2024, 6), m(2023, 6), false, false},
      // Quarterly from February: February, May, August, November.
      {"quarterly", m(2024, 2), m(2024, 5), true, true},
      {"quarterly", m(2024, 2), m(2024, 11), true, true},
      {"quarterly", m(2024, 2), m(2024, 6), false, false},
      {"bimonthly", m(2024, 1), m(2024, 3), true, true},
      {"bimonthly", m(2024, 1), m(2024, 2), false, false},
      {"semiannual", m(2024, 1), m(2025, 7), true, true},
      {"semiannual", m(2024, 1), m(2025, 4), false, false},
      // "monthly" is due everywhere for both; weekly and biweekly only for streams.
      {"monthly", m(2024, 6), m(2024, 1), true, true},
      {"weekly", m(2024, 6), m(2024, 1), false, true},
      {"biweekly", m(2024, 6), m(2024, 1), false, true},
      {"weekly", m(2024, 6), m(2024, 9), true, true},
      // An unknown frequency is due every month from its start.
      {"fortnightly", m(2024, 6), m(2024, 9), true, true},
      {"fortnightly", m(2024, 6), m(2024, 5), false, false},
      // A mid-month start still counts by year and month only.
      {"quarterly", m(2024, 2, 15), m(2024, 5), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bill_occurs_in_month(bill(1, c.freq, c.start), c.month), c.bill_due)
        << c.freq << " " << month_key(c.start) << " " << month_key(c.month);
    EXPECT_EQ(stream_occurs_in_month(stream(1, c.freq, c.start), c.month), c.stream_pays)
        << c.freq << " " << month_key(c.start) << " " << month_key(c.month);
  }
}

TEST(CalendarTest, FridaysInMonth) {
  struct Case { int y; unsigned mo; int want; };
  const Case cases[] = {
      {2024, 3, 5},   // starts on a Friday, 31 days
      {2024, 2, 4},   // leap February
      {2026, 2, 4},   // starts on a Sunday
      {2019, 2, 4},   // starts on a Friday, 28 days
      {2025, 10, 5},  // starts on a Wednesday, 31 days
      {2025, 11, 4},  // starts on a Saturday
      {2024, 5, 5},   // starts on a Wednesday
  };
  for (const auto& c : cases) EXPECT_EQ(fridays_in_month(c.y, c.mo), c.want) << c.y << "-" << c.mo;
}

TEST(CalendarTest, AnniversariesBetween) {
  struct Case { Month base, month; std::uint32_t raise; int want; };
  const Case cases[] = {
      {m(2024, 1), m(2025, 1), 1, 1},
      {m(2024, 1), m(2024, 12), 1, 0},
      {m(2024, 3), m(2027, 3), 7, 3},   // July 2024, 2025, 2026
      {m(2024, 3), m(2024, 12), 1, 0},
      {m(2024, 3), m(2025, 1), 1, 1},
      {m(2024, 6), m(2024, 6), 6, 0},   // the base month itself never counts
      {m(2024, 6), m(2025, 5), 6, 0},
      {m(2024, 6), m(2025, 6), 6, 1},
      {m(2024, 1), m(2025, 1), 0, 1},   // 0 reads as January
      {m(2024, 1), m(2024, 12), 13, 1}, // above 12 reads as December
      {m(2024, 1), m(2024, 11), 13, 0},
      {m(2025, 1), m(2024, 1), 1, 0},   // month before base
      {m(2024, 1), m(2034, 6), 3, 11},
  };
  for (const auto& c : cases)
    EXPECT_EQ(anniversaries_between(c.base, c.month, c.raise), c.want)
        << month_key(c.base) << " " << month_key(c.month) << " raise " << c.raise;
}

TEST(ResolveAmountChangesTest, DirectResults) {
  EXPECT_EQ(resolve_amount_changes(nullptr, m(2024, 1), true, 1, 0.1), ResolvedAmount::relative(1.0));

  const std::vector<AmountChange> fixed = {set(m(2024, 3), 200)};
  // Without the escalate flag a rate does nothing; with it the set amount grows from its month.
  EXPECT_EQ(resolve_amount_changes(&fixed, m(2026, 3), false, 1, 0.1), ResolvedAmount::absolute(200));
  EXPECT_EQ(resolve_amount_changes(&fixed, m(2026, 3), true, 1, 0.1), ResolvedAmount::absolute(242));
  EXPECT_EQ(resolve_amount_changes(&fixed, m(2024, 2), true, 1, 0.1), ResolvedAmount::relative(1.0));

  // A NaN rate counts as live escalation.
  ResolvedAmount nan_rate = resolve_amount_changes(&fixed, m(2025, 3), true, 1, std::nan(""));
  EXPECT_EQ(nan_rate.kind, ResolvedAmount::Kind::Absolute);
  EXPECT_TRUE(std::isnan(nan_rate.value));
}

// The cursor must answer what a rescan of the whole list answers, month
// after month, through sets, percents, stops, resumes and one-month changes
// (two in one month: the later row counts), skipped months included.
TEST(AmountChangeCursorTest, AnswersAsTheRescanMonthAfterMonth) {
  const std::vector<std::vector<AmountChange>> lists = {
      {},
      {set(m(2024, 3), 200), pct(m(2024, 7), 5), only(pct(m(2024, 9), -50)), resume(m(2025, 2)), pct(m(2025, 4), 10)},
      {pct(m(2024, 1), 3), only(set(m(2024, 5), 12)), only(set(m(2024, 5), 14)), set(m(2024, 5), 90),
       only(ends(m(2024, 8))), ends(m(2025, 1)), resume(m(2025, 3)), set(m(2025, 6), 40)},
      {only(resume(m(2024, 2))), only(pct(m(2024, 2), 20)), set(m(2024, 2), 70), only(pct(m(2026, 1), 1))},
      // Out of order: read again whole each month, as the rescan reads it.
      {set(m(2025, 1), 50), set(m(2024, 6), 80), only(pct(m(2024, 6), 10))},
  };
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (const auto& [escalate, rate] : std::vector<std::pair<bool, double>>{{false, 0.0}, {true, 0.03}, {true, 0.0}}) {
      for (int stride : {1, 5}) {
        AmountChangeCursor cursor(lists[l].empty() ? nullptr : &lists[l], escalate, 4, rate);
        for (Month month = m(2023, 11); month < m(2026, 6);) {
          const ResolvedAmount want =
              resolve_amount_changes(lists[l].empty() ? nullptr : &lists[l], month, escalate, 4, rate);
          EXPECT_EQ(cursor.at(month), want) << "list " << l << " month " << int(month.year()) << "-" << unsigned(month.month()) << " stride " << stride;
          for (int i = 0; i < stride; ++i) month = next_month(month);
        }
      }
    }
  }
}

namespace {

struct BillCase {
  const char* name;
  std::vector<AmountChange> changes;
  Month month;
  BillAmountStatus status;
  double amount;
};

void check_bill_cases(const Bill& b, const MonthlyOverrides& overrides, const std::vector<BillCase>& cases) {
  for (const auto& c : cases) {
    AmountChanges changes;
    if (!c.changes.empty()) changes[b.id] = c.changes;
    BillAmount got = bill_amount_for_month(b, c.month, overrides, changes);
    EXPECT_EQ(got.status, c.status) << c.name;
    if (c.status != BillAmountStatus::Stopped) {
      EXPECT_DOUBLE_EQ(got.amount, c.amount) << c.name;
    }
  }
}

constexpr auto Normal = BillAmountStatus::Normal;
constexpr auto Set = BillAmountStatus::Set;
constexpr auto Stopped = BillAmountStatus::Stopped;

}  // namespace

TEST(BillAmountTest, ChangesOnAPlainBill) {
  Bill b = bill(50, "monthly", m(2024, 1));
  check_bill_cases(b, {}, {
      {"no changes", {}, m(2024, 7), Normal, 50},
      {"percent without set", {pct(m(2024, 3), 10)}, m(2024, 7), Normal, 55},
      {"percent before it applies", {pct(m(2024, 3), 10)}, m(2024, 2), Normal, 50},
      {"percents compound on the factor", {pct(m(2024, 3), 10), pct(m(2024, 4), 10)}, m(2024, 7), Normal, 60.5},
      {"set", {set(m(2024, 3), 70)}, m(2024, 7), Set, 70},
      {"set then percent", {set(m(2024, 3), 70), pct(m(2024, 5), 10)}, m(2024, 7), Set, 77},
      {"set then resume", {set(m(2024, 3), 70), resume(m(2024, 5))}, m(2024, 7), Normal, 50},
      {"one-month ends in July", {only(ends(m(2024, 7)))}, m(2024, 7), Stopped, 0},
      {"one-month ends, June", {only(ends(m(2024, 7)))}, m(2024, 6), Normal, 50},
      {"one-month ends, August", {only(ends(m(2024, 7)))}, m(2024, 8), Normal, 50},
      {"one-month set 0 in July", {only(set(m(2024, 7), 0))}, m(2024, 7), Set, 0},
      {"one-month set 0, August", {only(set(m(2024, 7), 0))}, m(2024, 8), Normal, 50},
      {"one-month percent", {only(pct(m(2024, 7), 10))}, m(2024, 7), Normal, 55},
      {"one-month resume over a set", {set(m(2024, 3), 70), only(resume(m(2024, 7)))}, m(2024, 7), Normal, 50},
      {"after one-month resume the set holds", {set(m(2024, 3), 70), only(resume(m(2024, 7)))}, m(2024, 8), Set, 70},
      {"last one-month change decides (ends)", {only(set(m(2024, 7), 10)), only(ends(m(2024, 7)))}, m(2024, 7),
       Stopped, 0},
      {"last one-month change decides (set)", {only(ends(m(2024, 7))), only(set(m(2024, 7), 10))}, m(2024, 7), Set,
       10},
      {"ends stops later months", {ends(m(2024, 5))}, m(2030, 1), Stopped, 0},
      {"ends then resume stays stopped", {ends(m(2024, 5)), resume(m(2024, 8))}, m(2024, 8), Stopped, 0},
      {"ends then resume, before the end", {ends(m(2024, 5)), resume(m(2024, 8))}, m(2024, 4), Normal, 50},
      {"ends outranks a one-month set", {ends(m(2024, 5)), only(set(m(2024, 7), 10))}, m(2024, 7), Stopped, 0},
      // A stored month that is not a first day never meets a month exactly,
      // and as an effective month it counts from the following month.
      {"mid-month one-month set never applies", {only(set(m(2024, 7, 15), 10))}, m(2024, 7), Normal, 50},
      {"mid-month set, its own month", {set(m(2024, 7, 15), 10)}, m(2024, 7), Normal, 50},
      {"mid-month set, next month", {set(m(2024, 7, 15), 10)}, m(2024, 8), Set, 10},
  });
}

TEST(BillAmountTest, EscalationAndResume) {
  Bill b = bill(100, "monthly", m(2024, 3));
  b.escalation_rate = 0.03;
  check_bill_cases(b, {}, {
      {"before the first raise", {}, m(2024, 12), Normal, 100},
      {"first raise", {}, m(2025, 1), Normal, 103},
      {"second raise", {}, m(2026, 1), Normal, 106.09},
  });

  Bill r = bill(100, "monthly", m(2024, 1));
  r.escalation_rate = 0.10;
  r.raise_month = 6;
  check_bill_cases(r, {}, {
      // An absolute amount escalates from the month of the change that fixed it.
      {"set, before its first raise", {set(m(2024, 8), 50)}, m(2025, 5), Set, 50},
      {"set, its first raise", {set(m(2024, 8), 50)}, m(2025, 6), Set, 55},
      // A resume brings back the bill's own amount, escalated from its start
      // (raises in June 2024 and June 2025), not from the resume.
      {"resume escalates from the start", {set(m(2024, 8), 50), resume(m(2025, 8))}, m(2025, 8), Normal, 121},
      // A one-month set is used unchanged, never escalated.
      {"one-month set unescalated", {only(set(m(2027, 6), 500))}, m(2027, 6), Set, 500},
      // A one-month percent on an absolute amount escalates it to the month first.
      {"one-month percent on a set", {set(m(2024, 8), 200), only(pct(m(2025, 7), 50))}, m(2025, 7), Set, 330},
      {"the month after it", {set(m(2024, 8), 200), only(pct(m(2025, 7), 50))}, m(2025, 8), Set, 220},
      // The factor rounds once (100.5), then the June 2024 raise rounds again.
      {"factor then escalation", {pct(m(2024, 2), 0.5)}, m(2025, 5), Normal, 110.55},
  });
}

TEST(BillAmountTest, SeasonalOverridesAndRoundingPoints) {
  MonthlyOverrides overrides = {{1, {{12, 80.0}}}};
  Bill seasonal = bill(50, "monthly", m(2024, 1));
  seasonal.is_seasonal = true;
  check_bill_cases(seasonal, overrides, {
      {"December uses the override", {}, m(2024, 12), Normal, 80},
      {"every December", {}, m(2031, 12), Normal, 80},
      {"other months use the default", {}, m(2025, 1), Normal, 50},
      {"a factor applies to the override", {pct(m(2024, 1), 10)}, m(2024, 12), Normal, 88},
      {"a set replaces the override", {set(m(2024, 1), 30)}, m(2024, 12), Set, 30},
  });
  Bill plain = bill(50, "monthly", m(2024, 1));
  check_bill_cases(plain, overrides, {{"non-seasonal ignores overrides", {}, m(2024, 12), Normal, 50}});

  // A stored fraction of a cent stays as it is unless a factor or a raise applies.
  Bill odd = bill(10.004, "monthly", m(2024, 1));
  check_bill_cases(odd, {}, {
      {"no escalation", {}, m(2027, 1), Normal, 10.004},
      {"factor of exactly 1.0", {pct(m(2024, 2), 0)}, m(2024, 3), Normal, 10.004},
      {"other factor rounds", {pct(m(2024, 2), 100)}, m(2024, 3), Normal, 20.01},
  });
  odd.escalation_rate = 0.0;
  check_bill_cases(odd, {}, {{"zero escalation rate", {}, m(2027, 1), Normal, 10.004}});
  odd.escalation_rate = 0.5;
  check_bill_cases(odd, {}, {
      {"no raise passed yet", {}, m(2024, 12), Normal, 10.004},
      {"raise rounds", {}, m(2025, 1), Normal, 15.01},
  });
}

TEST(StreamAmountTest, ChangesAndEscalation) {
  IncomeStream s = stream(1000, "monthly", m(2024, 3));
  s.escalation_rate = 0.10;
  AmountChanges changes = {{s.id, {set(m(2024, 3), 200), pct(m(2025, 6), 10)}}};
  struct Case { Month month; double want; };
  const Case cases[] = {
      {m(2024, 12), 200},
      {m(2025, 2), 220},   // escalated from the set's month
      {m(2025, 6), 242},   // round_cents(round_cents(200 * 1.1) * 1.1)
      {m(2025, 12), 242},  // the percent change is the new base
      {m(2026, 1), 266.2},
  };
  for (const auto& c : cases) {
    auto got = stream_amount_for_month(s, c.month, changes);
    ASSERT_TRUE(got.has_value()) << month_key(c.month);
    EXPECT_DOUBLE_EQ(*got, c.want) << month_key(c.month);
  }

  // Without changes the stream's own amount escalates from its start; an end stops it.
  EXPECT_DOUBLE_EQ(*stream_amount_for_month(s, m(2025, 1), {}), 1100);
  EXPECT_DOUBLE_EQ(*stream_amount_for_month(s, m(2024, 12), {}), 1000);
  AmountChanges ended = {{s.id, {ends(m(2024, 6))}}};
  EXPECT_FALSE(stream_amount_for_month(s, m(2024, 6), ended).has_value());
  EXPECT_TRUE(stream_amount_for_month(s, m(2024, 5), ended).has_value());
  // Another stream's changes do not apply.
  AmountChanges other = {{s.id + 1, {ends(m(2024, 6))}}};
  EXPECT_TRUE(stream_amount_for_month(s, m(2024, 6), other).has_value());
}

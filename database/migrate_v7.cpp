// Upgrade to version 7 (kPaycheckTickVersion): paycheck ticks told apart from
// a stream's own.
//
// Until version 7 paycheck n of a weekly or biweekly stream s was ticked as
// ("income", s * 10 + n, month), which is also the key of a tick of the whole
// stream s * 10 + n: ticking one showed on both, in the checklist and in the
// forecast. Paychecks now have their own event type with the same event id.
//
// Each stored "income" row is read against the streams as they stand, which
// is how it has been read so far:
// - it names a paycheck when its id's last digit n is 1 to 5, stream id / 10
//   is weekly or biweekly, and the row's month has a paycheck n (two for
//   biweekly, one per Friday for weekly);
// - it names a stream's own tick when stream id exists and is neither.
// A row naming only a paycheck becomes a "paycheck" row (id and completed_at
// kept). A row naming only a stream, or nothing (a deleted stream, a month
// that cannot be read), stays as it is. A row naming both is ambiguous: it
// has shown as both ticks, so it stays both -- the "income" row is kept and a
// "paycheck" row with the same month and completed_at is added. The upgrade
// thus changes no tick and no figure, and from then on unticking either one
// leaves the other.
#include "database/migrate_steps.h"

#include <cstdint>
#include <map>
#include <string>

#include "engine/calendar.h"
#include "engine/vocabulary.h"

namespace tillora::migrate {
namespace {

struct IncomeTick {
  std::int64_t id = 0;
  std::int64_t event_id = 0;
  std::string month;
};

struct PaycheckStream {
  bool paid_per_paycheck = false;  // weekly or biweekly
  bool weekly = false;
};

using StreamsById = std::map<std::int64_t, PaycheckStream>;

bool names_paycheck(const StreamsById& streams, const IncomeTick& t) {
  const std::int64_t n = t.event_id % 10;
  if (n < 1 || n > 5) return false;
  auto it = streams.find(t.event_id / 10);
  if (it == streams.end() || !it->second.paid_per_paycheck) return false;
  auto month = parse_ymd(t.month);
  if (!month) return false;
  const int count = it->second.weekly ? fridays_in_month(year_of(*month), month_number(*month)) : 2;
  return n <= count;
}

bool names_stream(const StreamsById& streams, const IncomeTick& t) {
  auto it = streams.find(t.event_id);
  return it != streams.end() && !it->second.paid_per_paycheck;
}

Result rekey_paycheck_ticks(const sqlite::Connection& db) {
  auto present = both_tables_exist(db, "event_completions", "income_streams");
  if (!present) return std::unexpected(present.error());
  if (!*present) return {};

  StreamsById streams;
  auto listed = each_row(db, "SELECT id, frequency FROM income_streams", {}, [&](Cols& c) {
    const std::int64_t id = c.integer(0);
    const std::string freq = c.text(1);
    const bool weekly = freq == frequency::weekly;
    streams[id] = PaycheckStream{weekly || freq == frequency::biweekly, weekly};
  });
  if (!listed) return std::unexpected(database_error(listed.error()));
  auto ticks = read_all<IncomeTick>(
      db, "SELECT id, event_id, month FROM event_completions WHERE event_type = ?1 ORDER BY id",
      {std::string(event_type::income)}, [](Cols& c) { return IncomeTick{c.integer(0), c.integer(1), c.text(2)}; });
  if (!ticks) return std::unexpected(ticks.error());

  for (const IncomeTick& t : *ticks) {
    if (!names_paycheck(streams, t)) continue;
    const std::string_view sql =
        names_stream(streams, t)
            ? "INSERT INTO event_completions (event_type, event_id, month, completed_at) "
              "SELECT ?2, event_id, month, completed_at FROM event_completions WHERE id = ?1"
            : "UPDATE event_completions SET event_type = ?2 WHERE id = ?1";
    if (auto r = tillora::run(db, sql, {t.id, std::string(event_type::paycheck)}); !r) return r;
  }
  return {};
}

}  // namespace

// Paycheck ticks told apart from a stream's own.
Result step_to_paycheck_ticks(const sqlite::Connection& db, const StepContext&) {
  if (auto r = admit_event_type(db, event_type::paycheck); !r) return r;
  return rekey_paycheck_ticks(db);
}

}  // namespace tillora::migrate

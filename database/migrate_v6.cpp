// Upgrade to version 6: raise months, the one-month key of the amount-change
// indexes, sandbox 'ends', and the pass that turns a base amount lasting one
// month into a one-month change.
#include "database/migrate_steps.h"

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace tillora::migrate {
namespace {

constexpr const char* kRebuildAmountChangeIndexes = R"sql(
DROP INDEX IF EXISTS idx_ac_live;
DROP INDEX IF EXISTS idx_ac_sandbox;
CREATE UNIQUE INDEX idx_ac_live ON amount_changes (item_type, item_id, effective_month, one_month)
    WHERE sandbox_session_id IS NULL;
CREATE UNIQUE INDEX idx_ac_sandbox ON amount_changes (item_type, item_id, effective_month, one_month, sandbox_session_id)
    WHERE sandbox_session_id IS NOT NULL;
UPDATE amount_changes SET kind = 'ends', value = NULL
    WHERE sandbox_session_id IS NOT NULL AND kind = 'set' AND value = 0;
)sql";

struct AmountChangeRow {
  std::int64_t id = 0;
  std::int64_t item_id = 0;
  std::string effective_month;
  bool is_resume = false;
  std::optional<double> value;
  std::string source;
};

AmountChangeRow read_amount_change_row(Cols& c) {
  return AmountChangeRow{c.integer(0), c.integer(1), c.text(2), c.integer(3) != 0, c.opt_real(4), c.text(5)};
}

WriteResult<bool> bill_has_escalation(const sqlite::Connection& db, std::int64_t bill_id) {
  auto has_column = column_exists(db, "bills", "escalation_rate");
  if (!has_column || !*has_column) return has_column;
  auto v = query_optional_int64(db, "SELECT COALESCE(escalation_rate, 0) != 0 FROM bills WHERE id = ?1", {bill_id});
  if (!v) return std::unexpected(v.error());
  return v->value_or(0) != 0;
}

// The month of `c` is followed by `f` when f's month is exactly the first day
// of the month after c's "YYYY-MM" prefix.
bool is_follower(const AmountChangeRow& c, const AmountChangeRow& f) {
  const std::string& m = c.effective_month;
  if (m.size() < 7) return false;
  // The seven-byte prefix must not split a character.
  if (m.size() > 7 && (static_cast<unsigned char>(m[7]) & 0xC0) == 0x80) return false;
  return f.effective_month == next_month_key(std::string_view(m).substr(0, 7));
}

// Turns a base 'set' that lasts one month into a one-month change, and drops
// 'resume' and 'set' rows that no longer change the amount.
Result one_month_pass(const sqlite::Connection& db) {
  auto rows = read_all<AmountChangeRow>(
      db,
      "SELECT id, item_id, effective_month, kind = 'resume', value, source FROM amount_changes "
      "WHERE item_type = 'bill' AND sandbox_session_id IS NULL AND one_month = 0 AND kind IN ('set', 'resume') "
      "ORDER BY item_id, effective_month",
      {}, read_amount_change_row);
  if (!rows) return std::unexpected(rows.error());
  const auto& all = *rows;

  auto remove = [&](std::int64_t id) { return tillora::run(db, "DELETE FROM amount_changes WHERE id = ?1", {id}); };

  std::size_t i = 0;
  while (i < all.size()) {
    const std::int64_t bill = all[i].item_id;
    std::size_t end = i;
    while (end < all.size() && all[end].item_id == bill) ++end;

    auto escalation = bill_has_escalation(db, bill);
    if (!escalation) return std::unexpected(escalation.error());
    const bool has_escalation = *escalation;
    bool base_active = false;
    double base_value = 0.0;

    for (std::size_t k = i; k < end; ++k) {
      const AmountChangeRow& c = all[k];
      const AmountChangeRow* f = (k + 1 < end && is_follower(c, all[k + 1])) ? &all[k + 1] : nullptr;

      if (c.is_resume) {
        if (base_active) {
          base_active = false;
        } else if (auto r = remove(c.id); !r) {
          return r;
        }
        continue;
      }

      if (f != nullptr && (f->is_resume || (base_active && f->value && *f->value == base_value) ||
                           (c.source == "statement" && f->source == "statement"))) {
        if (auto r = tillora::run(db, "UPDATE amount_changes SET one_month = 1 WHERE id = ?1", {c.id}); !r) return r;
        continue;  // the base state stays; f is judged next
      }

      if (has_escalation || !base_active || !c.value) {
        base_active = c.value.has_value();
        base_value = c.value.value_or(0.0);
      } else if (*c.value == base_value) {
        if (auto r = remove(c.id); !r) return r;
      } else {
        base_value = *c.value;
      }
    }
    i = end;
  }
  return {};
}

}  // namespace

// Raise months, the one-month key of the amount-change indexes, sandbox
// 'ends', and the one-month pass.
Result step_to_v6(const sqlite::Connection& db, const StepContext&) {
  for (const char* table : {"income_streams", "bills"}) {
    auto exists = table_exists(db, table);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists) continue;
    auto has = column_exists(db, table, "raise_month");
    if (!has) return std::unexpected(has.error());
    if (*has) continue;
    if (auto r = exec(db, fmt::format("ALTER TABLE {} ADD COLUMN raise_month INTEGER NULL", table)); !r) return r;
  }
  auto has_changes = table_exists(db, "amount_changes");
  if (!has_changes) return std::unexpected(has_changes.error());
  if (!*has_changes) return {};
  if (auto r = exec(db, kRebuildAmountChangeIndexes); !r) return r;
  return one_month_pass(db);
}

}  // namespace tillora::migrate

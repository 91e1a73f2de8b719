// The migration ladder: every upgrade step in order, each in a file of its own
// (database/migrate_v1.cpp ...; database/migrate_steps.h lists them).
//
// Invariants:
// - The caller's repairs, all steps and the final `PRAGMA user_version =
//   SCHEMA_VERSION` run in one transaction: a file is either at its old
//   version with its old content, byte for byte (so it still equals the
//   backup taken of it, whatever moment a crash stopped the migration at), or
//   at SCHEMA_VERSION with every step applied. The guard rolls back on any
//   failure, and the first error is returned unchanged.
// - The step to version k runs when the stored version is below k (a negative
//   version is below every step), so each step runs once per file: the
//   version is read again once the transaction holds the write lock, so two
//   openings that both found an old file never both migrate it.
// - Statements that list rows are read to their end before any row is acted on.
// - The texts the steps create (event_completions, the amount_changes indexes)
//   are the current shapes as of the step that introduced them.
// - A step keeps its own copy of each rule it applied (the payment bill of
//   version 1, the paycheck count of version 7), with its own SQL, and never
//   calls the record store: a later change to the store's rules changes what
//   new writes do, never what an old file becomes. Only calendar facts (the
//   Fridays of a month), the vocabularies and the schema's texts come from
//   below.
// - Nothing here reads the clock: "today" is the caller's.
#include "database/migrate.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "database/migrate_steps.h"
#include "rows/transaction.h"
#include "schema/schema.h"

namespace tillora::migrate {
namespace {

// A step and the version it brings a file to; it runs on a file below that version.
struct Rung {
  std::int64_t to_version;
  Result (*step)(const sqlite::Connection&, const StepContext&);
};

constexpr Rung kLadder[] = {
    {1, step_to_v1},
    {2, step_to_v2},
    {3, step_to_v3},
    {4, migrate_event_completions_check},
    {kAmountChangesVersion, migrate_amount_changes},
    {6, step_to_v6},
    {kPaycheckTickVersion, step_to_paycheck_ticks},
    {8, step_to_v8},
    {9, step_to_v9},
};

static_assert(
    [] {
      for (std::size_t i = 1; i < std::size(kLadder); ++i)
        if (kLadder[i].to_version <= kLadder[i - 1].to_version) return false;
      return std::size(kLadder) > 0 && kLadder[std::size(kLadder) - 1].to_version == SCHEMA_VERSION;
    }(),
    "the ladder climbs one way and ends at SCHEMA_VERSION");

Result set_user_version(const sqlite::Connection& db) {
  return exec(db, fmt::format("PRAGMA user_version = {}", SCHEMA_VERSION));
}

}  // namespace

std::expected<void, Error> run(const sqlite::Connection& db, const Date& today, const Repair& repair) {
  auto stored = query_int64(db, "PRAGMA user_version");
  if (!stored) return std::unexpected(stored.error());
  if (*stored >= SCHEMA_VERSION) return {};

  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  // Another connection may have migrated the file while this one waited for
  // the write lock; the version read under the lock is the one that counts.
  auto locked = query_int64(db, "PRAGMA user_version");
  if (!locked) return std::unexpected(locked.error());
  const std::int64_t v = *locked;
  if (v >= SCHEMA_VERSION) return {};
  if (repair)
    if (auto r = repair(db); !r) return r;
  const StepContext at{today, month_key(today)};
  for (const Rung& rung : kLadder)
    if (v < rung.to_version)
      if (auto r = rung.step(db, at); !r) return r;
  if (auto r = set_user_version(db); !r) return r;
  return tx->commit();
}

}  // namespace tillora::migrate

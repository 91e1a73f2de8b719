// The database format at schema version SCHEMA_VERSION, shared by the read and
// write sides.
//
// FRESH_SCHEMA_SQL creates every table but amount_changes, with indexes,
// updated_at triggers and the four seed rows; AMOUNT_CHANGES_SQL adds
// amount_changes (and sandbox_sessions when missing); AMOUNT_CHANGES_TRIGGERS_SQL
// deletes the amount changes of a deleted bill or income stream. A fresh file
// runs all three in that order, then MONTH_INDEXES_SQL; the migration
// to version 5 runs the middle two.
#pragma once

#include <cstdint>
#include <string_view>

namespace tillora {

// The schema version this program reads and writes (PRAGMA user_version).
inline constexpr std::int64_t SCHEMA_VERSION = 9;

// The version whose migration step made the amount_changes table: a file
// below it holds the older amount tables, and a table of that name in it is
// none of this program's.
inline constexpr std::int64_t kAmountChangesVersion = 5;
static_assert(kAmountChangesVersion <= SCHEMA_VERSION);

// The version whose migration step gave a paycheck tick an event type of its
// own. Before it a paycheck was ticked as an "income" row with the
// paycheck's event id: a reader of an older file (reads never migrate) takes
// such a row for both, as the step splits them.
inline constexpr std::int64_t kPaycheckTickVersion = 7;
static_assert(kPaycheckTickVersion <= SCHEMA_VERSION);

// The version from which a bill's tick keeps what it paid on its own row
// (event_completions.paid_amount). Before it the figure was a one-month amount
// of source 'tick' in the bill's schedule, which a reader of an older file
// takes as the tick's figure, as the upgrade does.
inline constexpr std::int64_t kTickFigureVersion = 9;
static_assert(kTickFigureVersion <= SCHEMA_VERSION);

// How many years ahead a new file's forecast runs: its settings row ends the
// horizon in January of the year that many years after the one it is made in.
inline constexpr int kDefaultHorizonYears = 40;

extern const std::string_view FRESH_SCHEMA_SQL;
extern const std::string_view AMOUNT_CHANGES_SQL;
extern const std::string_view AMOUNT_CHANGES_TRIGGERS_SQL;
// The indexes a few lists filter through, each created only when missing:
// part of FRESH_SCHEMA_SQL, and added by the schema repair to older files.
extern const std::string_view LIST_INDEXES_SQL;
// The indexes the month checklist reads the live amount changes (up to a
// month), one-time items and ticks (within its months) through, each created only
// when missing: run after amount_changes by a fresh file, and added by the
// schema repair to a file of kAmountChangesVersion or above.
extern const std::string_view MONTH_INDEXES_SQL;

}  // namespace tillora

// The ticks' figures of a file from before a tick kept what it paid on its
// own row (kTickFigureVersion), read as the file stands: reads never upgrade
// a file, so they take the upgrade's own pairing of schedule rows to ticks
// (database/tick_figures.h) and a tick shows the same figure before the
// upgrade as after it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/model.h"
#include "errors/error.h"
#include "sqlite/sqlite.h"

namespace tillora {

// Adds to `figures`, under each tick's bill and month, what a file at
// `version` kept of it; a key that already holds a figure keeps it, and of a
// key stored twice (its month written in two forms) the tick whose month
// text comes first gives it, as when the upgraded file is read.
std::optional<Error> add_figures_kept_before_upgrade(const sqlite::Connection& conn, std::int64_t version,
                                                      TickFigures& figures);

}  // namespace tillora

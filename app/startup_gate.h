// What the database's start-up found, and the gate that holds the window's
// commands until it is done.
//
// A lasting problem (a newer, damaged or foreign file, a link to nothing, a
// journal left without its file, a folder or file that cannot be written, a
// backup that cannot be written, no known place for the data) stays until the person acts, so its outcome
// carries plain words saying what happened and what to do, and every command
// is refused with them; a passing one (a lock another program held) is left
// to the commands' own openings, which the page retries.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "errors/error.h"

namespace tillora {

enum class StartupProblem {
  none,
  passing,              // another program held the file: the commands' openings meet it, if it stays
  other,                // reported; the commands meet it themselves (a failed migration is retried by a write)
  failed,               // the start-up itself failed (a fault of ours): commands wait for one that succeeds
  unresolved_path,      // lasting: where the data lives is unknown (only a restart can change that)
  newer_file,           // lasting
  damaged_file,         // lasting
  not_writable,         // lasting: the data folder or the data file cannot be written
  backup_not_writable,  // lasting: an older file that must be backed up before it is updated
  dangling_link,        // lasting: the data file's name is a symbolic link to nothing
  stray_journal,        // lasting: a journal beside a data file that is missing or empty
  foreign_file,         // lasting: a folder, or a database that is not Tillora's, in the data file's place
};

struct StartupOutcome {
  StartupProblem problem = StartupProblem::none;
  std::string message;  // for a lasting or failed start-up: what happened, where, and what to do

  // Whether the problem stays until the person acts.
  bool lasting() const;
  // Whether commands are refused with it (and the start-up run again first).
  bool holds_commands() const;
};

// The error a command is refused with: a lasting problem's own code (one of
// the codes errors/ counts as a start-up problem), `internal` for a failed
// start-up, `refused` (never answered) for the others.
ErrorCode startup_error_code(StartupProblem problem);

// Runs the start-up bootstrap off the window's thread and holds every command
// until it is done: the window paints at once, and the page's first calls
// wait for the database instead of racing it.
//
// After a lasting problem, or a start-up that threw, each command is refused
// with it, and the next command to come runs the bootstrap again first (the
// page's "Try again"), once for all the calls that arrive while it runs.
// Every member may be called from any thread.
class StartupGate {
 public:
  using Bootstrap = std::function<StartupOutcome()>;
  explicit StartupGate(Bootstrap bootstrap);
  ~StartupGate();  // waits for a bootstrap still running
  StartupGate(const StartupGate&) = delete;
  StartupGate& operator=(const StartupGate&) = delete;

  // Starts the first bootstrap on a thread of its own and returns at once.
  void start();
  // Waits until the start-up is done; nothing when commands may run, or the
  // error (code and plain words) to answer with.
  std::optional<Error> admit();
  // Waits for a bootstrap still running (before the process ends).
  void finish();

 private:
  // The bootstrap's outcome; one that throws gives a failed outcome.
  StartupOutcome run_bootstrap() noexcept;
  // Records a finished run and wakes the waiting callers; under mutex_.
  void record(StartupOutcome outcome);

  const Bootstrap bootstrap_;
  std::mutex mutex_;
  std::condition_variable done_;
  // Guarded by mutex_:
  std::thread first_;
  bool started_ = false;
  bool running_ = false;
  std::uint64_t runs_ = 0;  // bootstraps completed
  StartupOutcome outcome_;
  bool outcome_told_ = false;  // a caller has been answered with outcome_
};

}  // namespace tillora

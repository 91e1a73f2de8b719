#include "app/startup_gate.h"

#include <exception>
#include <iostream>
#include <system_error>
#include <utility>

namespace tillora {

bool StartupOutcome::lasting() const { return is_startup_problem(startup_error_code(problem)); }

bool StartupOutcome::holds_commands() const { return lasting() || problem == StartupProblem::failed; }

ErrorCode startup_error_code(StartupProblem problem) {
  switch (problem) {
    case StartupProblem::unresolved_path: return ErrorCode::data_path_unknown;
    case StartupProblem::newer_file: return ErrorCode::data_file_newer;
    case StartupProblem::damaged_file: return ErrorCode::data_file_damaged;
    case StartupProblem::not_writable: return ErrorCode::data_not_writable;
    case StartupProblem::backup_not_writable: return ErrorCode::backup_not_writable;
    case StartupProblem::dangling_link:
    case StartupProblem::stray_journal: return ErrorCode::data_file_missing;
    case StartupProblem::foreign_file: return ErrorCode::data_file_foreign;
    case StartupProblem::failed: return ErrorCode::internal;
    case StartupProblem::none:
    case StartupProblem::passing:
    case StartupProblem::other: break;
  }
  return ErrorCode::refused;
}

namespace {

StartupOutcome failed_startup(std::string_view what) {
  std::string message = "the start-up failed: ";
  message.append(what);
  std::cerr << message << '\n';
  return {StartupProblem::failed, std::move(message)};
}

}  // namespace

StartupGate::StartupGate(Bootstrap bootstrap) : bootstrap_(std::move(bootstrap)) {}

StartupGate::~StartupGate() { finish(); }

StartupOutcome StartupGate::run_bootstrap() noexcept {
  try {
    return bootstrap_();
  } catch (const std::exception& e) {
    return failed_startup(e.what());
  } catch (...) {
    return failed_startup("an unknown exception");
  }
}

void StartupGate::record(StartupOutcome outcome) {
  outcome_ = std::move(outcome);
  ++runs_;
  running_ = false;
  done_.notify_all();
}

void StartupGate::start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  running_ = true;
  try {
    first_ = std::thread([this] {
      StartupOutcome outcome = run_bootstrap();
      std::lock_guard done(mutex_);
      outcome_told_ = false;
      record(std::move(outcome));
    });
  } catch (const std::system_error& e) {
    // The next command runs it on its own thread instead.
    outcome_told_ = true;
    record(failed_startup(e.what()));
  }
}

std::optional<Error> StartupGate::admit() {
  start();
  std::unique_lock lock(mutex_);
  const std::uint64_t arrived_after = runs_;
  done_.wait(lock, [this] { return !running_ && runs_ > 0; });
  // A problem that holds the commands is looked at again once a caller has
  // been told of it, unless a bootstrap that began after this call arrived
  // has just done so. Whether the first bootstrap ended before or after the
  // first call arrived must not matter: that call is told what the start found.
  if (outcome_.holds_commands() && outcome_told_ && runs_ == arrived_after &&
      outcome_.problem != StartupProblem::unresolved_path) {
    running_ = true;
    lock.unlock();
    StartupOutcome outcome = run_bootstrap();
    lock.lock();
    record(std::move(outcome));
  }
  outcome_told_ = true;
  if (!outcome_.holds_commands()) return std::nullopt;
  return Error{startup_error_code(outcome_.problem), outcome_.message};
}

void StartupGate::finish() {
  std::thread first;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !running_; });
    first = std::move(first_);
  }
  if (first.joinable()) first.join();
}

}  // namespace tillora

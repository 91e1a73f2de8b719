// Crash safety: a child process writes through the dispatch, one command
// after another, and is killed with SIGKILL at a random moment; then the file
// is opened as the next start of the application opens it and checked. Over
// many rounds the kill lands in every phase of a command: the opening, the
// statements, the journal's writing and its deletion.
//
// After every round: the file opens, `integrity_check` and
// `foreign_key_check` are clean, every write the child saw acknowledged is
// there, and no command that writes several rows is half-done (a card always
// has its payment bill, a sandbox copy always has all the source's items, a
// ticked card payment always has the amount its tick kept on its own row,
// and its schedule is never written).
// Each round waits for the child's first acknowledged write, so every round
// has something to lose; the kill follows after a delay drawn from a fixed
// seed, so a run is repeatable up to the scheduler's timing.
#include "app/bootstrap.h"
#include "app/command_test_support.h"
#include "db-writer/bills_test_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace tillora {
namespace {

using nlohmann::json;

constexpr std::uint32_t kSeed = 0x7111'0a16;
constexpr int kRounds = 120;
// The child is killed this long after its first acknowledged write, drawn
// uniformly (one write takes a few to some tens of milliseconds, most of it
// the file syncs of the commit).
constexpr int kMaxLifeMicros = 80'000;

// What the child reports after each acknowledged write, one line each:
//   card <op> <account id> | bill <op> <bill id> | note <op> | dup <op> <sandbox id> | tick <op> |
//   fail <op> <text>
// Operations cycle through the five kinds by their number; every other tick
// is an untick.
enum class Op { card, bill, note, dup, tick };
Op op_of(long n) { return static_cast<Op>(n % 5); }
bool ticks(long n) { return (n / 5) % 2 == 0; }

// The card payment the child ticks and unticks, in the current month.
struct Ticked {
  std::int64_t bill = 0;
  std::string month;
};

[[noreturn]] void run_child(int out, long first_op, std::int64_t noted, std::int64_t source, const Ticked& ticked) {
  for (long n = first_op;; ++n) {
    Answer a;
    switch (op_of(n)) {
      case Op::card:
        a = dispatch("create_account",
                     {{"body", {{"name", fmt::format("Card {}", n)}, {"type", "credit_card"}, {"current_balance", 50}}}});
        break;
      case Op::bill:
        a = dispatch("create_bill",
                     {{"body", {{"label", fmt::format("bill {}", n)}, {"default_amount", n}, {"start_month", "2026-01"}}}});
        break;
      case Op::note:
        a = dispatch("update_account", {{"accountId", noted}, {"body", {{"notes", std::to_string(n)}}}});
        break;
      case Op::dup:
        a = dispatch("duplicate_sandbox", {{"sandboxId", source}, {"body", {{"label", fmt::format("copy {}", n)}}}});
        break;
      case Op::tick:
        a = dispatch(ticks(n) ? "mark_complete" : "mark_incomplete",
                     {{"eventType", "bill"}, {"eventId", ticked.bill}, {"month", ticked.month}});
        break;
    }
    std::string line;
    if (!a.ok())
      line = fmt::format("fail {} {}\n", n, a.message());
    else if (op_of(n) == Op::note)
      line = fmt::format("note {}\n", n);
    else if (op_of(n) == Op::tick)
      line = fmt::format("tick {}\n", n);
    else
      line = fmt::format("{} {} {}\n", op_of(n) == Op::card ? "card" : op_of(n) == Op::bill ? "bill" : "dup", n,
                         a.value["id"].get<std::int64_t>());
    // One short write to a pipe is atomic: the parent sees whole lines only.
    if (write(out, line.data(), line.size()) != ssize_t(line.size())) _exit(3);
  }
}

struct Acknowledged {
  std::map<long, std::int64_t> cards, bills, dups;  // op -> id
  long last_note = -1;
  long last_tick = -1;
  long last_op = -1;
  std::vector<std::string> failures;
};

// Reads the child's lines into `acks`: `text` holds what was read before,
// the rest is read to the end (the child has been killed).
void read_reports(int in, std::string text, Acknowledged& acks) {
  char buf[4096];
  for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  std::istringstream lines(text);
  std::string kind;
  long op = 0;
  while (lines >> kind >> op) {
    acks.last_op = std::max(acks.last_op, op);
    if (kind == "note") {
      acks.last_note = op;
      continue;
    }
    if (kind == "tick") {
      acks.last_tick = op;
      continue;
    }
    if (kind == "fail") {
      std::string rest;
      std::getline(lines, rest);
      acks.failures.push_back(fmt::format("op {}:{}", op, rest));
      continue;
    }
    std::int64_t id = 0;
    lines >> id;
    (kind == "card" ? acks.cards : kind == "bill" ? acks.bills : acks.dups)[op] = id;
  }
}

class CrashSafety : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string path = dir.file("tillora.db");
  testing::ScopedDbEnv env{path};

  void SetUp() override { testing::fresh_db(path); }  // closed again at once: no connection crosses a fork

  static json ok(std::string_view command, const json& args) {
    Answer a = dispatch(command, args);
    EXPECT_TRUE(a.ok()) << command << ": " << a.message();
    return a.value;
  }
};

TEST_F(CrashSafety, AKilledWriterLeavesAWholeFileWithEveryAcknowledgedWrite) {
  const std::int64_t noted =
      ok("create_account", {{"body", {{"name", "Noted"}, {"type", "checking"}, {"current_balance", 0}}}})["id"];
  const std::int64_t source = ok("create_sandbox", {{"body", {{"label", "Source"}}}})["id"];
  for (int i = 0; i < 3; ++i)
    ok("create_sandbox_bill", {{"sandboxId", source},
                               {"body", {{"label", fmt::format("what-if bill {}", i)}, {"amount", 10 + i},
                                         {"frequency", "monthly"}, {"start_month", "2026-01"}}}});
  for (int i = 0; i < 2; ++i)
    ok("create_sandbox_stream", {{"sandboxId", source},
                                 {"body", {{"label", fmt::format("what-if pay {}", i)}, {"amount", 100 + i},
                                           {"frequency", "monthly"}, {"start_month", "2026-01"}}}});
  const std::int64_t payer =
      ok("create_account", {{"body", {{"name", "Payer"}, {"type", "checking"}, {"current_balance", 5000}}}})["id"];
  const std::int64_t ticked_card =
      ok("create_account", {{"body", {{"name", "Ticked"}, {"type", "credit_card"}, {"cc_payment_type", "minimum"},
                                      {"current_balance", 3000}, {"cc_payment_account_id", payer}}}})["id"];
  const Ticked ticked{
      testing::query_int(path, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", ticked_card)),
      testing::this_month_key()};
  ASSERT_FALSE(HasFailure());

  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<int> life(0, kMaxLifeMicros);
  Acknowledged acks;
  long next_op = 0;
  long last_note_seen = -1;
  std::set<std::string> unanswered_notes;
  int ticked_rounds = 0;
  long last_tick_seen = -1;
  std::set<std::int64_t> unanswered_ticks;  // what a tick or untick whose answer the kill cut off left
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      run_child(fds[1], next_op, noted, source, ticked);
    }
    close(fds[1]);
    // The first acknowledged write of the round, then the random moment.
    std::string first;
    for (char c; first.empty() || first.back() != '\n';) {
      if (read(fds[0], &c, 1) != 1) break;
      first.push_back(c);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(life(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child ended by itself, status " << status;
    const long before = acks.last_op;
    read_reports(fds[0], std::move(first), acks);
    close(fds[0]);
    ASSERT_THAT(acks.failures, ::testing::IsEmpty()) << "round " << round;
    // The operation after the last acknowledged one may or may not have
    // landed; the next round starts after it, so every name stays unique.
    const long in_flight = std::max(acks.last_op, before) + 1;
    next_op = in_flight + 1;

    // The next start: the start-up bootstrap's read-write opening rolls a
    // hot journal back (until then a read-only opening refuses the file), and
    // the commands read the file again.
    std::ostringstream startup_problems;
    bootstrap_database(context_at(path), startup_problems);
    ASSERT_EQ(startup_problems.str(), "") << "round " << round;
    Answer listed = dispatch("list_accounts", json::object());
    ASSERT_TRUE(listed.ok()) << "round " << round << ": " << listed.message();
    auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    ASSERT_TRUE(db) << "round " << round << ": " << db.error().message;
    ASSERT_EQ(testing::scalar(*db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0)
        << "round " << round;
    ASSERT_EQ(testing::scalar(*db, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0) << "round " << round;

    for (const auto& [op, id] : acks.cards)
      ASSERT_EQ(testing::scalar(*db, fmt::format("SELECT COUNT(*) FROM accounts WHERE id = {} AND name = 'Card {}'", id, op)), 1)
          << "acknowledged card " << op << " is missing after round " << round;
    for (const auto& [op, id] : acks.bills)
      ASSERT_EQ(testing::scalar(*db, fmt::format("SELECT COUNT(*) FROM bills WHERE id = {} AND label = 'bill {}'", id, op)), 1)
          << "acknowledged bill " << op << " is missing after round " << round;
    for (const auto& [op, id] : acks.dups)
      ASSERT_EQ(testing::scalar(*db, fmt::format("SELECT COUNT(*) FROM sandbox_sessions WHERE id = {} AND label = 'copy {}'", id, op)), 1)
          << "acknowledged copy " << op << " is missing after round " << round;
    const std::string note =
        testing::text(*db, fmt::format("SELECT COALESCE(notes, '') FROM accounts WHERE id = {}", noted));
    // The last acknowledged note, or one written later whose answer the kill cut off.
    if (acks.last_note != last_note_seen) unanswered_notes.clear();
    last_note_seen = acks.last_note;
    if (op_of(in_flight) == Op::note) unanswered_notes.insert(std::to_string(in_flight));
    std::set<std::string> allowed = unanswered_notes;
    allowed.insert(acks.last_note >= 0 ? std::to_string(acks.last_note) : "");
    ASSERT_TRUE(allowed.contains(note)) << "round " << round << ": notes hold " << note
                                        << ", the last acknowledged is " << acks.last_note;

    // The tick stands with the amount it kept, or not at all, as the last
    // acknowledged tick or untick left it, or the one the kill cut off; the
    // bill's schedule is never written by either.
    const std::string tick_where =
        fmt::format("event_id = {0} AND month = '{1}'", ticked.bill, ticked.month);
    const std::int64_t marks = testing::scalar(*db, "SELECT COUNT(*) FROM event_completions WHERE event_type = 'bill' AND " + tick_where);
    const std::int64_t kept_amounts = testing::scalar(
        *db, "SELECT COUNT(*) FROM event_completions WHERE event_type = 'bill' AND paid_amount > 0 AND " + tick_where);
    ASSERT_EQ(marks, kept_amounts) << "a tick without its kept amount after round " << round;
    ASSERT_EQ(testing::scalar(*db, fmt::format("SELECT COUNT(*) FROM amount_changes WHERE item_type = 'bill' "
                                               "AND item_id = {}", ticked.bill)),
              0)
        << "a schedule row of the ticked bill after round " << round;
    if (acks.last_tick != last_tick_seen) unanswered_ticks.clear();
    last_tick_seen = acks.last_tick;
    if (op_of(in_flight) == Op::tick) unanswered_ticks.insert(ticks(in_flight) ? 1 : 0);
    std::set<std::int64_t> states = unanswered_ticks;
    states.insert(acks.last_tick >= 0 && ticks(acks.last_tick) ? 1 : 0);
    ASSERT_TRUE(states.contains(marks)) << "round " << round << ": the payment is " << (marks ? "" : "not ")
                                        << "ticked after tick op " << acks.last_tick;
    ticked_rounds += marks;

    // Whole or absent: every card has its one payment bill, every copy all five items.
    ASSERT_EQ(testing::scalar(*db, R"(
        SELECT COUNT(*) FROM accounts a WHERE a.type = 'credit_card' AND 1 <> (
          SELECT COUNT(*) FROM bills b WHERE b.pay_to_account_id = a.id AND b.parent_account_id = a.id))"), 0)
        << "a card without exactly one payment bill after round " << round;
    ASSERT_EQ(testing::scalar(*db, R"(
        SELECT COUNT(*) FROM sandbox_sessions s WHERE 5 <> (
          (SELECT COUNT(*) FROM bills WHERE sandbox_session_id = s.id) +
          (SELECT COUNT(*) FROM income_streams WHERE sandbox_session_id = s.id)))"), 0)
        << "a sandbox copy without all its items after round " << round;
  }
  std::printf("%d rounds, %zu cards, %zu bills, %zu copies, last note %ld acknowledged, %d rounds ended ticked\n",
              kRounds, acks.cards.size(), acks.bills.size(), acks.dups.size(), acks.last_note, ticked_rounds);
}

}  // namespace
}  // namespace tillora

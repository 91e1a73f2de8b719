/*
 * Checks the loopback HTTP server from two sides: `to_http` and `parse_options` are called
 * directly, and everything else goes through a running server started by the fixture's `start` on
 * a database in a temporary folder. Requests go either through the fixture's `call` client or as
 * exact bytes on a `RawConnection`, which is needed wherever duplicated headers, chunk framing,
 * pipelined requests or the server closing the connection are checked. After a refused request,
 * the state is read back with a GET or a read-only SQLite connection to show nothing changed. Two
 * tests run the server binary as a second process on a port that is already taken.
 */
#include "server/server_test_support.h"
#include "app/request_json.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tillora::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

// Each case turns an Answer into an HttpReply and compares status and body byte for byte, so the
// expected strings also fix the key order of the error object.
TEST(Http, AnswersMapToStatusesAndTheErrorObject) {
  // The body is streamed into a failed status check so that the failing case can be told apart
  // from the others.
  auto check = [](Answer::Kind kind, json value, int status, std::string_view body) {
    HttpReply r = to_http(Answer{kind, std::move(value)});
    EXPECT_EQ(r.status, status) << body;
    EXPECT_EQ(r.body, body);
  };
  check(Answer::Kind::ok, json{{"a", 1}}, 200, R"({"a":1})");
  check(Answer::Kind::ok, json::array(), 200, "[]");
  // A null value on success is the only case that becomes 204 with an empty body; an empty array
  // is still 200 with "[]".
  check(Answer::Kind::ok, nullptr, 204, "");
  // A document the command wrote as text is the body as it is, even when it is "null".
  for (const std::string text : {R"({"z":1.0,"a":[]})", "null"}) {
    // The third Answer field holds text the command already serialized. When it is present it is
    // sent as it is, so the text "null" gives 200 with body "null", not the 204 that a null value
    // would give.
    HttpReply r = to_http(Answer{Answer::Kind::ok, nullptr, text});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, text);
  }
  // An api_error's value comes from error_to_value: code and reason are the ErrorCode's name,
  // message is the second field, and detail combines them as "x: invalid: 3". All of it ends up
  // under status 400.
  check(Answer::Kind::api_error, error_to_value(Error{ErrorCode::confirm_required, "3", "x"}), 400,
        R"({"code":"confirm_required","detail":"x: invalid: 3","message":"3","reason":"confirm_required"})");
  // command_not_found (404) and invalid_args (422) carry a bare string; to_http repeats it as
  // detail and message under code "error" and reason "refused".
  check(Answer::Kind::command_not_found, "Command strategy_clear not found", 404,
        R"({"code":"error","detail":"Command strategy_clear not found","message":"Command strategy_clear not found","reason":"refused"})");
  check(Answer::Kind::invalid_args, "invalid args `billId` for command `delete_bill`: bad", 422,
        R"({"code":"error","detail":"invalid args `billId` for command `delete_bill`: bad","message":"invalid args `billId` for command `delete_bill`: bad","reason":"refused"})");
  // The dispatch's own refusals keep their reason.
  HttpReply unknown = to_http(dispatch("no_such_command", json::object()));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(json::parse(unknown.body)["reason"], "unknown_command");
}

// The options exclude the program name. Each flag takes the next word as its value, and every
// value is stored as given.
TEST(Http, OptionsAreReadStrictly) {
  auto o = parse_options({"--db", "/tmp/x.db", "--port", "9001", "--static", "/srv"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->db, "/tmp/x.db");
  EXPECT_EQ(o->port, 9001);
  EXPECT_EQ(o->static_dir, "/srv");
  // With no arguments, the default port 8000 stands. Port 0 is accepted, meaning any free port.
  EXPECT_EQ(parse_options({})->port, 8000);
  EXPECT_EQ(parse_options({"--port", "0"})->port, 0);
  // A flag without its value, a negative, over-large or non-numeric port, an unknown flag and a
  // bare positional word each make parsing fail. Each vector has at least one element, so front()
  // names the case.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--port"}, {"--port", "-1"}, {"--port", "70000"},
                                       {"--port", "80x"}, {"--verbose"}, {"db.sqlite"}})
    EXPECT_FALSE(parse_options(bad)) << bad.front();
}

// The data file does not exist until `start`, so its existence right after start-up shows that the
// bootstrap creates it before any request arrives.
TEST_F(ServerOverHttp, CreatesAMissingDatabaseAtStartAndAnswersCommands) {
  const auto db = dir_.path() / "data" / "fresh.db";
  std::filesystem::create_directories(db.parent_path());
  start(db.string());
  EXPECT_TRUE(std::filesystem::exists(db)) << "the start-up bootstrap creates the file";

  // A fresh database already has the settings row with id 1, and the reply's Content-Type is
  // exactly "application/json", with no parameters.
  auto settings = call("GET", "/settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->status, 200);
  EXPECT_EQ(settings->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(json::parse(settings->body)["id"], 1);

  // The projection's months are inclusive at both ends: 2027-01 to 2027-03 gives three months.
  auto projection = call("POST", "/projection", R"({"start_month": "2027-01", "end_month": "2027-03"})");
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->status, 200);
  EXPECT_EQ(json::parse(projection->body)["months"].size(), 3u);

  // PATCH answers with the updated settings, so the new birth year is read from the reply itself,
  // not from a second GET.
  auto patched = call("PATCH", "/settings", R"({"birth_year": 1981})");
  ASSERT_TRUE(patched);
  EXPECT_EQ(patched->status, 200);
  EXPECT_EQ(json::parse(patched->body)["birth_year"], 1981);
}

// A port is one server's: a second one started on it says so and ends
// before it announces anything or touches its data file, and the first goes
// on serving (two servers on one port would each take a share of the
// requests into their own file).
// What a second server on a taken port says and does; the port is `port`.
std::string second_server_says(const std::filesystem::path& second_db, int port, int& exit_status) {
  // Bounded: a second server that did listen would serve on forever.
  const std::string command =
      fmt::format("timeout 10 '{}' --db '{}' --port {} 2>&1", TILLORA_SERVER_BIN, second_db.string(), port);
  // popen runs the command through a shell, and `2>&1` folds the server's error output into what
  // is read here. `timeout 10` bounds a second server that did start listening.
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "popen failed";
  std::string said;
  char buf[256];
  while (fgets(buf, sizeof buf, out) != nullptr) said += buf;
  // pclose returns the wait status. A process that ended on a signal has no exit code and is
  // reported as -1, which the callers treat as a failure like any other non-zero status.
  const int status = pclose(out);
  exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return said;
}

// The first server holds port_ on the fixture's file. The second is given its own data path so
// that the file's absence afterwards proves it stopped before its bootstrap.
TEST_F(ServerOverHttp, APortAlreadyTakenIsRefusedAtStart) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const auto second_db = dir_.path() / "second.db";
  int status = 0;
  const std::string said = second_server_says(second_db, port_, status);
  EXPECT_NE(status, 0) << said;
  EXPECT_EQ(said, fmt::format("tillora-server: port {} is already in use on 127.0.0.1 "
                              "(is another tillora-server running?)\n",
                              port_));
  EXPECT_FALSE(std::filesystem::exists(second_db)) << "the second server set up its data file";
  // Several requests, not one, show the first server keeps answering after the second one's
  // attempt to bind.
  for (int i = 0; i < 4; ++i) {
    auto settings = call("GET", "/settings");
    ASSERT_TRUE(settings) << i;
    EXPECT_EQ(settings->status, 200) << i;
  }
}

// "localhost" may be read as [::1] first: a listener there would take the
// page's requests, so its port counts as taken.
TEST(ServerStart, APortTakenOnTheIPv6LoopbackIsRefused) {
  // An IPv6-only listener is opened by hand on [::1]. IPV6_V6ONLY keeps it off the IPv4 address,
  // so the only clash the server can find is on the IPv6 loopback.
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) GTEST_SKIP() << "no IPv6 on this machine";
  int yes = 1;
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  // The zeroed port asks the kernel for any free port; the machine may lack IPv6 or refuse the
  // bind, so either failure skips the test instead of failing it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the IPv6 loopback cannot be bound here";
  }
  // getsockname reads back the port the kernel chose, and ntohs turns it from network byte order
  // into the number passed on the command line.
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int port = ntohs(address.sin6_port);
  testdata::TempDir dir;
  int status = 0;
  const std::string said = second_server_says(dir.path() / "second.db", port, status);
  ::close(fd);
  // Here the exit status must be exactly 1, and the message must name [::1] as the address found
  // in use.
  EXPECT_EQ(status, 1) << said;
  EXPECT_EQ(said, fmt::format("tillora-server: port {} is already in use on [::1] "
                              "(is another tillora-server running?)\n",
                              port));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "second.db"));
}

// Host and Content-Type are checked as the request sent them, not as the
// HTTP library hands them on with their %-escapes decoded; a media type is
// compared as HTTP compares one. Each refused write changes nothing.
TEST_F(ServerOverHttp, HostAndContentTypeAreCheckedAsSent) {
  // Every case is a PATCH with its own birth year (1951, 1952, ... in order), so the stored value
  // shows exactly which request, if any, wrote.
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const std::string port = std::to_string(port_);
  struct Case {
    std::string host;
    std::string type_lines;
    int status;
  };
  const std::string json_type = "Content-Type: application/json\r\n";
  // Host values with a %-escaped colon, escaped digits or an escaped NUL after the port are all
  // 403, since Host is compared as sent. Near-miss media types, an escaped slash, a wrong type
  // before a right one, and no Content-Type at all are 415. A type in another letter case, or
  // followed by parameters with optional spaces, is accepted.
  const Case cases[] = {
      {"127.0.0.1%3A" + port, json_type, 403},
      {"%31%32%37.0.0.1:" + port, json_type, 403},
      {"127.0.0.1:" + port + "%00junk", json_type, 403},
      {"localhost%3A" + port, json_type, 403},
      {"127.0.0.1:" + port, "Content-Type: application/jsonx\r\n", 415},
      {"127.0.0.1:" + port, "Content-Type: application/json-seq\r\n", 415},
      {"127.0.0.1:" + port, "Content-Type: application%2Fjson\r\n", 415},
      {"127.0.0.1:" + port, "Content-Type: text/plain\r\nContent-Type: application/json\r\n", 415},
      {"127.0.0.1:" + port, "", 415},
      {"127.0.0.1:" + port, "Content-Type: Application/JSON\r\n", 200},
      {"127.0.0.1:" + port, "Content-Type: application/json; charset=utf-8\r\n", 200},
      {"localhost:" + port, "Content-Type: application/json ;charset=UTF-8\r\n", 200},
  };
  // Pre-incremented in the loop, so the first case sends 1951.
  int birth_year = 1950;
  for (const auto& c : cases) {
    const std::string body = fmt::format(R"({{"birth_year": {}}})", ++birth_year);
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(fmt::format("PATCH /settings HTTP/1.1\r\nHost: {}\r\n{}Content-Length: {}\r\n\r\n{}",
                                           c.host, c.type_lines, body.size(), body)));
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, c.status) << c.host << " " << c.type_lines;
    // After each case the stored year must equal this case's year when the case was accepted, and
    // must differ from it when refused. It then still holds null or an earlier accepted year.
    auto settings = call("GET", "/settings");
    ASSERT_TRUE(settings);
    const json stored = json::parse(settings->body)["birth_year"];
    if (c.status == 200) {
      EXPECT_EQ(stored, birth_year) << c.type_lines;
    } else {
      EXPECT_NE(stored, birth_year) << c.host << " " << c.type_lines << " wrote";
    }
  }
}

// A target that is not a path, and a trailer that would frame the body anew,
// are refused before any command runs; a trailer that closes the connection
// leaves what follows it unread.
TEST_F(ServerOverHttp, ATargetWithoutSlashAndATrailerThatFramesAreRefusedAndOneThatClosesEndsTheConnection) {
  // A real account is created first, so the DELETE cases name an id whose survival shows the
  // refused deletes ran nothing.
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  auto created = call("POST", "/accounts", R"({"name": "Kept", "type": "checking"})");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 200) << created->body;
  const std::int64_t id = json::parse(created->body)["id"];
  const std::string head = fmt::format("Host: 127.0.0.1:{}\r\nContent-Type: application/json\r\n", port_);
  const std::string body = R"({"birth_year": 1977})";
  struct Case {
    std::string request;
    std::string detail;
  };
  // Two targets without a leading slash, one starting with '*', and two chunked bodies whose
  // trailer holds Content-Length or a lowercase transfer-encoding. Each must be 400 with its exact
  // detail. `{:x}` writes the chunk size in hex, as chunked framing needs: the 20-byte body is
  // sent as size "14".
  const Case cases[] = {
      {fmt::format("DELETE accounts/{} HTTP/1.1\r\n{}\r\n", id, head), "the request target must start with \"/\""},
      {fmt::format("DELETE *accounts/{} HTTP/1.1\r\n{}\r\n", id, head), "the request target must start with \"/\""},
      {fmt::format("PATCH /settings HTTP/1.1\r\n{}Transfer-Encoding: chunked\r\n\r\n{:x}\r\n{}\r\n0\r\n"
                   "Content-Length: 5\r\n\r\n",
                   head, body.size(), body),
       "the chunked body's trailer holds Content-Length or Transfer-Encoding"},
      {fmt::format("PATCH /settings HTTP/1.1\r\n{}Transfer-Encoding: chunked\r\n\r\n{:x}\r\n{}\r\n0\r\n"
                   "transfer-encoding: chunked\r\n\r\n",
                   head, body.size(), body),
       "the chunked body's trailer holds Content-Length or Transfer-Encoding"},
  };
  for (const auto& c : cases) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(c.request));
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 400) << c.request.substr(0, 40);
    // `parse` without exceptions yields a discarded value on a non-JSON reply, which cannot equal
    // the expected object, so a bad body fails the check instead of throwing.
    EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}}))
        << c.request.substr(0, 40);
  }
  // The account list must still contain the id, which shows that neither DELETE with a bad target
  // was run.
  auto accounts = call("GET", "/accounts");
  ASSERT_TRUE(accounts);
  bool kept = false;
  for (const json& a : json::parse(accounts->body)) kept = kept || a["id"] == id;
  EXPECT_TRUE(kept) << "the account was deleted";
  auto settings = call("GET", "/settings");
  ASSERT_TRUE(settings);
  // A null birth year shows that neither chunked PATCH with a framing trailer was applied, even
  // though each carried a complete body.
  EXPECT_EQ(json::parse(settings->body)["birth_year"], nullptr) << "a refused body was run";

  // A trailer's "close" ends the connection as the head's would: the
  // request sent after it on the connection is never run.
  for (const std::string trailer : {"Connection: close", "connection: keep-alive, Close"}) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(fmt::format("PATCH /settings HTTP/1.1\r\n{}Transfer-Encoding: chunked\r\n\r\n{:x}\r\n{}\r\n"
                                           "0\r\n{}\r\n\r\nDELETE /accounts/{} HTTP/1.1\r\n{}\r\n",
                                           head, body.size(), body, trailer, id, head)));
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 200) << trailer << ": " << reply.body;
    EXPECT_THAT(reply.headers, HasSubstr("Connection: close")) << trailer;
    EXPECT_TRUE(conn.closed_by_server()) << trailer;
  }
  // The account is looked up again: its presence shows that the pipelined DELETEs after both
  // closing trailers were dropped.
  accounts = call("GET", "/accounts");
  ASSERT_TRUE(accounts);
  kept = false;
  for (const json& a : json::parse(accounts->body)) kept = kept || a["id"] == id;
  EXPECT_TRUE(kept) << "the request after a closing trailer was run";
}

// The server's start-up is the window's: a current file with a damaged page
// is found before anything writes into it, and every command is refused with
// the start-up's plain words while the file stays as it was.
TEST_F(ServerOverHttp, ADamagedFileFoundAtStartUpRefusesEveryCommand) {
  // The root page of the bills table and the page size are read from the fixture, and that whole
  // page is overwritten in the file's bytes. Pages are numbered from 1, so the page begins at
  // (page - 1) * size. For page 3 with 4096-byte pages that is bytes 8192 to 12287. Requiring page
  // > 1 keeps the file's first page intact.
  const std::string db = testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string();
  std::int64_t page = 0, size = 0;
  {
    auto c = sqlite::Connection::open(db, sqlite::OpenMode::read_only);
    ASSERT_TRUE(c);
    auto st = c->prepare("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = 'bills'");
    ASSERT_TRUE(st && st->step().value_or(false));
    page = st->column_int64(0).value();
    size = st->column_int64(1).value();
  }
  std::string bytes = testdata::file_bytes(db);
  ASSERT_GT(page, 1);
  bytes.replace(std::size_t((page - 1) * size), std::size_t(size), std::size_t(size), '\x5a');
  testdata::put_bytes(db, bytes);

  // A read, an update and a create are each answered 400 with code data_file_damaged. Comparing
  // the file's bytes afterwards shows that neither start-up nor any command wrote into it.
  start(db);
  const struct {
    const char* method;
    const char* path;
    const char* body;
  } calls[] = {
      {"GET", "/settings", ""},
      {"PATCH", "/settings", R"({"birth_year": 1981})"},
      {"POST", "/accounts", R"({"name": "Checking", "type": "checking", "current_balance": 10})"},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.path);
    auto r = call(c.method, c.path, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    const json answer = json::parse(r->body);
    EXPECT_EQ(answer["code"], "data_file_damaged");
    EXPECT_THAT(answer["detail"].get<std::string>(), ::testing::HasSubstr("is damaged"));
  }
  EXPECT_EQ(testdata::file_bytes(db), bytes) << "nothing was written into the damaged file";
}

TEST_F(ServerOverHttp, FailuresAreStatusesWithDetailAndCode) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  // The year comes from local_today, so `year - 1` is always a past projection end year, whenever
  // the test runs.
  const int year = int(local_today().year());
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string detail;
  };
  // These are command errors (400), a month out of range in the query (400), an equal start and
  // end month (400), and an empty body, which leaves the command without its `req` argument (422).
  // An unparseable body is also 422. Both an unknown path and GET on a path that has only a PUT
  // route are 404 with "Not Found", not 405.
  const Case cases[] = {
      {"PATCH", "/settings", fmt::format(R"({{"projection_end_year": {}}})", year - 1), 400,
       "update_settings: invalid: projection_end_year cannot be in the past"},
      {"GET", "/this_month?month=2026-13", "", 400, "bad month: input is out of range"},
      {"POST", "/projection", R"({"start_month": "2026-05", "end_month": "2026-05"})", 400,
       "end_month must be after start_month"},
      {"POST", "/projection", "", 422,
       "invalid args `req` for command `project`: command project missing required key req"},
      {"POST", "/projection", "{not json", 422, "request body is not valid JSON"},
      {"GET", "/nowhere", "", 404, "Not Found"},
      {"GET", "/accounts/5/balance", "", 404, "Not Found"},
  };
  for (const auto& c : cases) {
    auto r = call(c.method, c.path, c.body);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
    // Every failure body, reduced by `shown`, must be exactly detail plus code "error".
    EXPECT_EQ(shown(json::parse(r->body)), json({{"detail", c.detail}, {"code", "error"}})) << c.path;
  }
}

// A query's id is digits alone: the library hands the handler "1%00junk" as
// "1", a NUL and "junk", which a JSON reader would read as 1.
TEST_F(ServerOverHttp, AQueryIdOfAnythingButDigitsTicksNothing) {
  // A bill is created to give a real event id. For each tail glued onto that id, both POST and
  // DELETE must be refused with 422 naming eventId. The tails are an escaped NUL, letters, an
  // escaped space, and ".0" or "e0", which would still read as a JSON number.
  const std::string db = testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string();
  start(db);
  auto bill = call("POST", "/bills", R"({"label": "Rent", "default_amount": 100, "frequency": "monthly", "start_month": "2026-01"})");
  ASSERT_TRUE(bill);
  ASSERT_EQ(bill->status, 200) << bill->body;
  const std::int64_t id = json::parse(bill->body)["id"];
  for (const std::string tail : {"%00junk", "junk", "%20", ".0", "e0"}) {
    for (const char* method : {"POST", "DELETE"}) {
      const std::string target = fmt::format("/this_month/complete?event_type=bill&event_id={}{}&month=2026-12", id, tail);
      auto r = call(method, target);
      ASSERT_TRUE(r) << target;
      EXPECT_EQ(r->status, 422) << method << " " << target << ": " << r->body;
      EXPECT_THAT(json::parse(r->body)["detail"].get<std::string>(), HasSubstr("invalid args `eventId`")) << target;
    }
  }
  // The completions table is counted directly for the id. Zero shows that none of the ten refused
  // requests (five tails by two methods) recorded a completion.
  auto c = sqlite::Connection::open(db, sqlite::OpenMode::read_only);
  ASSERT_TRUE(c);
  auto st = c->prepare(fmt::format("SELECT count(*) FROM event_completions WHERE event_id = {}", id));
  ASSERT_TRUE(st && st->step().value_or(false));
  EXPECT_EQ(st->column_int64(0).value(), 0) << "a refused id ticked something";
}

// The fourth argument of `call` sets the Content-Type, so a text/plain write, which a form could
// send, is refused with 415 before it runs.
TEST_F(ServerOverHttp, OnlyLoopbackHostsAndJsonWritesAreServed) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  auto form = call("PATCH", "/settings", R"({"birth_year": 1})", "text/plain");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 415);

  // A foreign host name with the right port is refused with 403, so only the loopback names with
  // this port pass.
  httplib::Headers other_host = {{"Host", "attacker.example:" + std::to_string(port_)}};
  auto rebound = client_->Get("/settings", other_host);
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);

  // A bare name means port 80, which this server is not on.
  for (const char* bare : {"localhost", "127.0.0.1"}) {
    auto no_port = client_->Get("/settings", httplib::Headers{{"Host", bare}});
    ASSERT_TRUE(no_port);
    EXPECT_EQ(no_port->status, 403) << bare;
  }

  // localhost with the right port is served. The null birth year shows the earlier 415 write
  // changed nothing.
  httplib::Headers localhost = {{"Host", "localhost:" + std::to_string(port_)}};
  auto local = client_->Get("/settings", localhost);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
  EXPECT_EQ(json::parse(local->body)["birth_year"], nullptr) << "the refused write changed nothing";
}

TEST_F(ServerOverHttp, TheLibrarysOwnRefusalsCarryTheErrorObject) {
  // These are refusals that come from the request line, the HTTP library's limits or its Range
  // parsing, not from a command. A 9000-byte target passes the 8 KB limit (414). A range list with
  // a part whose end lies before its start is refused with 416 even on a command's path. Every one
  // must still be the JSON error object.
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  struct Case {
    std::string request;
    int status;
    const char* detail;
  };
  const Case cases[] = {
      {"BREW /settings HTTP/1.1\r\n" + host + "\r\n", 405, "Method Not Allowed"},
      {"GET /settings HTTP/1.1 extra\r\n" + host + "\r\n", 400,
       "the request line is not a method, a target and HTTP/1.1, one space apart"},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414, "URI Too Long"},
      {"OPTIONS /settings HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n\r\n", 405,
       "Method Not Allowed"},
      {"GET /settings HTTP/1.1\r\n" + host + "Range: bytes=5-10,20-10\r\n\r\n", 416, "Range Not Satisfiable"},
      {"GET /settings HTTP/1.1\r\n" + host + "Range: bytes=900-1000,5-1\r\n\r\n", 416, "Range Not Satisfiable"},
  };
  for (const auto& c : cases) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(c.request));
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 40);
    EXPECT_THAT(reply.headers, HasSubstr("Content-Type: application/json")) << c.request.substr(0, 40);
    EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}}))
        << c.request.substr(0, 40) << " answered " << reply.body;
  }
  // One more GET after all the raw cases shows that none of the refusals stopped the server.
  auto still = call("GET", "/settings");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200) << "the server outlived every refusal";
}

// Without Content-Length or Transfer-Encoding the body is empty, so the POST is answered at once
// with the missing-argument 422 on a connection that is still open.
TEST_F(ServerOverHttp, AWriteWithoutContentLengthHasAnEmptyBodyAndRunsAtOnce) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const std::string head = fmt::format("Host: 127.0.0.1:{}\r\nContent-Type: application/json\r\n", port_);
  // The connection stays open: a server that waited for a body would answer
  // only when its read timeout ended the request, and then without the
  // command's refusal.
  RawConnection conn(port_);
  ASSERT_TRUE(conn.send_text("POST /projection HTTP/1.1\r\n" + head + "\r\n"));
  auto missing = conn.read_reply();
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(json::parse(missing.body, nullptr, false)["detail"],
            "invalid args `req` for command `project`: command project missing required key req");

  // The same connection goes on: a body that is declared is read whole.
  const std::string body = R"({"birth_year": 1970})";
  ASSERT_TRUE(conn.send_text(fmt::format("PATCH /settings HTTP/1.1\r\n{}Content-Length: {}\r\n\r\n{}", head,
                                         body.size(), body)));
  auto patched = conn.read_reply();
  EXPECT_EQ(patched.status, 200);
  EXPECT_EQ(json::parse(patched.body, nullptr, false)["birth_year"], 1970);

  // The chunked body is one 0x14 (20) byte chunk holding {"birth_year": 1971}, then the zero-size
  // last chunk and an empty trailer.
  ASSERT_TRUE(conn.send_text("PATCH /settings HTTP/1.1\r\n" + head +
                             "Transfer-Encoding: chunked\r\n\r\n14\r\n{\"birth_year\": 1971}\r\n0\r\n\r\n"));
  auto chunked = conn.read_reply();
  EXPECT_EQ(chunked.status, 200);
  EXPECT_EQ(json::parse(chunked.body, nullptr, false)["birth_year"], 1971);
}

// nested(n) builds n '[' then n ']'. At 100000 levels the server must answer 422 and stay up. With
// a limit of L, an object holding nested(L) nests L + 1 levels and is refused, and so is a bare
// nested(L + 1).
TEST_F(ServerOverHttp, BodiesPastTheJsonLimitsAreRefusedAndTheServerLives) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
  const std::string deep_detail = fmt::format("request body nests JSON deeper than {} levels", kMaxJsonDepth);
  struct Case {
    const char* method;
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"POST", "/accounts", nested(100'000)},
      {"POST", "/projection", nested(100'000)},
      {"PATCH", "/settings", R"({"birth_year": )" + nested(kMaxJsonDepth) + "}"},
      {"PUT", "/accounts/1/balance", nested(kMaxJsonDepth + 1)},
  };
  for (const auto& c : cases) {
    auto r = call(c.method, c.path, c.body);
    ASSERT_TRUE(r) << c.path << ": the server answered";
    EXPECT_EQ(r->status, 422) << c.path;
    EXPECT_EQ(shown(json::parse(r->body)), json({{"detail", deep_detail}, {"code", "error"}})) << c.path;
  }
  // The array starts with one 0, and the loop adds kMaxJsonValues more, so the body holds
  // kMaxJsonValues + 1 numbers besides the object, the array and the birth year. That is more than
  // the limit.
  std::string many = R"({"birth_year": 1990, "x": [0)";
  for (std::size_t i = 0; i < kMaxJsonValues; ++i) many += ",0";
  auto too_many = call("PATCH", "/settings", many + "]}");
  ASSERT_TRUE(too_many);
  EXPECT_EQ(too_many->status, 422);
  EXPECT_EQ(shown(json::parse(too_many->body)),
            json({{"detail", fmt::format("request body holds more than {} JSON values", kMaxJsonValues)},
                  {"code", "error"}}));
  // The null birth year shows that the valid birth year inside the over-long body was not applied.
  EXPECT_EQ(json::parse(call("GET", "/settings")->body)["birth_year"], nullptr) << "nothing of it was applied";
  // At the limit a body is read as usual (here: a birth year of the wrong kind, ignored).
  auto at_limit = call("PATCH", "/settings", nested(kMaxJsonDepth));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->status, 200);
}

TEST_F(ServerOverHttp, HostileRequestsAreRefusedWithTheErrorObject) {
  // HostileSite lays out a static folder whose script file holds site.script, and the server is
  // started with that folder passed as --static.
  HostileSite site(dir_.path());
  start(testdata::make_fixture(dir_.path(), 6).string(), {"--static", site.root.string()});
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  const std::string json_type = "Content-Type: application/json\r\n";
  // "bytes=0-" plus 1000 more ",0-" parts asks for 1001 ranges; the server answers with the whole
  // file and 200 instead of a part.
  std::string many_ranges = "bytes=0-";
  for (int i = 0; i < 1000; ++i) many_ranges += ",0-";
  struct Case {
    std::string request;
    int status;
    std::string detail;  // of the error object; for a success, the body
    bool closes;         // the connection ends after the answer (a body was left unread)
  };
  // When a body is left unread, the case expects the connection to end after the answer. This
  // covers a declared length over the limit (4194305 is one byte over), a refused media type with
  // a body, and two Content-Length headers, even equal ones. A refused path or method with no body
  // keeps the connection open.
  const Case cases[] = {
      // Sizes: refused on the declared length, before any byte of the body.
      {"POST /accounts HTTP/1.1\r\n" + host + json_type + "Content-Length: 104857600\r\n\r\n", 413,
       "request body is larger than 4194304 bytes", true},
      {"PATCH /settings HTTP/1.1\r\n" + host + json_type + "Content-Length: 4194305\r\n\r\n{", 413,
       "request body is larger than 4194304 bytes", true},
      {"POST /accounts HTTP/1.1\r\n" + host + "Content-Type: text/plain\r\nContent-Length: 1000000\r\n\r\n", 415,
       "Content-Type must be application/json", true},
      // Lengths: two leave the body's end in doubt, even when they agree.
      {"PATCH /settings HTTP/1.1\r\n" + host + json_type + "Content-Length: 2\r\nContent-Length: 20\r\n\r\n{}", 400,
       "the request declares Content-Length more than once", true},
      {"PATCH /settings HTTP/1.1\r\n" + host + json_type + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400,
       "the request declares Content-Length more than once", true},
      // Paths: nothing outside the folder, no NUL.
      {"GET /index.html%00.js HTTP/1.1\r\n" + host + "\r\n", 400, "the path holds a NUL byte", false},
      {"GET /settings%00 HTTP/1.1\r\n" + host + "\r\n", 400, "the path holds a NUL byte", false},
      {"GET /link.txt HTTP/1.1\r\n" + host + "\r\n", 404, "Not Found", false},
      {"GET /etcdir/shadow HTTP/1.1\r\n" + host + "\r\n", 404, "Not Found", false},
      {"GET /%2e%2e/outside/secret.txt HTTP/1.1\r\n" + host + "\r\n", 404, "Not Found", false},
      {"GET /assets/inner.js HTTP/1.1\r\n" + host + "\r\n", 200, site.script, false},
      {"GET /assets/./app.js HTTP/1.1\r\n" + host + "\r\n", 200, site.script, false},
      {"GET /link.txt HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc", 404, "Not Found", true},
      // Ranges: the files' own, fitted or refused; never a part of an answer.
      {"GET /assets/app.js HTTP/1.1\r\n" + host + "Range: bytes=0-4\r\n\r\n", 206, site.script.substr(0, 5), false},
      {"GET /assets/app.js HTTP/1.1\r\n" + host + "Range: bytes=900000-\r\n\r\n", 416, "Range Not Satisfiable", false},
      {"GET /assets/app.js HTTP/1.1\r\n" + host + "Range: " + many_ranges + "\r\n\r\n", 200, site.script, false},
      {"GET /nowhere HTTP/1.1\r\n" + host + "Range: bytes=900000-\r\n\r\n", 404, "Not Found", false},
      {"GET /nowhere HTTP/1.1\r\n" + host + "Range: bytes=0-3\r\n\r\n", 404, "Not Found", false},
      {"GET /settings HTTP/1.1\r\n" + host + "Range: bytes=900000-\r\n\r\n", 200, "", false},
      {"PATCH /settings HTTP/1.1\r\n" + host + json_type + "Range: bytes=5-\r\nContent-Length: 2\r\n\r\n{}", 200, "",
       false},
      // Methods: answered at once, body or none.
      {"PRI / HTTP/1.1\r\n" + host + json_type + "\r\n", 405, "Method Not Allowed", false},
      {"PRI / HTTP/1.1\r\n" + host + json_type + "Content-Length: 5\r\n\r\nSM\r\n\r\n", 405, "Method Not Allowed", true},
      {"TRACE /settings HTTP/1.1\r\n" + host + "\r\n", 405, "Method Not Allowed", false},
      {"CONNECT 127.0.0.1:1 HTTP/1.1\r\n" + host + "\r\n", 405, "Method Not Allowed", false},
      {"BREW /settings HTTP/1.1\r\n" + host + "\r\n", 405, "Method Not Allowed", true},
  };
  for (const auto& c : cases) {
    // Only the request line is kept for the failure messages, which is enough to tell the cases
    // apart.
    const std::string what = c.request.substr(0, c.request.find('\r'));
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(c.request)) << what;
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, c.status) << what << " answered " << reply.body.substr(0, 200);
    // repeated_header must find no header sent twice in any reply, refusals included.
    EXPECT_EQ(repeated_header(reply.headers), "") << what << ":\n" << reply.headers;
    // A refusal must be the JSON error object. A success with a detail must be exactly those
    // bytes, and a success without one must parse as a whole JSON object, which a range slice of
    // it would not.
    if (c.status >= 400) {
      EXPECT_THAT(reply.headers, HasSubstr("Content-Type: application/json")) << what;
      EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}}))
          << what << " answered " << reply.body;
    } else if (!c.detail.empty()) {
      EXPECT_TRUE(reply.body == c.detail) << what << ": " << reply.body.size() << " bytes";
    } else {
      EXPECT_TRUE(json::parse(reply.body, nullptr, false).is_object()) << what << " answered a part: " << reply.body;
    }
    // When the connection goes on, a GET written afterwards must come back as its own 200 with
    // settings id 1. That shows the server consumed exactly the first request's bytes, no more and
    // no fewer.
    if (c.closes) {
      EXPECT_THAT(reply.headers, HasSubstr("Connection: close")) << what;
      EXPECT_TRUE(conn.closed_by_server()) << what;
    } else {
      // The connection goes on, in step: the next request is read as one.
      ASSERT_TRUE(conn.send_text("GET /settings HTTP/1.1\r\n" + host + "\r\n")) << what;
      auto next = conn.read_reply();
      EXPECT_EQ(next.status, 200) << what;
      EXPECT_EQ(json::parse(next.body, nullptr, false)["id"], 1) << what;
    }
  }
}

// Every method on a command's path: the six the server knows answer as
// their routes say, a HEAD as its GET without the body, any other 405 at
// once (the library's own unknown ones too) with the connection ended.
TEST_F(ServerOverHttp, MethodsAreAnsweredByTheTable) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\nContent-Type: application/json\r\n", port_);
  // The list of accounts from a plain GET is the body that the pipelined GETs below must match
  // byte for byte.
  auto get = call("GET", "/accounts");
  ASSERT_TRUE(get);
  struct Case {
    std::string method;
    int status;
  };
  // /accounts has GET and POST routes only. POST without a body is 422, and PATCH, PUT and DELETE
  // are 404 like any unrouted path. Method names are case-sensitive, so "get" and "Get" are 405
  // along with every other unknown name.
  const Case cases[] = {
      {"GET", 200},     {"HEAD", 200},     {"POST", 422},    {"PATCH", 404},   {"PUT", 404},
      {"DELETE", 404},  {"OPTIONS", 405},  {"TRACE", 405},   {"CONNECT", 405}, {"PRI", 405},
      {"BREW", 405},    {"PROPFIND", 405}, {"get", 405},     {"Get", 405},     {"MKCOL", 405},
  };
  for (const auto& c : cases) {
    RawConnection conn(port_);
    // A GET follows on the same connection: its answer comes next, whole,
    // unless the first request ended the connection.
    ASSERT_TRUE(conn.send_text(fmt::format("{} /accounts HTTP/1.1\r\n{}\r\nGET /accounts HTTP/1.1\r\n{}\r\n", c.method,
                                           host, host)));
    // A HEAD reply has no body, so only its head is read. Its Content-Length must match the size
    // of the GET body.
    auto reply = c.method == "HEAD" ? conn.read_head() : conn.read_reply();
    EXPECT_EQ(reply.status, c.status) << c.method;
    if (c.method == "HEAD") {
      EXPECT_THAT(reply.headers, HasSubstr(fmt::format("Content-Length: {}", get->body.size())));
    } else if (c.status >= 400) {
      EXPECT_EQ(json::parse(reply.body, nullptr, false).value("code", ""), "error") << c.method;
    }
    if (c.status == 405) {
      EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", "Method Not Allowed"}}))
          << c.method;
    }
    // When the reply ends the connection, the pipelined GET is never answered and is skipped.
    // Otherwise its answer must equal the earlier GET body exactly.
    if (reply.headers.find("Connection: close") != std::string::npos) {
      EXPECT_TRUE(conn.closed_by_server()) << c.method;
      continue;
    }
    auto next = conn.read_reply();
    EXPECT_EQ(next.status, 200) << c.method;
    EXPECT_EQ(next.body, get->body) << c.method;
  }
}

// The body's limit is exact, by Content-Length and as a chunked body comes.
TEST_F(ServerOverHttp, ABodyOfExactlyTheLimitIsRead) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const std::string head = fmt::format("PATCH /settings HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n", port_);
  // The padding is spaces, which JSON reads as whitespace, so a body of any requested size still
  // parses to the same birth year.
  auto padded = [](int year, std::size_t size) {
    std::string body = fmt::format(R"({{"birth_year": {}}})", year);
    return body + std::string(size - body.size(), ' ');
  };
  {
    RawConnection conn(port_);
    // A Content-Length of exactly kMaxRequestBody is read and applied.
    const std::string body = padded(1961, kMaxRequestBody);
    ASSERT_TRUE(conn.send_text(fmt::format("{}Content-Length: {}\r\n\r\n", head, body.size()) + body));
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(json::parse(reply.body, nullptr, false)["birth_year"], 1961);
  }
  // The limit is counted over all chunks, not per chunk: split into two chunks, a total of
  // kMaxRequestBody is accepted and one byte more is 413. With a total of 4194305 bytes, for
  // example, the chunks are 2097152 and 2097153 bytes.
  for (const std::size_t size : {kMaxRequestBody, kMaxRequestBody + 1}) {
    RawConnection conn(port_);
    const std::string body = padded(1962, size);
    // Two chunks, the second ending at the size.
    const std::size_t first = size / 2;
    ASSERT_TRUE(conn.send_text(fmt::format("{}Transfer-Encoding: chunked\r\n\r\n{:x}\r\n{}\r\n{:x}\r\n{}\r\n0\r\n\r\n",
                                           head, first, body.substr(0, first), size - first, body.substr(first))));
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, size == kMaxRequestBody ? 200 : 413) << size;
  }
}

// A card's payment mode sent again as it stands, as the page sends it: the
// card is answered, nothing is asked and the person's scheduled payment
// stays; another mode asks first and still removes nothing.
TEST_F(ServerOverHttp, AModeSwitchThatChangesNothingAsksNothingAndDeletesNothing) {
  // A fresh data file is used. A fixed-payment credit card gets a bill paying into it, found
  // through pay_to_account_id, and that bill gets one scheduled amount for 2099-03.
  start((dir_.path() / "cards.db").string());
  auto card = call("POST", "/accounts",
                   R"({"name": "Wren Card", "type": "credit_card", "cc_payment_type": "fixed", "cc_fixed_amount": 300})");
  ASSERT_TRUE(card);
  ASSERT_EQ(card->status, 200) << card->body;
  const auto id = json::parse(card->body)["id"].get<std::int64_t>();
  auto bills = call("GET", "/bills");
  ASSERT_TRUE(bills);
  std::int64_t bill = 0;
  for (const auto& b : json::parse(bills->body))
    if (b["pay_to_account_id"] == id) bill = b["id"].get<std::int64_t>();
  auto entry = call("POST", "/bill_schedule",
                    fmt::format(R"({{"bill_id": {}, "effective_month": "2099-03", "amount": 250}})", bill));
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->status, 200) << entry->body;

  const std::string mode_path = fmt::format("/accounts/{}/cc_mode", id);
  // Sending the current mode and amount again is answered 200 at once, while a different mode is
  // refused with confirm_required. The schedule still holding one entry shows that neither request
  // removed it.
  auto same = call("PATCH", mode_path, R"({"mode": "fixed", "fixed_amount": 300})");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200) << same->body;
  auto other = call("PATCH", mode_path, R"({"mode": "minimum"})");
  ASSERT_TRUE(other);
  EXPECT_EQ(json::parse(other->body)["code"], "confirm_required") << other->body;
  auto schedule = call("GET", "/bill_schedule/all");
  ASSERT_TRUE(schedule);
  EXPECT_EQ(json::parse(schedule->body).size(), 1u) << schedule->body;
}

}  // namespace
}  // namespace tillora::server

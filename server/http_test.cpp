#include "server/http.h"
#include "app/api_error.h"
#include "server/routes.h"
#include "server/static_files.h"

#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"

#include <fmt/format.h>
#include <httplib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/request_json.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <set>
#include <tuple>
#include <vector>

extern char** environ;

namespace tillora::server {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// An error object's two keys that callers have always read; the reason and
// the message it is built from must be there too.
json shown(const json& error) {
  EXPECT_TRUE(error.contains("reason") && error["reason"].is_string()) << error.dump();
  EXPECT_TRUE(error.contains("message") && error["message"].is_string()) << error.dump();
  return json{{"code", error.value("code", json())}, {"detail", error.value("detail", json())}};
}
using ::testing::Not;
using ::testing::StartsWith;

TEST(Routes, EachCommandHasOneRouteAndEachRouteOneMethodAndPath) {
  std::multiset<std::string> commands;
  std::set<std::pair<std::string, std::string>> method_paths;
  for (const Route& r : routes()) {
    commands.insert(r.command);
    EXPECT_TRUE(method_paths.emplace(r.method, r.path).second) << r.method << " " << r.path;
  }
  // Every registered command the page reaches over HTTP: all of them but ccpif_setup.
  std::set<std::string> reachable;
  for (const std::string& name : command_table().names())
    if (name != "ccpif_setup") reachable.insert(name);
  EXPECT_EQ(reachable.size(), 91u);
  EXPECT_EQ(std::set<std::string>(commands.begin(), commands.end()), reachable);
  EXPECT_EQ(commands.size(), reachable.size());
}

TEST(Routes, ArgumentsOfARouteAreThoseItsRegisteredCommandDeclares) {
  for (const Route& r : routes()) {
    const Command* c = command_table().find(r.command);
    if (c == nullptr) continue;  // answered with the dispatch's refusal until its family registers
    std::set<std::string> declared, given;
    for (const ArgSpec& a : c->args) declared.insert(a.key);
    auto m = match_route(r.method, r.path);
    ASSERT_TRUE(m) << r.path;
    for (const auto& [key, _] : m->path_params) given.insert(key);
    for (const QueryParam& q : r.query) given.insert(q.key);
    if (r.body) given.insert(*r.body);
    EXPECT_EQ(given, declared) << r.command;
  }
}

TEST(Routes, PathsMatchWholeSegments) {
  struct Case {
    const char* method;
    const char* path;
    const char* command;  // null: no route
    std::vector<std::pair<std::string, std::string>> params;
  };
  const Case cases[] = {
      {"PUT", "/accounts/12/balance", "update_balance", {{"accountId", "12"}}},
      {"DELETE", "/sandboxes/3/income_streams/9", "delete_sandbox_stream", {{"sandboxId", "3"}, {"streamId", "9"}}},
      {"GET", "/bill_schedule/all", "get_all_bill_schedules", {}},
      {"PATCH", "/bill_schedule/all", "update_bill_schedule", {{"entryId", "all"}}},
      {"POST", "/bill_schedule/month_override", "set_month_override", {}},
      {"DELETE", "/strategy", "strategy_clear", {}},
      {"GET", "/strategy", "get_strategy_config", {}},
      {"GET", "/accounts/12", nullptr, {}},
      {"GET", "/accounts/", nullptr, {}},
      {"PUT", "/accounts//balance", nullptr, {}},
      {"GET", "/settings/", nullptr, {}},
      {"GET", "/Settings", nullptr, {}},
      {"OPTIONS", "/settings", nullptr, {}},
  };
  for (const auto& c : cases) {
    auto m = match_route(c.method, c.path);
    if (c.command == nullptr) {
      EXPECT_FALSE(m) << c.method << " " << c.path;
      continue;
    }
    ASSERT_TRUE(m) << c.method << " " << c.path;
    EXPECT_EQ(m->route->command, c.command);
    EXPECT_EQ(m->path_params, c.params);
  }
  EXPECT_EQ(identifier_value("12"), json(12));
  EXPECT_EQ(identifier_value("-3"), json(-3));
  EXPECT_EQ(identifier_value("5.5"), json(5.5));
  EXPECT_EQ(identifier_value("abc"), json("abc"));
  EXPECT_EQ(identifier_value("[1]"), json("[1]"));
}

TEST(Http, AnswersMapToStatusesAndTheErrorObject) {
  auto check = [](Answer::Kind kind, json value, int status, std::string_view body) {
    HttpReply r = to_http(Answer{kind, std::move(value)});
    EXPECT_EQ(r.status, status) << body;
    EXPECT_EQ(r.body, body);
  };
  check(Answer::Kind::ok, json{{"a", 1}}, 200, R"({"a":1})");
  check(Answer::Kind::ok, json::array(), 200, "[]");
  check(Answer::Kind::ok, nullptr, 204, "");
  // A document the command wrote as text is the body as it is, even when it is "null".
  for (const std::string text : {R"({"z":1.0,"a":[]})", "null"}) {
    HttpReply r = to_http(Answer{Answer::Kind::ok, nullptr, text});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, text);
  }
  check(Answer::Kind::api_error, error_to_value(Error{ErrorCode::confirm_required, "3", "x"}), 400,
        R"({"code":"confirm_required","detail":"x: invalid: 3","message":"3","reason":"confirm_required"})");
  check(Answer::Kind::command_not_found, "Command strategy_clear not found", 404,
        R"({"code":"error","detail":"Command strategy_clear not found","message":"Command strategy_clear not found","reason":"refused"})");
  check(Answer::Kind::invalid_args, "invalid args `billId` for command `delete_bill`: bad", 422,
        R"({"code":"error","detail":"invalid args `billId` for command `delete_bill`: bad","message":"invalid args `billId` for command `delete_bill`: bad","reason":"refused"})");
  // The dispatch's own refusals keep their reason.
  HttpReply unknown = to_http(dispatch("no_such_command", json::object()));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(json::parse(unknown.body)["reason"], "unknown_command");
}

TEST(Http, OptionsAreReadStrictly) {
  auto o = parse_options({"--db", "/tmp/x.db", "--port", "9001", "--static", "/srv"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->db, "/tmp/x.db");
  EXPECT_EQ(o->port, 9001);
  EXPECT_EQ(o->static_dir, "/srv");
  EXPECT_EQ(parse_options({})->port, 8000);
  EXPECT_EQ(parse_options({"--port", "0"})->port, 0);
  for (std::vector<std::string> bad : {std::vector<std::string>{"--port"}, {"--port", "-1"}, {"--port", "70000"},
                                       {"--port", "80x"}, {"--verbose"}, {"db.sqlite"}})
    EXPECT_FALSE(parse_options(bad)) << bad.front();
}

// ---- The executable over real HTTP ----------------------------------------

// tillora-server started with the given options, stopped by its pid.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    args.insert(args.begin(), TILLORA_SERVER_BIN);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) fclose(out_);
  }
  pid_t pid() const { return pid_; }
  // The first line the server prints (empty when it exits first).
  std::string first_line() {
    char buf[256] = {};
    if (fgets(buf, sizeof buf, out_) == nullptr) return {};
    return buf;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

class ServerOverHttp : public ::testing::Test {
 protected:
  // The server binds a free port itself and reports it.
  void start(const std::string& db, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--db", db, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    server_.emplace(args);
    const std::string line = server_->first_line();
    ASSERT_THAT(line, ::testing::MatchesRegex("listening on 127\\.0\\.0\\.1:[0-9]+\n"));
    port_ = std::stoi(line.substr(line.rfind(':') + 1));
    ASSERT_GT(port_, 0);
    client_.emplace("127.0.0.1", port_);
  }
  httplib::Result call(const std::string& method, const std::string& path, const std::string& body = "",
                       const std::string& type = "application/json") {
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.body = body;
    req.set_header("Content-Type", type);
    return client_->send(req);
  }

  testdata::TempDir dir_;
  int port_ = 0;
  std::optional<ServerProcess> server_;
  std::optional<httplib::Client> client_;
};

TEST_F(ServerOverHttp, CreatesAMissingDatabaseAtStartAndAnswersCommands) {
  const auto db = dir_.path() / "data" / "fresh.db";
  std::filesystem::create_directories(db.parent_path());
  start(db.string());
  EXPECT_TRUE(std::filesystem::exists(db)) << "the start-up bootstrap creates the file";

  auto settings = call("GET", "/settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->status, 200);
  EXPECT_EQ(settings->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(json::parse(settings->body)["id"], 1);

  auto projection = call("POST", "/projection", R"({"start_month": "2027-01", "end_month": "2027-03"})");
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->status, 200);
  EXPECT_EQ(json::parse(projection->body)["months"].size(), 3u);

  auto patched = call("PATCH", "/settings", R"({"birth_year": 1981})");
  ASSERT_TRUE(patched);
  EXPECT_EQ(patched->status, 200);
  EXPECT_EQ(json::parse(patched->body)["birth_year"], 1981);
}

// The server's start-up is the window's: a current file with a damaged page
// is found before anything writes into it, and every command is refused with
// the start-up's plain words while the file stays as it was.
TEST_F(ServerOverHttp, ADamagedFileFoundAtStartUpRefusesEveryCommand) {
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
  const int year = int(local_today().year());
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    std::string detail;
  };
  const Case cases[] = {
      {"PATCH", "/settings", fmt::format(R"({{"projection_end_year": {}}})", year), 400,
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
    EXPECT_EQ(shown(json::parse(r->body)), json({{"detail", c.detail}, {"code", "error"}})) << c.path;
  }
}

TEST_F(ServerOverHttp, OnlyLoopbackHostsAndJsonWritesAreServed) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  auto form = call("PATCH", "/settings", R"({"birth_year": 1})", "text/plain");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 415);

  httplib::Headers other_host = {{"Host", "attacker.example:" + std::to_string(port_)}};
  auto rebound = client_->Get("/settings", other_host);
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);

  httplib::Headers localhost = {{"Host", "localhost:" + std::to_string(port_)}};
  auto local = client_->Get("/settings", localhost);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
  EXPECT_EQ(json::parse(local->body)["birth_year"], nullptr) << "the refused write changed nothing";
}

TEST_F(ServerOverHttp, ServesTheBuiltPage) {
  const auto site = dir_.path() / "site";
  std::filesystem::create_directories(site / "assets");
  std::ofstream(site / "index.html") << "<!doctype html><div id=\"root\"></div>";
  std::ofstream(site / "assets" / "index-abc.js") << "console.log(1)";
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string(), {"--static", site.string()});

  auto index = call("GET", "/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_THAT(index->body, HasSubstr("id=\"root\""));
  auto script = call("GET", "/assets/index-abc.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log(1)");
  auto api = call("GET", "/settings");
  ASSERT_TRUE(api);
  EXPECT_EQ(api->status, 200);
}

// ---- Raw requests: what a well-behaved client would never send -----------

// A connection to the server, for bytes that httplib's client will not send.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
    // A hung server fails the test instead of hanging it.
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send_text(std::string_view text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }

  struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
  };
  // Reads one response (headers, then Content-Length bytes of body); what
  // follows it stays for the next.
  Reply read_reply() {
    std::size_t header_end;
    while ((header_end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!receive()) return {};
    Reply r;
    r.headers = pending_.substr(0, header_end);
    r.status = std::stoi(r.headers.substr(r.headers.find(' ') + 1, 3));
    std::size_t length = 0;
    if (auto at = r.headers.find("Content-Length: "); at != std::string::npos)
      length = std::stoul(r.headers.substr(at + 16));
    while (pending_.size() < header_end + 4 + length)
      if (!receive()) break;
    r.body = pending_.substr(header_end + 4, length);
    pending_.erase(0, std::min(pending_.size(), header_end + 4 + length));
    return r;
  }

  // Whether the server ends the connection with nothing more to read.
  bool closed_by_server() {
    bool ended = false;
    return pending_.empty() && !receive(&ended) && ended;
  }

 private:
  // Reads what has come: true when something did, false at the end of the
  // connection (and at an error or the test's time limit).
  bool receive(bool* ended = nullptr) {
    char buf[16384];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (ended != nullptr) *ended = n == 0;
    if (n <= 0) return false;
    pending_.append(buf, std::size_t(n));
    return true;
  }

  int fd_;
  std::string pending_;
};

TEST_F(ServerOverHttp, TheLibrarysOwnRefusalsCarryTheErrorObject) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  struct Case {
    std::string request;
    int status;
    const char* detail;
  };
  const Case cases[] = {
      {"BREW /settings HTTP/1.1\r\n" + host + "\r\n", 405, "Method Not Allowed"},
      {"GET /settings HTTP/1.1 extra\r\n" + host + "\r\n", 400, "Bad Request"},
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
  auto still = call("GET", "/settings");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200) << "the server outlived every refusal";
}

// The body as sent, decoded by its Content-Encoding.
std::string decoded(const RawConnection::Reply& reply) {
  std::unique_ptr<httplib::detail::decompressor> decoder;
  if (reply.headers.find("Content-Encoding: br") != std::string::npos)
    decoder = std::make_unique<httplib::detail::brotli_decompressor>();
  else if (reply.headers.find("Content-Encoding: gzip") != std::string::npos)
    decoder = std::make_unique<httplib::detail::gzip_decompressor>();
  else
    return reply.body;
  std::string out;
  const bool ok = decoder->decompress(reply.body.data(), reply.body.size(), [&](const char* data, std::size_t n) {
    out.append(data, n);
    return true;
  });
  return ok ? out : "(undecodable)";
}

// A browser offers every encoding; the command answers come as they are,
// the page's files encoded, and a file rewritten on disk is sent anew.
TEST_F(ServerOverHttp, AnswersGoUnencodedAndThePagesFilesEncoded) {
  const auto site = dir_.path() / "site";
  std::filesystem::create_directories(site);
  std::string script;
  for (int i = 0; i < 2000; ++i) script += fmt::format("console.log('line {}');\n", i);
  std::ofstream(site / "app.js") << script;
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string(), {"--static", site.string()});
  auto request = [&](const std::string& line, const std::string& encodings, const std::string& body = "") {
    RawConnection conn(port_);
    std::string text = fmt::format("{}\r\nHost: 127.0.0.1:{}\r\nAccept-Encoding: {}\r\n", line, port_, encodings);
    if (!body.empty()) text += fmt::format("Content-Type: application/json\r\nContent-Length: {}\r\n", body.size());
    EXPECT_TRUE(conn.send_text(text + "\r\n" + body));
    return conn.read_reply();
  };
  const std::string browser = "gzip, deflate, br, zstd";

  for (const auto& [line, body, status] : std::vector<std::tuple<std::string, std::string, int>>{
           {"GET /settings HTTP/1.1", "", 200},
           {"POST /projection HTTP/1.1", "{}", 200},
           {"GET /no-such-thing HTTP/1.1", "", 404},
           {"PATCH /settings HTTP/1.1", "{", 422}}) {
    auto reply = request(line, browser, body);
    EXPECT_EQ(reply.status, status) << line;
    EXPECT_THAT(reply.headers, Not(HasSubstr("Content-Encoding"))) << line;
    EXPECT_FALSE(json::parse(reply.body, nullptr, false).is_discarded()) << line;
  }

  auto first = request("GET /app.js HTTP/1.1", browser);
  EXPECT_EQ(first.status, 200);
  EXPECT_THAT(first.headers, HasSubstr("Content-Encoding: br"));
  EXPECT_LT(first.body.size(), script.size() / 4);
  EXPECT_EQ(decoded(first), script);
  EXPECT_EQ(request("GET /app.js HTTP/1.1", browser).body, first.body);
  auto gzip = request("GET /app.js HTTP/1.1", "gzip");
  EXPECT_THAT(gzip.headers, HasSubstr("Content-Encoding: gzip"));
  EXPECT_EQ(decoded(gzip), script);
  auto plain = request("GET /app.js HTTP/1.1", "identity");
  EXPECT_THAT(plain.headers, Not(HasSubstr("Content-Encoding")));
  EXPECT_EQ(plain.body, script);

  const std::string rebuilt = script + "console.log('rebuilt');\n";
  std::ofstream(site / "app.js") << rebuilt;
  EXPECT_EQ(decoded(request("GET /app.js HTTP/1.1", browser)), rebuilt);
  EXPECT_EQ(decoded(request("GET /app.js HTTP/1.1", "gzip")), rebuilt);
}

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

  ASSERT_TRUE(conn.send_text("PATCH /settings HTTP/1.1\r\n" + head +
                             "Transfer-Encoding: chunked\r\n\r\n14\r\n{\"birth_year\": 1971}\r\n0\r\n\r\n"));
  auto chunked = conn.read_reply();
  EXPECT_EQ(chunked.status, 200);
  EXPECT_EQ(json::parse(chunked.body, nullptr, false)["birth_year"], 1971);
}

TEST_F(ServerOverHttp, BodiesNestedPastTheLimitAreRefusedAndTheServerLives) {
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
  // At the limit a body is read as usual (here: a birth year of the wrong kind, ignored).
  auto at_limit = call("PATCH", "/settings", nested(kMaxJsonDepth));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->status, 200);
}

TEST_F(ServerOverHttp, SlowRequestsHoldOnlyTheirOwnConnections) {
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
  // More slow senders than a fixed pool of worker threads would have, each
  // sending a byte of its request line now and then so that no single read
  // waits long.
  constexpr int kSlow = 24;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->send_text("G"));
  }
  std::atomic<bool> answered = false;
  std::thread trickle([&] {
    while (!answered) {
      for (auto& c : slow) c->send_text("E");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  auto r = call("GET", "/settings");
  answered = true;
  trickle.join();
  ASSERT_TRUE(r) << "a request was held behind the slow ones";
  EXPECT_EQ(r->status, 200);
}

// ---- Hostile requests -------------------------------------------------------

// A page's folder with links out of it and one within it, and a script of
// some size that compresses well.
struct HostileSite {
  explicit HostileSite(const std::filesystem::path& dir) : root(dir / "site") {
    namespace fs = std::filesystem;
    fs::create_directories(root / "assets");
    fs::create_directories(dir / "outside" / "etc");
    std::ofstream(root / "index.html") << "<!doctype html><div id=\"root\"></div>";
    for (int i = 0; script.size() < 434 * 1024; ++i)
      script += fmt::format("export const value{} = compute({}, '{}');\n", i, i * 7919 % 10007, i * 31);
    std::ofstream(root / "assets" / "app.js") << script;
    std::ofstream(dir / "outside" / "secret.txt") << "not the page's";
    std::ofstream(dir / "outside" / "etc" / "shadow") << "root:x:0";
    fs::create_symlink(dir / "outside" / "secret.txt", root / "link.txt");
    fs::create_symlink(dir / "outside" / "etc", root / "etcdir");
    fs::create_symlink("app.js", root / "assets" / "inner.js");
  }
  std::filesystem::path root;
  std::string script;
};

TEST(StaticFiles, OnlyFilesWhoseRealPathIsInsideTheFolderAreFound) {
  testdata::TempDir dir;
  HostileSite site(dir.path());
  auto folder = StaticFolder::open(site.root.string());
  ASSERT_TRUE(folder);
  const auto app = std::filesystem::canonical(site.root / "assets" / "app.js");
  struct Case {
    std::string path;
    StaticFolder::Place place;
  };
  const Case cases[] = {
      {"/assets/app.js", StaticFolder::Place::inside},
      {"/assets/./app.js", StaticFolder::Place::inside},
      {"/assets/././../assets/app.js", StaticFolder::Place::inside},
      {"//assets//app.js", StaticFolder::Place::inside},
      {"/assets/inner.js", StaticFolder::Place::inside},
      {"/link.txt", StaticFolder::Place::outside},
      {"/etcdir/shadow", StaticFolder::Place::outside},
      {"/../outside/secret.txt", StaticFolder::Place::outside},
      {"/assets/", StaticFolder::Place::none},
      {"/assets", StaticFolder::Place::none},
      {"/etcdir", StaticFolder::Place::none},
      {"/settings", StaticFolder::Place::none},
      {std::string("/index.html\0.js", 15), StaticFolder::Place::none},
  };
  for (const auto& c : cases) {
    auto found = folder->find(c.path);
    EXPECT_EQ(found.place, c.place) << c.path;
    if (c.place == StaticFolder::Place::inside) {
      EXPECT_EQ(found.real, app) << c.path;
    }
  }
  EXPECT_EQ(folder->find("/").place, StaticFolder::Place::inside) << "a folder's path is its index.html";
  EXPECT_FALSE(StaticFolder::open((site.root / "index.html").string())) << "a file is not a folder";
}

TEST(StaticFiles, TheCompressedCopiesStayWithinTheirBound) {
  const std::string a(6000, 'a'), b(6000, 'b'), c(6000, 'c');
  CompressedFiles files(15000);
  auto encoded = files.encoded("/site/a.js", Encoding::gzip, a);
  ASSERT_TRUE(encoded);
  httplib::detail::gzip_decompressor gunzip;
  std::string back;
  gunzip.decompress(encoded->data(), encoded->size(), [&](const char* d, std::size_t n) {
    back.append(d, n);
    return true;
  });
  EXPECT_EQ(back, a);
  // One file is one copy per encoding, however often it is asked for.
  for (int i = 0; i < 50; ++i) files.encoded("/site/a.js", Encoding::gzip, a);
  EXPECT_EQ(files.entries(), 1u);
  files.encoded("/site/b.js", Encoding::gzip, b);
  EXPECT_EQ(files.entries(), 2u);
  files.encoded("/site/a.js", Encoding::gzip, a);  // a is now the more recently used
  files.encoded("/site/c.js", Encoding::gzip, c);
  EXPECT_EQ(files.entries(), 2u) << "the least recently used copy gave way";
  EXPECT_LE(files.bytes(), 15000u);
  // A file rewritten on disk replaces its copy; one larger than the bound is
  // encoded but not kept.
  files.encoded("/site/a.js", Encoding::gzip, b);
  EXPECT_LE(files.bytes(), 15000u);
  const std::string big(20000, 'x');
  EXPECT_TRUE(files.encoded("/site/big.js", Encoding::brotli, big));
  EXPECT_LE(files.bytes(), 15000u);
}

TEST(StaticFiles, RangesAreFittedToTheBodyOrRefused) {
  struct Case {
    ByteRanges ranges;
    RangeFit fit;
    ByteRanges fitted;
  };
  const Case cases[] = {
      {{{0, 4}}, RangeFit::partial, {{0, 4}}},
      {{{5, -1}}, RangeFit::partial, {{5, 9}}},
      {{{-1, 3}}, RangeFit::partial, {{7, 9}}},
      {{{-1, 50}}, RangeFit::partial, {{0, 9}}},
      {{{8, 500}}, RangeFit::partial, {{8, 9}}},
      {{{10, -1}}, RangeFit::unsatisfiable, {}},
      {{{1000, 2000}}, RangeFit::unsatisfiable, {}},
      {{{-1, 0}}, RangeFit::unsatisfiable, {}},
      {{{1000, -1}, {0, 1}}, RangeFit::partial, {{0, 1}}},
      {{{0, -1}, {0, -1}}, RangeFit::whole, {{0, 9}, {0, 9}}},
      {{{0, 5}, {3, 9}}, RangeFit::whole, {{0, 5}, {3, 9}}},
  };
  for (const auto& c : cases) {
    ByteRanges r = c.ranges;
    EXPECT_EQ(fit_ranges(r, 10), c.fit) << ::testing::PrintToString(c.ranges);
    EXPECT_EQ(r, c.fitted) << ::testing::PrintToString(c.ranges);
  }
  ByteRanges any{{0, -1}};
  EXPECT_EQ(fit_ranges(any, 0), RangeFit::unsatisfiable) << "an empty body has no bytes to send";
}

TEST_F(ServerOverHttp, HostileRequestsAreRefusedWithTheErrorObject) {
  HostileSite site(dir_.path());
  start(testdata::make_fixture(dir_.path(), 6).string(), {"--static", site.root.string()});
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  const std::string json_type = "Content-Type: application/json\r\n";
  std::string many_ranges = "bytes=0-";
  for (int i = 0; i < 1000; ++i) many_ranges += ",0-";
  struct Case {
    std::string request;
    int status;
    std::string detail;  // of the error object; for a success, the body
    bool closes;         // the connection ends after the answer (a body was left unread)
  };
  const Case cases[] = {
      // Sizes: refused on the declared length, before any byte of the body.
      {"POST /accounts HTTP/1.1\r\n" + host + json_type + "Content-Length: 104857600\r\n\r\n", 413,
       "request body is larger than 4194304 bytes", true},
      {"PATCH /settings HTTP/1.1\r\n" + host + json_type + "Content-Length: 4194305\r\n\r\n{", 413,
       "request body is larger than 4194304 bytes", true},
      {"POST /accounts HTTP/1.1\r\n" + host + "Content-Type: text/plain\r\nContent-Length: 1000000\r\n\r\n", 415,
       "Content-Type must be application/json", true},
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
    const std::string what = c.request.substr(0, c.request.find('\r'));
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(c.request)) << what;
    auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, c.status) << what << " answered " << reply.body.substr(0, 200);
    if (c.status >= 400) {
      EXPECT_THAT(reply.headers, HasSubstr("Content-Type: application/json")) << what;
      EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}}))
          << what << " answered " << reply.body;
    } else if (!c.detail.empty()) {
      EXPECT_TRUE(reply.body == c.detail) << what << ": " << reply.body.size() << " bytes";
    } else {
      EXPECT_TRUE(json::parse(reply.body, nullptr, false).is_object()) << what << " answered a part: " << reply.body;
    }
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

TEST_F(ServerOverHttp, AChunkedBodyIsRefusedAsItPassesTheLimit) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  RawConnection conn(port_);
  ASSERT_TRUE(conn.send_text(fmt::format("POST /accounts HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: "
                                         "application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
                                         port_)));
  // The sender goes on sending while the answer is read; the server stops
  // reading at the limit.
  std::thread sender([&conn] {
    const std::string chunk = fmt::format("{:x}\r\n{}\r\n", 64 * 1024, std::string(64 * 1024, ' '));
    for (int i = 0; i < 100; ++i)
      if (!conn.send_text(chunk)) return;
    conn.send_text("0\r\n\r\n");
  });
  auto reply = conn.read_reply();
  sender.join();
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)),
            json({{"code", "error"}, {"detail", "request body is larger than 4194304 bytes"}}));
  EXPECT_THAT(reply.headers, HasSubstr("Connection: close"));
  EXPECT_TRUE(conn.closed_by_server());
  auto accounts = call("GET", "/accounts");
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->status, 200) << "nothing was stored and the server lives";
}

TEST_F(ServerOverHttp, PipelinedRequestsAreAnsweredInOrder) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  const std::string head = fmt::format("Host: 127.0.0.1:{}\r\nContent-Type: application/json\r\n", port_);
  const std::string patch = R"({"birth_year": 1977})";
  const std::string range = R"({"start_month": "2027-01", "end_month": "2027-02"})";
  RawConnection conn(port_);
  ASSERT_TRUE(conn.send_text(
      "GET /nowhere HTTP/1.1\r\n" + head + "\r\n" +
      fmt::format("PATCH /settings HTTP/1.1\r\n{}Content-Length: {}\r\n\r\n{}", head, patch.size(), patch) +
      "GET /settings HTTP/1.1\r\n" + head + "\r\n" +
      fmt::format("POST /projection HTTP/1.1\r\n{}Content-Length: {}\r\n\r\n{}", head, range.size(), range)));
  auto first = conn.read_reply();
  auto second = conn.read_reply();
  auto third = conn.read_reply();
  auto fourth = conn.read_reply();
  EXPECT_EQ(first.status, 404);
  EXPECT_EQ(json::parse(first.body, nullptr, false)["detail"], "Not Found");
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(third.status, 200);
  EXPECT_EQ(json::parse(third.body, nullptr, false)["birth_year"], 1977) << "the read comes after the write";
  EXPECT_EQ(fourth.status, 200);
  EXPECT_EQ(json::parse(fourth.body, nullptr, false)["months"].size(), 2u);
}

// Each sender goes on sending a byte now and then, so no single read ever
// waits long; the request as a whole is ended at its deadline.
TEST_F(ServerOverHttp, SlowSendersAreEndedAtTheRequestDeadline) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  const std::string beginnings[] = {
      "GET /",                                                   // the request line
      "GET /settings HTTP/1.1\r\n" + host + "X-Slow: ",          // the headers
      "PATCH /settings HTTP/1.1\r\n" + host +                    // the body
          "Content-Type: application/json\r\nContent-Length: 100000\r\n\r\n{\"birth_year\": 1950",
  };
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (const auto& text : beginnings) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->send_text(text));
  }
  std::atomic<bool> answered = false;
  std::thread trickle([&] {
    while (!answered) {
      for (auto& c : slow) c->send_text(" ");
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  std::vector<RawConnection::Reply> replies;
  std::vector<bool> closed;
  for (auto& c : slow) {
    replies.push_back(c->read_reply());
    closed.push_back(c->closed_by_server());
  }
  answered = true;
  trickle.join();
  const std::string detail = fmt::format("the request did not arrive whole within {} s", kRequestDeadline.count());
  for (std::size_t i = 0; i < slow.size(); ++i) {
    EXPECT_EQ(replies[i].status, 408) << beginnings[i];
    EXPECT_EQ(shown(json::parse(replies[i].body, nullptr, false)), json({{"code", "error"}, {"detail", detail}}))
        << beginnings[i];
    EXPECT_TRUE(closed[i]) << beginnings[i];
  }
  auto settings = call("GET", "/settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(json::parse(settings->body)["birth_year"], nullptr) << "the cut body was not applied";
}

// The server's resident memory, in kB.
long resident_kb(pid_t pid, const char* key) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

TEST_F(ServerOverHttp, MemoryStaysBoundedUnderLargeBodiesAndPathVariants) {
  HostileSite site(dir_.path());
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back for a while (256 MB by
  // default), which resident memory would count; the server started here
  // frees it at once.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string kept = asan != nullptr ? asan : "";
  setenv("ASAN_OPTIONS", (kept + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
  struct Restore {
    std::string value;
    ~Restore() { setenv("ASAN_OPTIONS", value.c_str(), 1); }
  } restore{kept};
#endif
  start(testdata::make_fixture(dir_.path(), 6).string(), {"--static", site.root.string()});
  const pid_t pid = server_->pid();
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  auto fetch = [&](const std::string& path) {
    RawConnection conn(port_);
    EXPECT_TRUE(conn.send_text("GET " + path + " HTTP/1.1\r\n" + host + "Accept-Encoding: gzip\r\n\r\n"));
    return conn.read_reply();
  };
  ASSERT_EQ(fetch("/assets/app.js").status, 200);
  const long start_kb = resident_kb(pid, "VmRSS:");
  ASSERT_GT(start_kb, 0);

  // A 100 MB body, sent whole by a client that reads the answer meanwhile.
  constexpr std::size_t kBody = 100u << 20;
  {
    RawConnection conn(port_);
    std::thread sender([&] {
      std::string chunk(1 << 20, 'x');
      if (!conn.send_text(fmt::format("POST /accounts HTTP/1.1\r\n{}Content-Type: application/json\r\n"
                                      "Content-Length: {}\r\n\r\n{{\"name\": \"",
                                      host, kBody)))
        return;
      for (std::size_t sent = 0; sent < kBody; sent += chunk.size())
        if (!conn.send_text(chunk)) return;
    });
    auto reply = conn.read_reply();
    sender.join();
    EXPECT_EQ(reply.status, 413);
  }
  const long peak_kb = resident_kb(pid, "VmHWM:");
  const long after_body_kb = resident_kb(pid, "VmRSS:");

  // One script asked for by 600 spellings of its path.
  for (int i = 1; i <= 600; ++i) {
    std::string path = "/assets/";
    for (int k = 0; k < i; ++k) path += "./";
    auto reply = fetch(path + "app.js");
    ASSERT_EQ(reply.status, 200) << i;
    ASSERT_THAT(reply.headers, HasSubstr("Content-Encoding: gzip"));
  }
  const long after_paths_kb = resident_kb(pid, "VmRSS:");
  std::printf("server memory: %ld kB at start, %ld kB peak and %ld kB after a 100 MB body, %ld kB after 600 paths\n",
              start_kb, peak_kb, after_body_kb, after_paths_kb);
  // Bounds far below what holding the body (100 MB) would take, and below
  // what the compressed copies may hold (kCompressedFilesBytes), which a copy
  // per spelling would fill.
  EXPECT_LT(peak_kb, start_kb + 48 * 1024) << "the body was held";
  static_assert(kCompressedFilesBytes >= 16 * 1024 * 1024);
  EXPECT_LT(after_paths_kb, start_kb + 12 * 1024) << "the compressed copies grew with the spellings";
}

}  // namespace
}  // namespace tillora::server

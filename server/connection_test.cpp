#include "server/server_test_support.h"
#include "server/connection.h"
#include "server/static_files.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tillora::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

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
    EXPECT_EQ(repeated_header(replies[i].headers), "") << beginnings[i] << ":\n" << replies[i].headers;
  }
  auto settings = call("GET", "/settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(json::parse(settings->body)["birth_year"], nullptr) << "the cut body was not applied";
}

TEST_F(ServerOverHttp, MemoryStaysBoundedUnderLargeBodiesAndPathVariants) {
  HostileSite site(dir_.path());
  const SanitizerQuarantineOff quarantine_off;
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


// A request beginning as `start`, then `filler` sent over and over (up to
// `total` bytes, or until the server stops reading) while its answer is read.
RawConnection::Reply flood(RawConnection& conn, const std::string& start, const std::string& filler,
                           std::size_t total) {
  std::thread sender([&] {
    if (!conn.send_text(start)) return;
    std::string block;
    while (block.size() < 64 * 1024) block += filler;
    for (std::size_t sent = 0; sent < total; sent += block.size())
      if (!conn.send_text(block)) return;
  });
  auto reply = conn.read_reply();
  sender.join();
  return reply;
}

// Lines that never end and heads that never stop are refused at their bound
// with the error object, the connection ends, and none of it is kept: the
// server's peak memory stays where it started.
TEST_F(ServerOverHttp, EndlessLinesAndHeadsAreRefusedAtTheirBound) {
  const SanitizerQuarantineOff quarantine_off;
  start(testdata::make_fixture(dir_.path(), 6).string());
  const pid_t pid = server_->pid();
  const long start_kb = resident_kb(pid, "VmHWM:");
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  const std::string head_detail =
      fmt::format("the request line and headers are larger than {} bytes", kMaxRequestHead);
  struct Case {
    std::string start;
    std::string filler;
    int status;
    std::string detail;
  };
  const Case cases[] = {
      {"GET /", "a", 431, head_detail},
      {"GET /settings HTTP/1.1\r\n" + host + "X-Endless: ", "a", 431, head_detail},
      {"GET /settings HTTP/1.1\r\n" + host, "X-A: b\r\n", 431,
       fmt::format("the request has more than {} header fields", kMaxHeaderFields)},
      {"POST /accounts HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
       "0", 400, fmt::format("a chunk's size line is longer than {} bytes", kMaxChunkLine)},
      {"POST /accounts HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1;",
       "e", 400, fmt::format("a chunk's size line is longer than {} bytes", kMaxChunkLine)},
  };
  for (const auto& c : cases) {
    const std::string what = c.start.substr(0, c.start.find('\r')) + " " + c.filler.substr(0, 3) + "...";
    RawConnection conn(port_);
    auto reply = flood(conn, c.start, c.filler, 32u << 20);
    EXPECT_EQ(reply.status, c.status) << what;
    EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}})) << what;
    EXPECT_THAT(reply.headers, HasSubstr("Connection: close")) << what;
    EXPECT_EQ(repeated_header(reply.headers), "") << what << ":\n" << reply.headers;
    EXPECT_TRUE(conn.closed_by_server()) << what;
  }
  const long peak_kb = resident_kb(pid, "VmHWM:");
  std::printf("server memory: %ld kB peak at start, %ld kB after the endless lines\n", start_kb, peak_kb);
  EXPECT_LT(peak_kb, start_kb + 8 * 1024) << "a line or head was held past its bound";
  auto still = call("GET", "/settings");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200);
}

// The worst a body within the limit may hold costs a small multiple of its
// size: four MiB of empty arrays (each a value to build) and four MiB of
// texts, alone and eight at once.
TEST_F(ServerOverHttp, LargeBodiesCostASmallMultipleOfTheirSize) {
  const SanitizerQuarantineOff quarantine_off;
  start(testdata::make_fixture(dir_.path(), 6).string());
  const pid_t pid = server_->pid();
  const long start_kb = resident_kb(pid, "VmHWM:");
  const std::string head = fmt::format("Host: 127.0.0.1:{}\r\nContent-Type: application/json\r\n", port_);
  std::string arrays = R"({"name": "a", "x": [[])";
  while (arrays.size() + 8 < kMaxRequestBody) arrays += ",[]";
  arrays += "]}";
  std::string texts = R"({"birth_year": 1990, "x": [")" + std::string(500, 't') + '"';
  while (texts.size() + 520 < kMaxRequestBody) texts += ",\"" + std::string(500, 't') + '"';
  texts += "]}";
  auto send = [&](const char* line, const std::string& body) {
    RawConnection conn(port_);
    EXPECT_TRUE(conn.send_text(fmt::format("{}\r\n{}Content-Length: {}\r\n\r\n", line, head, body.size()) + body));
    return conn.read_reply().status;
  };
  EXPECT_EQ(send("POST /accounts HTTP/1.1", arrays), 422);
  EXPECT_EQ(send("PATCH /settings HTTP/1.1", texts), 200) << "a body within the limits is read";
  const long one_kb = resident_kb(pid, "VmHWM:");
  std::vector<std::thread> eight;
  std::atomic<int> refused = 0;
  for (int i = 0; i < 8; ++i)
    eight.emplace_back([&] { refused += send("POST /accounts HTTP/1.1", arrays) == 422; });
  for (auto& t : eight) t.join();
  EXPECT_EQ(refused, 8);
  const long eight_kb = resident_kb(pid, "VmHWM:");
  std::printf("server memory: %ld kB peak at start, %ld kB after one 4 MiB body, %ld kB after eight at once\n",
              start_kb, one_kb, eight_kb);
  constexpr long body_kb = long(kMaxRequestBody / 1024);
  // Held, the body and what is built of it come to two or three times its
  // size (the texts are held as sent and as read); the freed memory the
  // server keeps for the next request (one heap that every connection's
  // thread shares) and AddressSanitizer's own accounts add to that. Without
  // the value limit one such body took 30 times its size.
  EXPECT_LT(one_kb, start_kb + 6 * body_kb);
  EXPECT_LT(eight_kb, start_kb + 8 * 6 * body_kb);
}

// A pipeline longer than any count of requests is answered whole, and no
// answer says the connection ends.
TEST_F(ServerOverHttp, ALongPipelineIsAnsweredWhole) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  RawConnection conn(port_);
  std::string requests;
  for (int i = 0; i < 12; ++i) requests += fmt::format("GET /settings HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port_);
  ASSERT_TRUE(conn.send_text(requests));
  for (int i = 0; i < 12; ++i) {
    auto reply = conn.read_reply();
    ASSERT_EQ(reply.status, 200) << i;
    EXPECT_THAT(reply.headers, Not(HasSubstr("Connection: close"))) << i;
    EXPECT_THAT(reply.headers, Not(HasSubstr("max="))) << i;
  }
}

// Each request on a kept-alive connection has its own deadline: a request
// that starts after the first one's deadline has passed, and arrives within
// its own, is answered.
TEST_F(ServerOverHttp, EachRequestHasItsOwnDeadline) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  const std::string request = fmt::format("GET /settings HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port_);
  RawConnection conn(port_);
  const auto first = std::chrono::steady_clock::now();
  ASSERT_TRUE(conn.send_text(request));
  ASSERT_EQ(conn.read_reply().status, 200);
  // Within the keep-alive time of the first answer, and a whole second
  // before the first request's deadline; the second request is sent in two
  // parts that straddle that deadline.
  std::this_thread::sleep_until(first + kRequestDeadline - std::chrono::seconds(1));
  ASSERT_TRUE(conn.send_text(request.substr(0, 10)));
  std::this_thread::sleep_until(first + kRequestDeadline + std::chrono::milliseconds(500));
  ASSERT_TRUE(conn.send_text(request.substr(10)));
  auto second = conn.read_reply();
  EXPECT_EQ(second.status, 200) << second.body;
}

// A GET's body is never read, so the connection ends after its answer: what
// follows could not be told from the next request.
TEST_F(ServerOverHttp, AGetWithABodyEndsTheConnection) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  RawConnection conn(port_);
  ASSERT_TRUE(conn.send_text(
      fmt::format("GET /settings HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Length: 3\r\n\r\nabc", port_)));
  auto reply = conn.read_reply();
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.headers, HasSubstr("Connection: close"));
  EXPECT_TRUE(conn.closed_by_server());
}

// A connection ended with a body still coming is closed in order: the
// server reads and drops what still comes, so the peer reads the answer and
// then the end, never a reset.
TEST_F(ServerOverHttp, AConnectionEndedMidBodyReadsWhatStillComesBeforeClosing) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  RawConnection conn(port_);
  ASSERT_TRUE(conn.send_text(fmt::format(
      "POST /accounts HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n",
      port_, 100u << 20)));
  // A client that sends its whole body before it reads: far more than the
  // server's read buffer and the sockets' own take at once, all of it
  // accepted (a server that closed at once would reset the connection and
  // fail the sending), then the answer and the end.
  bool all_sent = true;
  const std::string part(64 * 1024, ' ');
  for (int i = 0; i < 256 && all_sent; ++i) all_sent = conn.send_text(part);
  EXPECT_TRUE(all_sent) << "the server stopped reading before the connection ended";
  auto reply = conn.read_reply();
  EXPECT_EQ(reply.status, 413);
  EXPECT_TRUE(conn.closed_by_server()) << "the connection was reset, not ended";
}

// New connections that come all at once, more than a short listening queue
// holds, are each taken up and answered (none reset).
TEST_F(ServerOverHttp, ABurstOfNewConnectionsIsAnsweredWhole) {
  start(testdata::make_fixture(dir_.path(), 6).string());
  constexpr int kBurst = 64;
  const std::string request = fmt::format("GET /settings HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port_);
  std::atomic<int> ready = 0;
  std::atomic<int> answered = 0;
  std::vector<std::thread> clients;
  for (int i = 0; i < kBurst; ++i)
    clients.emplace_back([&] {
      ++ready;
      while (ready < kBurst) std::this_thread::yield();
      try {
        RawConnection conn(port_);
        // The request and the end of the stream at once, as a client that
        // sends one request does.
        if (!conn.send_text(request)) return;
        conn.end_sending();
        if (conn.read_reply().status == 200) ++answered;
      } catch (const std::exception&) {
      }
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(answered, kBurst);
}

}  // namespace
}  // namespace tillora::server

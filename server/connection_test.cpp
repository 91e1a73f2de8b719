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
  }
  auto settings = call("GET", "/settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(json::parse(settings->body)["birth_year"], nullptr) << "the cut body was not applied";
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

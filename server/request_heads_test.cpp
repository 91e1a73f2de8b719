// Where a request's body ends, read by HTTP's rules: a head that leaves it in
// doubt is refused before any byte of the body is read and its connection
// ends, so the bytes behind it (here a whole DELETE, which a misread length
// would run as the next request) never run; a chunked body's sizes are read
// in either case of hex, after any blanks.
#include "server/server_test_support.h"

namespace tillora::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;

class RequestHeads : public ServerOverHttp {
 protected:
  void SetUp() override {
    start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string());
    host = fmt::format("Host: 127.0.0.1:{}\r\n", port_);
  }
  bool account_2_kept() {
    auto accounts = call("GET", "/accounts");
    if (!accounts || accounts->status != 200) return false;
    for (const auto& a : json::parse(accounts->body))
      if (a["id"] == 2) return true;
    return false;
  }
  std::string host;
};

TEST_F(RequestHeads, ABodyWhoseEndIsInDoubtIsRefusedAndNothingBehindItRuns) {
  const std::string post = "POST /accounts HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
  const std::string smuggled = "DELETE /accounts/2 HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n\r\n";
  const std::string digits_only = "Content-Length must be a number of bytes in digits only";
  const std::string two = "the request declares two different Content-Length values";
  const std::string both = "the request declares both Content-Length and Transfer-Encoding";
  const std::string chunked_only = "the only transfer coding served is chunked";
  struct Case {
    std::string fields;
    int status;
    std::string detail;
  };
  const Case cases[] = {
      {"Content-Length: x105\r\n", 400, digits_only},
      {"Content-Length: abc\r\n", 400, digits_only},
      {"Content-Length: 0x11\r\n", 400, digits_only},
      {"Content-Length:\r\n", 400, digits_only},
      {"Content-Length: \r\n", 400, digits_only},
      {"Content-Length: -0\r\n", 400, digits_only},
      {"Content-Length: +17\r\n", 400, digits_only},
      {"Content-Length: 12abc\r\n", 400, digits_only},
      {"Content-Length: 1 7\r\n", 400, digits_only},
      {"Content-Length: 0\x0b\r\n", 400, digits_only},
      {"Content-Length: 2, 2\r\n", 400, digits_only},
      {"Content-Length: %31%37\r\n", 400, digits_only},  // the library would decode it to 17
      {"Content-Length: " + std::string(200, '0') + "\r\n", 400, digits_only},
      {"Content-Length: 2\r\nContent-Length: 20\r\n", 400, two},
      {"content-length: 0\r\nContent-Length: 1\r\n", 400, two},
      {"Content-Length : 2\r\n", 400, "a header field's name ends in a blank"},
      {"Transfer-Encoding: chunked\r\nContent-Length: 0\r\n", 400, both},
      {"Content-Length: 5\r\nTransfer-Encoding: CHUNKED\r\n", 400, both},
      {"Transfer-Encoding: gzip\r\nContent-Length: 5\r\n", 501, chunked_only},
      {"Transfer-Encoding: identity\r\n", 501, chunked_only},
      {"Transfer-Encoding: xchunked\r\n", 501, chunked_only},
      {"Transfer-Encoding: chunked, gzip\r\n", 501, chunked_only},
      {"Transfer-Encoding: gzip, chunked\r\n", 501, chunked_only},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 501, chunked_only},
      {"Transfer-Encoding: %63hunked\r\n", 501, chunked_only},
      {"Transfer-Encoding:\r\n", 501, chunked_only},
  };
  for (const auto& c : cases) {
    const std::string what = c.fields.substr(0, 60);
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(post + c.fields + "\r\n" + smuggled)) << what;
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, c.status) << what << " answered " << reply.body;
    EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}}))
        << what << " answered " << reply.body;
    EXPECT_THAT(reply.headers, HasSubstr("Content-Type: application/json")) << what;
    EXPECT_THAT(reply.headers, HasSubstr("Connection: close")) << what;
    EXPECT_EQ(repeated_header(reply.headers), "") << what << ":\n" << reply.headers;
    EXPECT_TRUE(conn.closed_by_server()) << what << ": the request behind it was answered";
    ASSERT_TRUE(account_2_kept()) << what << ": the body ran as a request of its own";
  }
}

// What HTTP allows is read as it says: a length with leading zeros and the
// field's optional blanks, a transfer coding named in any case, and a chunk
// size in either case of hex, with blanks before it. Each size here is long
// enough that a misread one would leave more than a chunk line's bound of
// data to be read as a line, or more than a trailer's as the trailer.
TEST_F(RequestHeads, WhatHttpAllowsIsReadAsItSays) {
  const std::string patch =
      "PATCH /settings HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
  auto padded = [](int year, std::size_t size) {
    std::string body = fmt::format(R"({{"birth_year": {}}})", year);
    return body + std::string(size - body.size(), ' ');
  };
  struct Case {
    std::string request;
    int year;
  };
  std::vector<Case> cases;
  {
    const std::string body = padded(1941, 24);
    cases.push_back({patch + "Content-Length: 024\r\n\r\n" + body, 1941});
    cases.push_back({patch + "Content-Length:\t 24 \t\r\n\r\n" + body, 1941});
    cases.push_back({patch + "Content-Length: 24\r\nContent-Length: 024\r\n\r\n" + body, 1941});
  }
  int year = 1942;
  for (const std::string size : {"fff", "FFF", "aBc", "  fff", "\t1ffff", " \t 1FFFF"}) {
    const std::string body = padded(year, std::stoul(size, nullptr, 16));
    cases.push_back({patch + "Transfer-Encoding: Chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n", year});
    ++year;
  }
  for (const auto& c : cases) {
    const std::string what = c.request.substr(patch.size(), 60);
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(c.request + "GET /settings HTTP/1.1\r\n" + host + "\r\n")) << what;
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 200) << what << " answered " << reply.body;
    EXPECT_EQ(json::parse(reply.body, nullptr, false)["birth_year"], c.year) << what;
    // The connection goes on in step: the request behind it is read as one.
    const auto next = conn.read_reply();
    EXPECT_EQ(next.status, 200) << what;
    EXPECT_EQ(json::parse(next.body, nullptr, false)["birth_year"], c.year) << what;
  }
}

}  // namespace
}  // namespace tillora::server

// Where a request's body ends, read by HTTP's rules: a head that leaves it in
// doubt is refused before any byte of the body is read and its connection
// ends, so the bytes behind it (here a whole DELETE, which a misread length
// would run as the next request) never run; a chunked body's sizes are read
// in either case of hex.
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
  const std::string two = "the request declares Content-Length more than once";
  const std::string both = "the request declares both Content-Length and Transfer-Encoding";
  const std::string chunked_only = "the only transfer coding served is chunked";
  const std::string line_end = "a line of the request's head does not end in CR LF";
  const std::string name = "a header field's name is not a token";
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
      {"Content-Length: 0\x0b\r\n", 400, "a header field's value holds a control byte"},
      {"Content-Length: 2, 2\r\n", 400, digits_only},
      {"Content-Length: %31%37\r\n", 400, digits_only},  // the library would decode it to 17
      {"Content-Length: 2\r\nContent-Length: 20\r\n", 400, two},
      {"content-length: 0\r\nContent-Length: 1\r\n", 400, two},
      {"Content-Length : 2\r\n", 400, "a header field's name is not a token"},
      {"Content-Length: 2\r\nContent-Length: 2\r\n", 400, two},
      {"Content-Length: 2\r\nContent-Length: 02\r\n", 400, two},
      // Read here as the end of the head, anything else might read the
      // length's line as no field at all and the body as the next request.
      {"Content-Length: 2\n", 400, line_end},
      {"X: a\rContent-Length: 2\r\n", 400, line_end},
      {"X: a\r\n Content-Length: 2\r\n", 400, "a header field is folded over two lines"},
      {std::string("X\0Y: 1\r\nContent-Length: 2\r\n", 28), 400, name},
      {"X\x01Y: 1\r\nContent-Length: 2\r\n", 400, name},
      {"X Y: 1\r\nContent-Length: 2\r\n", 400, name},
      {"X\xc3\xa9: 1\r\nContent-Length: 2\r\n", 400, name},
      {"no colon\r\nContent-Length: 2\r\n", 400, "a header line holds no colon"},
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
      // A coding's line past any length a prefix of it might be read by: not chunked.
      {"Transfer-Encoding: chunked" + std::string(150, ' ') + ", gzip\r\n", 501, chunked_only},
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

// A chunked body out of its grammar is refused where it breaks, and nothing
// after it runs: data followed by anything but CR LF, a bare LF, a last
// chunk without its trailer's end, blanks around a size.
TEST_F(RequestHeads, AChunkedBodyOutOfItsGrammarIsRefusedAndNothingBehindItRuns) {
  const std::string post = "POST /nowhere HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string smuggled = "DELETE /accounts/2 HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n\r\n";
  const std::string chunk = "the chunked body breaks its framing";
  const std::string line_end = "a line of the request's head does not end in CR LF";
  struct Case {
    std::string body;
    std::string detail;
  };
  const Case cases[] = {
      {"2\r\n{}junk\r\n0\r\n\r\n", chunk},
      {"2\r\n{}\n0\r\n\r\n", chunk},
      {"2\r\n{}\r\n0\n\r\n", line_end},
      {"2\r\n{}\r\n0\r\n\n", line_end},
      {"2\n{}\r\n0\r\n\r\n", line_end},
      {" 2\r\n{}\r\n0\r\n\r\n", chunk},
      {"2 \r\n{}\r\n0\r\n\r\n", chunk},
      {"2\r\n{}\r\n0\r\nX\r\n\r\n", "a header line holds no colon"},
  };
  for (const auto& c : cases) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(post + c.body + smuggled)) << c.body;
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 400) << c.body << " answered " << reply.body;
    EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)), json({{"code", "error"}, {"detail", c.detail}})) << c.body;
    EXPECT_TRUE(conn.closed_by_server()) << c.body << ": the request behind it was answered";
    ASSERT_TRUE(account_2_kept()) << c.body << ": the request behind it ran";
  }
}

// What HTTP allows is read as it says: a length with leading zeros and the
// field's optional blanks, a transfer coding named in any case, and a chunk
// size in either case of hex, with extensions. Each size here is long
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
    cases.push_back({patch + "Content-Length:\t 24  \r\n\r\n" + body, 1941});
    // A length longer than any prefix of its line a reader might keep.
    cases.push_back({patch + "Content-Length: " + std::string(200, '0') + "24\r\n\r\n" + body, 1941});
  }
  int year = 1942;
  for (const std::string size : {"fff", "FFF", "aBc", "fff;a=b", "1ffff;x=\"y z\"", "001FFFF"}) {
    const std::string body = padded(year, std::stoul(size.substr(0, size.find(';')), nullptr, 16));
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

// Every request gets its final answer: "100 Continue" comes only before a
// body the server is about to read (never to a request without one, or one
// refused first), and a HEAD refused for its head is answered as a GET
// would be, without the body.
TEST_F(RequestHeads, EveryRequestGetsItsFinalAnswer) {
  const std::string json_type = "Content-Type: application/json\r\n";
  const std::string body = R"({"birth_year": 1977})";
  {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text("PATCH /settings HTTP/1.1\r\n" + host + json_type + "Expect: 100-continue\r\n\r\n"));
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 422) << "a request without a body is answered at once: " << reply.body;
  }
  {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(fmt::format("PATCH /settings HTTP/1.1\r\n{}{}Expect: 100-continue\r\nContent-Length: {}\r\n\r\n",
                                           host, json_type, body.size())));
    EXPECT_EQ(conn.read_head().status, 100);
    ASSERT_TRUE(conn.send_text(body));
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(json::parse(reply.body, nullptr, false)["birth_year"], 1977);
  }
  {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(fmt::format("PATCH /settings HTTP/1.1\r\n{}Content-Type: text/plain\r\n"
                                           "Expect: 100-continue\r\nContent-Length: {}\r\n\r\n",
                                           host, body.size())));
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 415) << "refused before its body, with no 100 first";
    EXPECT_TRUE(conn.closed_by_server());
  }
  {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text("PATCH /settings HTTP/1.1\r\n" + host + json_type + "Expect: 200-ok\r\n\r\n"));
    const auto reply = conn.read_reply();
    EXPECT_EQ(reply.status, 417);
    EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)),
              json({{"code", "error"}, {"detail", "the only expectation served is 100-continue"}}));
  }
  std::string fields;
  for (std::size_t i = 0; i <= kMaxHeaderFields; ++i) fields += fmt::format("X-{}: 1\r\n", i);
  for (const char* method : {"GET", "HEAD"}) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(fmt::format("{} /settings HTTP/1.1\r\n{}{}\r\n", method, host, fields)));
    const auto reply = conn.read_head();
    EXPECT_EQ(reply.status, 431) << method;
    EXPECT_THAT(reply.headers, HasSubstr("Connection: close")) << method;
    if (std::string(method) == "GET") {
      EXPECT_FALSE(conn.closed_by_server()) << "a GET's answer has its body";
    } else {
      EXPECT_TRUE(conn.closed_by_server()) << "a HEAD's answer has no body";
    }
  }
}

// A field line is bounded where the HTTP library's own bound is, so a head
// this server reads whole is never refused by the library after it.
TEST_F(RequestHeads, AFieldLineIsBoundedWhereTheLibraryReadsOne) {
  for (const std::size_t size : {kMaxFieldLine, kMaxFieldLine + 1}) {
    // "X-Long: value" and its CR LF, sent without the blank after the colon.
    const std::string line = "X-Long:" + std::string(size - 10, 'a') + "\r\n";
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text("GET /settings HTTP/1.1\r\n" + host + line + "\r\n"));
    const auto reply = conn.read_reply();
    if (size == kMaxFieldLine) {
      EXPECT_EQ(reply.status, 200) << reply.body;
    } else {
      EXPECT_EQ(reply.status, 431);
      EXPECT_EQ(shown(json::parse(reply.body, nullptr, false)),
                json({{"code", "error"}, {"detail", "a header field's line is longer than 8192 bytes"}}));
    }
  }
}

}  // namespace
}  // namespace tillora::server

#include "server/request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace tillora::server {
namespace {

using Refusal = RequestFraming::Refusal;

struct Fed {
  std::size_t taken = 0;
  Refusal refusal = Refusal::none;
};

// Feeds a request's head, then (when the head ends) its body, in pieces of
// `piece` bytes, as the parser would read them.
Fed feed(const std::string& head, const std::string& body, bool chunked, std::size_t piece) {
  RequestFraming framing;
  framing.begin_request();
  Fed fed;
  const std::string text = head + body;
  while (fed.taken < text.size()) {
    const std::size_t n = framing.take(std::string_view(text).substr(fed.taken, piece));
    if (n == 0) break;
    fed.taken += n;
    if (fed.taken == head.size()) framing.body(chunked);
  }
  fed.refusal = framing.refusal();
  return fed;
}

std::string fields(std::size_t count, std::size_t size = 8) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "X-" + std::string(size - 6, 'a') + ": 1\r\n";
  return out;
}

TEST(RequestFraming, HeadsAreBoundedExactly) {
  const std::string line = "GET /settings HTTP/1.1\r\n";
  // A head of exactly the bound: the request line, one long field, the blank line.
  const std::string at_bound = line + "X-Long: " + std::string(kMaxRequestHead - line.size() - 12, 'a') + "\r\n\r\n";
  ASSERT_EQ(at_bound.size(), kMaxRequestHead);
  struct Case {
    std::string head;
    Refusal refusal;
  };
  const Case cases[] = {
      {line + "Host: x\r\n\r\n", Refusal::none},
      {line + "Host: x\n\n", Refusal::none},
      {at_bound, Refusal::none},
      {line + "X-Long: " + std::string(kMaxRequestHead - line.size() - 11, 'a') + "\r\n\r\n", Refusal::head_too_large},
      {"GET /" + std::string(4 * kMaxRequestHead, 'a'), Refusal::head_too_large},
      {line + "X-Endless: " + std::string(4 * kMaxRequestHead, 'a'), Refusal::head_too_large},
      {line + fields(kMaxHeaderFields) + "\r\n", Refusal::none},
      {line + fields(kMaxHeaderFields + 1) + "\r\n", Refusal::too_many_fields},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t(1), std::size_t(16384)}) {
      const Fed fed = feed(c.head, "", false, piece);
      EXPECT_EQ(fed.refusal, c.refusal) << c.head.substr(0, 40) << " in pieces of " << piece;
      if (c.refusal == Refusal::none) { EXPECT_EQ(fed.taken, c.head.size()); }
      EXPECT_LE(fed.taken, kMaxRequestHead) << "nothing past the bound reaches the parser";
    }
  }
}

// Where the body ends is read from the head's own bytes, by HTTP's rules.
TEST(RequestFraming, TheBodysEndIsReadFromTheHeadAsSent) {
  using Fault = RequestFraming::BodyFault;
  struct Case {
    std::string fields;
    Fault fault;
    bool chunked;
  };
  const Case cases[] = {
      {"", Fault::none, false},
      {"Content-Length: 17\r\n", Fault::none, false},
      {"content-length:\t017 \r\n", Fault::none, false},
      {"Content-Length: 5\r\nContent-Length: 05\r\n", Fault::none, false},
      {"Transfer-Encoding: chunked\r\n", Fault::none, true},
      {"transfer-encoding: ChUnKeD\r\n", Fault::none, true},
      {"X-Content-Length: abc\r\nX: Content-Length: abc\r\n", Fault::none, false},
      {"Content-Length: x105\r\n", Fault::bad_length, false},
      {"Content-Length:\r\n", Fault::bad_length, false},
      {"Content-Length: +17\r\n", Fault::bad_length, false},
      {"Content-Length: -0\r\n", Fault::bad_length, false},
      {"Content-Length: 12abc\r\n", Fault::bad_length, false},
      {"Content-Length: 5\r\nContent-Length: 6\r\n", Fault::two_lengths, false},
      {"Content-Length\t: 5\r\n", Fault::blank_before_colon, false},
      {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", Fault::length_and_coding, true},
      {"Transfer-Encoding: gzip\r\n", Fault::unknown_coding, false},
      {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", Fault::unknown_coding, false},
      {"Transfer-Encoding: chunked;x=1\r\n", Fault::unknown_coding, false},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t(1), std::size_t(16384)}) {
      RequestFraming framing;
      framing.begin_request();
      const std::string head = "POST /accounts HTTP/1.1\r\n" + c.fields + "\r\n";
      std::size_t taken = 0;
      while (taken < head.size()) {
        const std::size_t n = framing.take(std::string_view(head).substr(taken, piece));
        ASSERT_GT(n, 0u) << c.fields;
        taken += n;
      }
      EXPECT_EQ(framing.body_fault(), c.fault) << c.fields << " in pieces of " << piece;
      EXPECT_EQ(framing.chunked(), c.chunked) << c.fields;
    }
  }
}

TEST(RequestFraming, TheHeadIsHandedOverUpToItsBlankLineOnly) {
  RequestFraming framing;
  framing.begin_request();
  const std::string text = "GET / HTTP/1.1\r\n\r\nPOST / HTTP/1.1\r\n";
  EXPECT_EQ(framing.take(text), 18u);
  // A blank line before the request line is a line of the head, not its end
  // (the parser refuses it as a request line): what follows is not a body.
  for (const std::string lead : {"\r\n", "\n", "\r\n\r\n"}) {
    framing.begin_request();
    EXPECT_EQ(framing.take(lead + text), lead.size() + 18u) << lead.size();
  }
}

TEST(RequestFraming, ChunkedBodiesAreBoundedOnTheirLinesOnly) {
  const std::string head = "POST /accounts HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string big(100'000, 'x');
  struct Case {
    std::string body;
    bool chunked;
    Refusal refusal;
  };
  const Case cases[] = {
      {"5\r\nhello\r\n0\r\n\r\n", true, Refusal::none},
      {"  A;name=value\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n", true, Refusal::none},
      {"186a0\r\n" + big + "\r\n0\r\n\r\n", true, Refusal::none},
      // Sizes in either case of hex, after any blanks: a size misread as
      // smaller would leave more data than a line's bound (or, read as 0,
      // than a trailer's) to be read as a line.
      {"fff\r\n" + big.substr(0, 0xfff) + "\r\n0\r\n\r\n", true, Refusal::none},
      {"FFF\r\n" + big.substr(0, 0xfff) + "\r\n0\r\n\r\n", true, Refusal::none},
      {"aBc\r\n" + big.substr(0, 0xabc) + "\r\n0\r\n\r\n", true, Refusal::none},
      {" \t 186A0\r\n" + big + "\r\n0\r\n\r\n", true, Refusal::none},
      // A size line of the bound, its CRLF included, and one byte more.
      {std::string(kMaxChunkLine - 3, '0') + "5\r\nhello\r\n0\r\n\r\n", true, Refusal::none},
      {std::string(kMaxChunkLine - 2, '0') + "5\r\nhello\r\n0\r\n\r\n", true, Refusal::chunk_line_too_long},
      {std::string(4 * kMaxRequestHead, '0'), true, Refusal::chunk_line_too_long},
      {"1;" + std::string(4 * kMaxRequestHead, 'e'), true, Refusal::chunk_line_too_long},
      {"5\r\nhello" + std::string(4 * kMaxChunkLine, ' '), true, Refusal::chunk_line_too_long},
      {"0\r\n" + fields(kMaxHeaderFields) + "\r\n", true, Refusal::none},
      {"0\r\n" + fields(kMaxHeaderFields + 1) + "\r\n", true, Refusal::too_many_fields},
      {"0\r\nX-Endless: " + std::string(2 * kMaxRequestHead, 'a'), true, Refusal::trailer_too_large},
      // A body read by its length passes as it comes, lines or none.
      {big + std::string(2 * kMaxRequestHead, '\n'), false, Refusal::none},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t(1), std::size_t(16384)}) {
      const Fed fed = feed(head, c.body, c.chunked, piece);
      EXPECT_EQ(fed.refusal, c.refusal) << c.body.substr(0, 40) << " in pieces of " << piece;
      if (c.refusal == Refusal::none) { EXPECT_EQ(fed.taken, head.size() + c.body.size()) << c.body.substr(0, 40); }
    }
  }
}

}  // namespace
}  // namespace tillora::server

#include "server/request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace tillora::server {
namespace {

using Refusal = RequestFraming::Refusal;
using Phase = RequestFraming::Phase;

constexpr std::size_t kBody = 4 * 1024 * 1024;

struct Read {
  std::size_t taken = 0;
  Phase phase = Phase::head;
  Refusal refusal = Refusal::none;
  std::string body;
};

// Reads `text` in pieces of `piece` bytes, as the connection hands them over.
Read read(const std::string& text, std::size_t piece) {
  RequestFraming reader(kBody);
  Read r;
  while (r.taken < text.size() && (reader.phase() == Phase::head || reader.phase() == Phase::body))
    r.taken += reader.take(std::string_view(text).substr(r.taken, piece));
  r.phase = reader.phase();
  r.refusal = reader.refusal();
  r.body = reader.body();
  return r;
}

std::string fields(std::size_t count, std::size_t size = 8) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "X-" + std::string(size - 6, 'a') + ": 1\r\n";
  return out;
}

struct Case {
  std::string text;
  Refusal refusal;
  std::string body = {};
};

// Each case read whole and a byte at a time: the same refusal, and for a
// request read to its end, its body and not a byte past it.
void expect_read(const Case& c, const std::string& after = "GET /next HTTP/1.1\r\n\r\n") {
  for (std::size_t piece : {std::size_t(1), std::size_t(16384)}) {
    const std::string what = c.text.substr(0, 80) + " in pieces of " + std::to_string(piece);
    const Read r = read(c.text + after, piece);
    EXPECT_EQ(r.refusal, c.refusal) << what;
    if (c.refusal != Refusal::none) {
      EXPECT_EQ(r.phase, Phase::refused) << what;
      continue;
    }
    EXPECT_EQ(r.phase, Phase::done) << what;
    EXPECT_EQ(r.taken, c.text.size()) << what;
    EXPECT_EQ(r.body, c.body) << what;
  }
}

TEST(RequestFraming, HeadsAreBoundedExactly) {
  const std::string line = "GET /settings HTTP/1.1\r\n";
  // Field lines of at most 8,000 bytes that come to `total` bytes.
  auto long_fields = [](std::size_t total) {
    std::string out;
    while (total > 0) {
      const std::size_t size = total > 8000 + 16 ? 8000 : total;
      out += "X-L: " + std::string(size - 7, 'a') + "\r\n";
      total -= size;
    }
    return out;
  };
  // A head of exactly the bound: the request line, long fields, the blank line.
  const std::string at_bound = line + long_fields(kMaxRequestHead - line.size() - 2) + "\r\n";
  ASSERT_EQ(at_bound.size(), kMaxRequestHead);
  const Case cases[] = {
      {line + "Host: x\r\n\r\n", Refusal::none},
      {at_bound, Refusal::none},
      {line + long_fields(kMaxRequestHead - line.size() - 1) + "\r\n", Refusal::head_too_large},
      {"GET /" + std::string(4 * kMaxRequestHead, 'a'), Refusal::head_too_large},
      {line + "X-Endless: " + std::string(4 * kMaxRequestHead, 'a'), Refusal::head_too_large},
      {line + fields(kMaxHeaderFields) + "\r\n", Refusal::none},
      {line + fields(kMaxHeaderFields + 1) + "\r\n", Refusal::too_many_fields},
      {"HEAD /settings HTTP/1.1\r\n" + fields(kMaxHeaderFields + 1) + "\r\n", Refusal::too_many_fields},
      // A field line of the bound as the library is handed it ("name: value" and CR LF), and one byte more.
      {line + "X:" + std::string(kMaxFieldLine - 5, 'a') + "\r\n\r\n", Refusal::none},
      {line + "X:" + std::string(kMaxFieldLine - 4, 'a') + "\r\n\r\n", Refusal::field_too_long},
      {line + "X:   " + std::string(kMaxFieldLine - 5, 'a') + "   \r\n\r\n", Refusal::none},
  };
  for (const auto& c : cases) expect_read(c);
}

// Every line of a head ends in CR LF, the request line is three parts one
// space apart, and a field line is a token, a colon and a value of visible
// bytes and blanks: anything else is refused where it is found, and nothing
// after it is read.
TEST(RequestFraming, TheHeadIsReadByHttpsGrammarAlone) {
  const std::string line = "POST /accounts HTTP/1.1\r\n";
  const std::string end = "Content-Length: 3\r\n\r\nabc";
  const Case cases[] = {
      {line + "Host: x\r\n" + end, Refusal::none, "abc"},
      {"\r\n\r\n" + line + end, Refusal::none, "abc"},  // empty lines before the request line
      {line + "X:\r\nY: \t v \xff\x80 \t\r\n" + end, Refusal::none, "abc"},
      {line + "!#$%&'*+-.^_`|~0aZ: 1\r\n" + end, Refusal::none, "abc"},
      {"GET * HTTP/1.0\r\n\r\n", Refusal::none},
      {"POST /accounts HTTP/1.1\n" + end, Refusal::line_end},
      {line + "Content-Length: 3\n\r\nabc", Refusal::line_end},
      {line + "Content-Length: 3\r\n\nabc", Refusal::line_end},
      {line + "X: a\rb\r\n" + end, Refusal::line_end},
      {line + "X: a\r\r\n" + end, Refusal::line_end},
      {"\n" + line + end, Refusal::line_end},
      {"POST  /accounts HTTP/1.1\r\n" + end, Refusal::request_line},
      {"POST /accounts  HTTP/1.1\r\n" + end, Refusal::request_line},
      {"POST /accounts HTTP/1.1 \r\n" + end, Refusal::request_line},
      {"POST /acc\x7founts HTTP/1.1\r\n" + end, Refusal::request_line},
      {"POST /acc\xe9ounts HTTP/1.1\r\n" + end, Refusal::request_line},
      {"POST\t/accounts HTTP/1.1\r\n" + end, Refusal::request_line},
      {"PO(ST /accounts HTTP/1.1\r\n" + end, Refusal::request_line},
      {"POST /accounts http/1.1\r\n" + end, Refusal::request_line},
      {"POST /accounts HTTP/1.10\r\n" + end, Refusal::request_line},
      {"POST /accounts\r\n" + end, Refusal::request_line},
      {"POST /accounts HTTP/1.2\r\n" + end, Refusal::version},
      {"POST /accounts HTTP/2.0\r\n" + end, Refusal::version},
      {line + "X: a\r\n b\r\n" + end, Refusal::folded_line},
      {line + "\tX: a\r\n" + end, Refusal::folded_line},
      {line + "Content-Length 3\r\n\r\nabc", Refusal::no_colon},
      {line + "Content-Length : 3\r\n\r\nabc", Refusal::field_name},
      {line + "Content-Length\t: 3\r\n\r\nabc", Refusal::field_name},
      {line + ": 3\r\n" + end, Refusal::field_name},
      {line + std::string("Cont\0ent-Length: 3\r\n", 21) + "\r\nabc", Refusal::field_name},
      {line + "X-\xc3\xa9: 1\r\n" + end, Refusal::field_name},
      {line + "X\x01: 1\r\n" + end, Refusal::field_name},
      {line + "X{: 1\r\n" + end, Refusal::field_name},
      {line + std::string("X: a\0b\r\n", 8) + end, Refusal::field_value},
      {line + "X: a\x7f" "b\r\n" + end, Refusal::field_value},
      {line + "X: a\x0b\r\n" + end, Refusal::field_value},
      {line + "Host: a\r\nhost: b\r\n" + end, Refusal::two_hosts},
      {line + "Expect: 100-Continue\r\n" + end, Refusal::none, "abc"},
      {line + "Expect: 200-ok\r\n" + end, Refusal::expectation},
  };
  for (const auto& c : cases) expect_read(c);
}

// Where the body ends is read from the head by HTTP's rules, and a head that
// leaves it in doubt is refused before a byte of the body is read.
TEST(RequestFraming, TheBodysEndIsReadFromTheHead) {
  const std::string line = "POST /accounts HTTP/1.1\r\n";
  const Case cases[] = {
      {line + "\r\n", Refusal::none},
      {line + "content-length:\t003 \r\n\r\nabc", Refusal::none, "abc"},
      {line + "Content-Length: 0\r\n\r\n", Refusal::none},
      {line + "transfer-encoding: ChUnKeD\r\n\r\n3\r\nabc\r\n0\r\n\r\n", Refusal::none, "abc"},
      {line + "X-Content-Length: abc\r\nX: Content-Length: abc\r\n\r\n", Refusal::none},
      {line + "Content-Length: x105\r\n\r\n", Refusal::bad_length},
      {line + "Content-Length:\r\n\r\n", Refusal::bad_length},
      {line + "Content-Length: +17\r\n\r\n", Refusal::bad_length},
      {line + "Content-Length: 2, 2\r\n\r\nab", Refusal::bad_length},
      {line + "Content-Length: 1 7\r\n\r\n", Refusal::bad_length},
      // A tab after a framing value, which strict readers refuse, is kept as part of it.
      {line + "Content-Length: 3\t\r\n\r\nabc", Refusal::bad_length},
      {line + "Content-Length: 3 \t \r\n\r\nabc", Refusal::bad_length},
      {line + "Transfer-Encoding: chunked\t\r\n\r\n3\r\nabc\r\n0\r\n\r\n", Refusal::unknown_coding},
      {line + "X-A: 1\t\r\nContent-Length: \t3  \r\n\r\nabc", Refusal::none, "abc"},
      {line + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", Refusal::two_lengths},
      {line + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", Refusal::two_lengths},
      {line + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", Refusal::length_and_coding},
      {line + "Transfer-Encoding: gzip\r\n\r\n", Refusal::unknown_coding},
      {line + "Transfer-Encoding: gzip, chunked\r\n\r\n", Refusal::unknown_coding},
      {line + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", Refusal::unknown_coding},
      {line + "Transfer-Encoding: chunked;x=1\r\n\r\n", Refusal::unknown_coding},
      {line + "Transfer-Encoding: chunked" + std::string(150, ' ') + ", gzip\r\n\r\n", Refusal::unknown_coding},
      {line + "Transfer-Encoding: " + std::string(150, ' ') + "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", Refusal::none, "abc"},
  };
  for (const auto& c : cases) expect_read(c);
}

// A chunked body is sizes in hex with extensions and no blanks, each
// chunk's data followed by CR LF exactly, and a trailer of fields; its lines
// are bounded and its size is held to the body's limit as each size comes.
TEST(RequestFraming, ChunkedBodiesAreReadByTheirGrammarAndBounded) {
  const std::string head = "POST /accounts HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string big(100'000, 'x');
  const Case cases[] = {
      {head + "5\r\nhello\r\n0\r\n\r\n", Refusal::none, "hello"},
      {head + "2;a=b;c;d=\"x \\\" y\"\r\nhe\r\n3\r\nllo\r\n000;e\r\nX-Trailer: 1\r\n\r\n", Refusal::none, "hello"},
      {head + "186a0\r\n" + big + "\r\n0\r\n\r\n", Refusal::none, big},
      {head + "FFF\r\n" + big.substr(0, 0xfff) + "\r\n0\r\n\r\n", Refusal::none, big.substr(0, 0xfff)},
      {head + "aBc\r\n" + big.substr(0, 0xabc) + "\r\n0\r\n\r\n", Refusal::none, big.substr(0, 0xabc)},
      // A size line of the bound, its CRLF included, and one byte more.
      {head + std::string(kMaxChunkLine - 3, '0') + "5\r\nhello\r\n0\r\n\r\n", Refusal::none, "hello"},
      {head + std::string(kMaxChunkLine - 2, '0') + "5\r\nhello\r\n0\r\n\r\n", Refusal::chunk_line_too_long},
      {head + std::string(4 * kMaxRequestHead, '0'), Refusal::chunk_line_too_long},
      {head + "1;" + std::string(4 * kMaxRequestHead, 'e'), Refusal::chunk_line_too_long},
      {head + "0\r\n" + fields(kMaxHeaderFields) + "\r\n", Refusal::none},
      {head + "0\r\n" + fields(kMaxHeaderFields + 1) + "\r\n", Refusal::too_many_fields},
      {head + "0\r\nX-Endless: " + std::string(2 * kMaxRequestHead, 'a'), Refusal::trailer_too_large},
      // Out of the grammar: blanks around the size, data followed by
      // anything but CR LF, bare LFs, a size that is no number.
      {head + " 5\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5 \r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5 ;a=b\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5;a = b\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5;\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5;a=\"b\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "0x5\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "\r\nhello\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5\r\nhelloX\r\n0\r\n\r\n", Refusal::chunk},
      {head + "5\r\nhello\n0\r\n\r\n", Refusal::chunk},
      {head + "5\r\nhello\r0\r\n\r\n", Refusal::chunk},
      {head + "5\nhello\r\n0\r\n\r\n", Refusal::line_end},
      {head + "5\r\nhello\r\n0\n\r\n", Refusal::line_end},
      {head + "5\r\nhello\r\n0\r\n\n", Refusal::line_end},
      {head + "5\r\nhello\r\n0\r\nX:y\n\r\n", Refusal::line_end},
      {head + "5\r\nhello\r\n0\r\nX y\r\n\r\n", Refusal::no_colon},
      {head + "5\r\nhello\r\n0\r\n folded\r\n\r\n", Refusal::folded_line},
      // Past the limit, refused by the size before its data comes.
      {head + "400001\r\n", Refusal::body_too_large},
      {head + "200000\r\n" + std::string(0x200000, 'x') + "\r\n200001\r\n", Refusal::body_too_large},
      {head + "400000\r\n" + std::string(0x400000, 'x') + "\r\n0\r\n\r\n", Refusal::none, std::string(0x400000, 'x')},
      {head + "fffffffffffffffffffffffffff\r\n", Refusal::body_too_large},
  };
  for (const auto& c : cases) expect_read(c);
}

// What the head says of the connection and of the body it will send.
TEST(RequestFraming, TheHeadSaysWhetherTheConnectionStaysAndTheBodyIsAwaited) {
  struct Said {
    std::string fields;
    std::string version;
    bool keep_alive;
    bool expects_continue;
  };
  const Said cases[] = {
      {"", "1.1", true, false},
      {"Connection: close\r\n", "1.1", false, false},
      {"Connection: CLOSE\r\n", "1.1", false, false},
      {"Connection: keep-alive, close\r\n", "1.1", false, false},
      {"Connection: keep-alive\r\nConnection: Close\r\n", "1.1", false, false},
      {"Connection: closed\r\n", "1.1", true, false},
      {"", "1.0", false, false},
      {"Connection: Keep-Alive\r\n", "1.0", true, false},
      {"Content-Length: 3\r\nExpect: 100-continue\r\n", "1.1", true, true},
      {"Transfer-Encoding: chunked\r\nExpect: 100-CONTINUE\r\n", "1.1", true, true},
      // Nothing is awaited of a request without a body, or with one over the limit.
      {"Expect: 100-continue\r\n", "1.1", true, false},
      {"Content-Length: 0\r\nExpect: 100-continue\r\n", "1.1", true, false},
      {"Content-Length: 4194305\r\nExpect: 100-continue\r\n", "1.1", true, false},
  };
  for (const auto& c : cases) {
    RequestFraming reader(kBody);
    const std::string head = "POST /accounts HTTP/" + c.version + "\r\n" + c.fields + "\r\n";
    EXPECT_EQ(reader.take(head), head.size()) << c.fields;
    EXPECT_NE(reader.phase(), Phase::refused) << c.fields;
    EXPECT_EQ(reader.keep_alive(), c.keep_alive) << c.version << " " << c.fields;
    EXPECT_EQ(reader.expects_continue(), c.expects_continue) << c.fields;
  }
  // A chunked body's trailer has the last word on the connection.
  const std::pair<std::string, bool> trailers[] = {
      {"Connection: close\r\n", false}, {"Connection: keep-alive,close\r\n", false},
      {"Connection: closed\r\n", true}, {"X-Close: close\r\n", true}};
  for (const auto& [trailer, keep_alive] : trailers) {
    RequestFraming reader(kBody);
    const std::string request = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n" + trailer + "\r\n";
    for (std::size_t taken = 0, n = 1; n > 0 && taken < request.size();) taken += n = reader.take(request.substr(taken));
    EXPECT_EQ(reader.phase(), Phase::done) << trailer;
    EXPECT_EQ(reader.keep_alive(), keep_alive) << trailer;
  }
  RequestFraming over(kBody);
  over.take("POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n");
  EXPECT_EQ(over.phase(), Phase::done) << "a body over the limit is left unread";
  EXPECT_TRUE(over.body_left_unread());
}

}  // namespace
}  // namespace tillora::server

/*
 * Tests StaticFolder, CompressedFiles and fit_ranges directly, and the same behaviour through a
 * running server started with "--static". The server tests write a site folder under the fixture's
 * temporary directory, start the server on a fixture database, and send requests through call or
 * over a raw connection whose headers they write by hand. The direct tests check three things:
 * every spelling of a path resolves to one real path and anything that resolves out of the folder
 * is refused; the kept compressed copies are counted byte for byte and give way by recency; and
 * ranges are fitted to a ten-byte body.
 */
#include "server/server_test_support.h"
#include "server/static_files.h"

#include <tuple>

namespace tillora::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

// The command path /settings must still answer 200 while a static folder is mounted, so the page's
// files and the commands share one server without either masking the other.
TEST_F(ServerOverHttp, ServesTheBuiltPage) {
  const auto site = dir_.path() / "site";
  std::filesystem::create_directories(site / "assets");
  std::ofstream(site / "index.html") << "<!doctype html><div id=\"root\"></div>";
  std::ofstream(site / "assets" / "index-abc.js") << "console.log(1)";
  // start takes the fixture database's path and extra arguments, and "--static" mounts the site
  // folder.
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

// A browser offers every encoding; the command answers come as they are,
// the page's files encoded, and a file rewritten on disk is sent anew.
TEST_F(ServerOverHttp, AnswersGoUnencodedAndThePagesFilesEncoded) {
  const auto site = dir_.path() / "site";
  std::filesystem::create_directories(site);
  std::string script;
  // 2000 lines of about 23 bytes each give roughly 46 KB of repetitive text, which is large enough
  // that a brotli body under a quarter of the script's size can be expected.
  for (int i = 0; i < 2000; ++i) script += fmt::format("console.log('line {}');\n", i);
  std::ofstream(site / "app.js") << script;
  start(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string(), {"--static", site.string()});
  // A raw request lets the test set Accept-Encoding exactly. Content-Type and Content-Length are
  // added only when a body is given.
  auto request = [&](const std::string& line, const std::string& encodings, const std::string& body = "") {
    RawConnection conn(port_);
    std::string text = fmt::format("{}\r\nHost: 127.0.0.1:{}\r\nAccept-Encoding: {}\r\n", line, port_, encodings);
    if (!body.empty()) text += fmt::format("Content-Type: application/json\r\nContent-Length: {}\r\n", body.size());
    EXPECT_TRUE(conn.send_text(text + "\r\n" + body));
    return conn.read_reply();
  };
  // A browser's usual offer. With both br and gzip offered, br is the encoding expected.
  const std::string browser = "gzip, deflate, br, zstd";

  // A success, a route that does not exist (404) and a malformed body (422) are all command
  // answers. Each must be JSON and none may carry Content-Encoding, whatever the client offers.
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
  // A second request must give identical bytes, because CompressedFiles hands back its kept copy
  // while the source bytes are unchanged.
  EXPECT_EQ(request("GET /app.js HTTP/1.1", browser).body, first.body);
  auto gzip = request("GET /app.js HTTP/1.1", "gzip");
  EXPECT_THAT(gzip.headers, HasSubstr("Content-Encoding: gzip"));
  EXPECT_EQ(decoded(gzip), script);
  // "identity" offers no compression, so the file comes exactly as it is on disk.
  auto plain = request("GET /app.js HTTP/1.1", "identity");
  EXPECT_THAT(plain.headers, Not(HasSubstr("Content-Encoding")));
  EXPECT_EQ(plain.body, script);

  // The rewrite changes the source bytes, so the kept br and gzip copies no longer match and must
  // both be made anew. A stale copy would decode to the old script.
  const std::string rebuilt = script + "console.log('rebuilt');\n";
  std::ofstream(site / "app.js") << rebuilt;
  EXPECT_EQ(decoded(request("GET /app.js HTTP/1.1", browser)), rebuilt);
  EXPECT_EQ(decoded(request("GET /app.js HTTP/1.1", "gzip")), rebuilt);
}

// Besides the old.txt link made here, the cases rely on the layout HostileSite builds under
// site.root.
TEST(StaticFiles, OnlyFilesWhoseRealPathIsInsideTheFolderAreFound) {
  testdata::TempDir dir;
  HostileSite site(dir.path());
  std::filesystem::create_directories(dir.path() / "site-old");
  std::ofstream(dir.path() / "site-old" / "secret.txt") << "the last build's";
  // old.txt leads into site-old, a sibling whose name begins with the folder's. Comparing real
  // paths as plain string prefixes would count it inside, so find must compare whole path
  // components.
  std::filesystem::create_symlink(dir.path() / "site-old" / "secret.txt", site.root / "old.txt");
  auto folder = StaticFolder::open(site.root.string());
  ASSERT_TRUE(folder);
  // canonical resolves every link, so app is the single real path that each inside case must
  // report, however it is spelled.
  const auto app = std::filesystem::canonical(site.root / "assets" / "app.js");
  struct Case {
    std::string path;
    StaticFolder::Place place;
  };
  // "/assets/inner.js" must resolve to app.js's real path, so a name that stays inside the folder
  // after resolution is served. The none cases are folders without an index.html, a command path,
  // and a name cut by an embedded NUL (the explicit length of 15 keeps the "\0.js").
  const Case cases[] = {
      {"/assets/app.js", StaticFolder::Place::inside},
      {"/assets/./app.js", StaticFolder::Place::inside},
      {"/assets/././../assets/app.js", StaticFolder::Place::inside},
      {"//assets//app.js", StaticFolder::Place::inside},
      {"/assets/inner.js", StaticFolder::Place::inside},
      {"/link.txt", StaticFolder::Place::outside},
      {"/etcdir/shadow", StaticFolder::Place::outside},
      {"/../outside/secret.txt", StaticFolder::Place::outside},
      // A sibling whose name begins with the folder's is not inside it.
      {"/old.txt", StaticFolder::Place::outside},
      {"/../site-old/secret.txt", StaticFolder::Place::outside},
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
  // "/" names index.html at the root, which exists, so the result is inside.
  EXPECT_EQ(folder->find("/").place, StaticFolder::Place::inside) << "a folder's path is its index.html";
  // open refuses a path that is a regular file rather than a folder.
  EXPECT_FALSE(StaticFolder::open((site.root / "index.html").string())) << "a file is not a folder";
}

// The copies' sizes tell which are kept: each holds its source and its
// encoding, and the bytes counted are exactly theirs.
TEST(StaticFiles, TheLeastRecentlyUsedCopiesGiveWayAndTheBytesAreExact) {
  // Runs of one repeated byte compress to very little, so each copy's size is close to its source
  // length. That makes the evictions against the 15000-byte bound predictable.
  const std::string a(6000, 'a'), b(7000, 'b'), c(8000, 'c'), d(12000, 'd');
  CompressedFiles files(15000);
  auto size_of = [&](const char* path, const std::string& source) {
    auto encoded = files.encoded(path, Encoding::gzip, source);
    EXPECT_TRUE(encoded);
    return encoded ? source.size() + encoded->size() : 0;
  };
  // sa counts the source plus the encoded bytes, the same measure that bytes() keeps.
  const std::size_t sa = size_of("/site/a.js", a);
  const auto encoded = files.encoded("/site/a.js", Encoding::gzip, a);
  ASSERT_TRUE(encoded);
  const std::optional<std::string> back = gunzipped(*encoded);
  EXPECT_EQ(back, a);
  // One file is one copy per encoding, however often it is asked for.
  for (int i = 0; i < 50; ++i) files.encoded("/site/a.js", Encoding::gzip, a);
  EXPECT_EQ(files.entries(), 1u);
  EXPECT_EQ(files.bytes(), sa);

  const std::size_t sb = size_of("/site/b.js", b);
  EXPECT_EQ(files.bytes(), sa + sb);
  // This touch raises a's use stamp above b's. When c needs room (6000+7000+8000 plus encodings
  // passes 15000), b goes, and a with c (about 14000) fits.
  files.encoded("/site/a.js", Encoding::gzip, a);  // a is now the more recently used
  const std::size_t sc = size_of("/site/c.js", c);
  EXPECT_EQ(files.entries(), 2u);
  EXPECT_EQ(files.bytes(), sa + sc) << "b, the least recently used, gave way; a, the first made and last used, stayed";

  // A copy that needs the room of two makes both give way.
  const std::size_t sd = size_of("/site/d.js", d);
  EXPECT_EQ(files.entries(), 1u);
  EXPECT_EQ(files.bytes(), sd);

  // A file rewritten on disk replaces its copy; one larger than the bound is
  // encoded but not kept.
  const std::size_t sd2 = size_of("/site/d.js", b);
  EXPECT_EQ(files.entries(), 1u);
  EXPECT_EQ(files.bytes(), sd2);
  EXPECT_NE(sd2, sd);
  // 20000 bytes alone pass the bound. The encoding is still returned, d's copy stays, and so a
  // copy too large to keep evicts nothing.
  const std::string big(20000, 'x');
  EXPECT_TRUE(files.encoded("/site/big.js", Encoding::brotli, big));
  EXPECT_EQ(files.bytes(), sd2);
  EXPECT_EQ(files.entries(), 1u);
}

// The body is 10 bytes, offsets 0 to 9. Examples: 5- becomes 5-9; -3 (the last three bytes)
// becomes 7-9; -50 covers the whole body, 0-9; 8-500 is clamped to 8-9; 10- starts past the end
// and is dropped.
TEST(StaticFiles, RangesAreFittedToTheBodyOrRefused) {
  struct Case {
    ByteRanges ranges;
    RangeFit fit;
    ByteRanges fitted;
  };
  // In the two whole cases the ranges are still fitted, but together they ask for more than 10
  // bytes (10+10, and 6+7=13), even where each range fits on its own.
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
  // An empty body has no byte for even 0- to start at.
  ByteRanges any{{0, -1}};
  EXPECT_EQ(fit_ranges(any, 0), RangeFit::unsatisfiable) << "an empty body has no bytes to send";
}

// A Range that reaches the file's last byte, or past it, is fitted to the
// file; a one-byte range is one byte; a HEAD is answered as the whole file's.
TEST_F(ServerOverHttp, RangesOfAFileAreFittedExactly) {
  HostileSite site(dir_.path());
  start(testdata::make_fixture(dir_.path(), 6).string(), {"--static", site.root.string()});
  const std::size_t size = site.script.size();
  struct Case {
    std::string method;
    std::string range;
    int status;
    std::string content_range;  // empty: none
    std::string body;
  };
  // The first case asks up to offset size, one past the last byte, and is clamped to size-1, so
  // the whole file comes back as a 206.
  const Case cases[] = {
      {"GET", fmt::format("bytes=0-{}", size), 206, fmt::format("bytes 0-{}/{}", size - 1, size), site.script},
      {"GET", fmt::format("bytes=0-{}", size - 1), 206, fmt::format("bytes 0-{}/{}", size - 1, size), site.script},
      {"GET", "bytes=5-5", 206, fmt::format("bytes 5-5/{}", size), site.script.substr(5, 1)},
      {"GET", fmt::format("bytes={}-", size - 1), 206, fmt::format("bytes {0}-{0}/{1}", size - 1, size),
       site.script.substr(size - 1)},
      {"HEAD", "bytes=0-4", 200, "", ""},
  };
  for (const auto& c : cases) {
    RawConnection conn(port_);
    ASSERT_TRUE(conn.send_text(fmt::format("{} /assets/app.js HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nRange: {}\r\n\r\n",
                                           c.method, port_, c.range)));
    // A HEAD reply has no body, so only its head is read.
    auto reply = c.method == "HEAD" ? conn.read_head() : conn.read_reply();
    const std::string what = c.method + " " + c.range;
    EXPECT_EQ(reply.status, c.status) << what;
    if (c.content_range.empty()) {
      EXPECT_THAT(reply.headers, Not(HasSubstr("Content-Range"))) << what;
      EXPECT_THAT(reply.headers, HasSubstr(fmt::format("Content-Length: {}", size))) << what;
    } else {
      // The trailing "\r" ends the match at the header's end, so "bytes 0-1/10" cannot match
      // within "bytes 0-1/100".
      EXPECT_THAT(reply.headers, HasSubstr("Content-Range: " + c.content_range + "\r")) << what;
      // Comparing with == inside EXPECT_TRUE keeps a large body out of the failure message; only
      // its size is printed.
      EXPECT_TRUE(reply.body == c.body) << what << ": " << reply.body.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace tillora::server

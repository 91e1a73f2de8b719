// What the server's tests share: the executable started on a free port, a
// raw connection for bytes a well-behaved client would never send, a page's
// folder with links out of it, and the server's memory as /proc tells it.
#pragma once

#include "server/http.h"
#include "server/connection.h"
#include "app/api_error.h"

#include "schema/testdata/files.h"
#include "schema/testdata/fixtures.h"

#include <brotli/decode.h>
#include <fmt/format.h>
#include <httplib.h>
#include <zlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tillora::server::test_support {

using nlohmann::json;

// An error object's two keys that callers have always read; the reason and
// the message it is built from must be there too.
inline json shown(const json& error) {
  EXPECT_TRUE(error.contains("reason") && error["reason"].is_string()) << error.dump();
  EXPECT_TRUE(error.contains("message") && error["message"].is_string()) << error.dump();
  return json{{"code", error.value("code", json())}, {"detail", error.value("detail", json())}};
}
using ::testing::Not;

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
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send_text(std::string_view text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
  // Sends nothing more (the server reads the end of the stream).
  void end_sending() { ::shutdown(fd_, SHUT_WR); }

  struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
  };
  // Reads one response (headers, then Content-Length bytes of body); what
  // follows it stays for the next.
  Reply read_reply() {
    Reply r = read_head();
    std::size_t length = 0;
    if (auto at = r.headers.find("Content-Length: "); at != std::string::npos)
      length = std::stoul(r.headers.substr(at + 16));
    while (pending_.size() < length)
      if (!receive()) break;
    r.body = pending_.substr(0, length);
    pending_.erase(0, std::min(pending_.size(), length));
    return r;
  }

  // Reads one response's status and headers only (a HEAD's answer).
  Reply read_head() {
    std::size_t header_end;
    while ((header_end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!receive()) return {};
    Reply r;
    r.headers = pending_.substr(0, header_end);
    r.status = std::stoi(r.headers.substr(r.headers.find(' ') + 1, 3));
    pending_.erase(0, header_end + 4);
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

// The name of a header an answer carries twice, or "".
inline std::string repeated_header(const std::string& headers) {
  std::map<std::string, int> seen;
  std::size_t at = headers.find("\r\n");
  while (at != std::string::npos) {
    const std::size_t next = headers.find("\r\n", at + 2);
    const std::string line = headers.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    std::string name = line.substr(0, line.find(':'));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (++seen[name] == 2) return name;
    at = next;
  }
  return "";
}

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

// The server's resident memory, in kB.
inline long resident_kb(pid_t pid, const char* key) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// `bytes` in gzip, decoded; none when they are not gzip.
inline std::optional<std::string> gunzipped(const std::string& bytes) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = uInt(bytes.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    char buffer[16384];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// `bytes` in Brotli, decoded; none when they are not Brotli.
inline std::optional<std::string> unbrotlied(const std::string& bytes) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::size_t in_left = bytes.size();
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::string out;
  BrotliDecoderResult rc = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[16384];
    std::uint8_t* next = buffer;
    std::size_t out_left = sizeof buffer;
    rc = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - out_left);
  }
  BrotliDecoderDestroyInstance(state);
  if (rc != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

// The body as sent, decoded by its Content-Encoding.
inline std::string decoded(const RawConnection::Reply& reply) {
  std::optional<std::string> out = reply.body;
  if (reply.headers.find("Content-Encoding: br") != std::string::npos)
    out = unbrotlied(reply.body);
  else if (reply.headers.find("Content-Encoding: gzip") != std::string::npos)
    out = gunzipped(reply.body);
  return out.value_or("(undecodable)");
}

// While it lives, a server started has AddressSanitizer (when the build has
// it) free memory at once: by default it holds freed memory back for a while
// (256 MB), which resident memory would count.
class SanitizerQuarantineOff {
 public:
  SanitizerQuarantineOff() {
#if defined(__SANITIZE_ADDRESS__)
    const char* asan = std::getenv("ASAN_OPTIONS");
    kept_ = asan != nullptr ? asan : "";
    setenv("ASAN_OPTIONS", (kept_ + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
#endif
  }
  ~SanitizerQuarantineOff() {
#if defined(__SANITIZE_ADDRESS__)
    setenv("ASAN_OPTIONS", kept_.c_str(), 1);
#endif
  }
  SanitizerQuarantineOff(const SanitizerQuarantineOff&) = delete;
  SanitizerQuarantineOff& operator=(const SanitizerQuarantineOff&) = delete;

 private:
  std::string kept_;
};

}  // namespace tillora::server::test_support

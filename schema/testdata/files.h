// Test helpers for a file's bytes and mode: the backup and opening tests
// compare files byte for byte, check that what was written is private, and
// meet permissions as an ordinary account does.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tillora::testdata {

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void put_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The permission bits of a file or folder; 0 when it does not exist.
inline unsigned mode_of(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Files made while it lives get exactly the permissions their maker asks
// for: a private file has to be made private on purpose.
class NoCreationMask {
 public:
  NoCreationMask() : saved_(::umask(0)) {}
  ~NoCreationMask() { ::umask(saved_); }
  NoCreationMask(const NoCreationMask&) = delete;
  NoCreationMask& operator=(const NoCreationMask&) = delete;

 private:
  mode_t saved_;
};

// Runs `work` in a child process as an ordinary account (nobody: to the
// superuser a file's permissions mean nothing) and gives the text it returned.
inline std::string as_unprivileged(const std::function<std::string()>& work) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::close(out[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string text = work();
    for (std::size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::write(out[1], text.data() + sent, text.size() - sent);
      if (n <= 0) ::_exit(3);
      sent += std::size_t(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the unprivileged work did not finish");
  return text;
}

}  // namespace tillora::testdata

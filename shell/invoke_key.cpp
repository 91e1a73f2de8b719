/*
 * Draws the launch's invoke key from getrandom and writes it in Z85; invoke_key_matches compares
 * keys by OR-ing every byte difference into one value instead of stopping early.
 */
#include "shell/invoke_key.h"

#include "shell/z85.h"

#include <fmt/format.h>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tillora::shell {

std::expected<std::string, std::string> draw_invoke_key() {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  std::size_t filled = 0;
  // One request (at most 256 bytes per call is always served whole), retried
  // only when a signal interrupts it.
  while (filled < bytes.size()) {
    // Flags 0: reads from the urandom source, blocking until it is initialized; a short count just
    // advances filled.
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("the entropy source failed: {}", std::strerror(errno)));
    }
    filled += std::size_t(got);
  }
  auto key = z85_encode(bytes);
  if (!key) return std::unexpected(std::string("the invoke key could not be encoded"));
  return *key;
}

bool invoke_key_matches(std::string_view presented, std::string_view expected) {
  // Unequal lengths return early, so timing depends only on the length.
  if (presented.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(presented[i] ^ expected[i]);
  return diff == 0;
}

}  // namespace tillora::shell

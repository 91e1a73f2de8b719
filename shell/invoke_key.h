// The per-launch invoke key: 16 bytes from the operating system's entropy
// source, written as 20 Z85 characters. Every command call from the page must
// carry it; it lives only in this process's memory and the bridge script.
#pragma once

#include <expected>
#include <cstddef>
#include <string>
#include <string_view>

namespace tillora::shell {

inline constexpr std::size_t kInvokeKeyBytes = 16;
inline constexpr std::size_t kInvokeKeyLength = 20;

// A fresh key, or the reason the entropy source failed.
std::expected<std::string, std::string> draw_invoke_key();

// Compares a presented key with the launch's key in time that does not depend
// on where they differ.
bool invoke_key_matches(std::string_view presented, std::string_view expected);

}  // namespace tillora::shell

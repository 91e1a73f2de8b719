// Z85, the base-85 text form of binary data: each group of 4 bytes, read as a
// big-endian 32-bit number, becomes 5 characters of the 85-character alphabet,
// most significant first. Only whole groups are defined.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tillora::shell {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// The Z85 text of `bytes`, or none when their count is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace tillora::shell

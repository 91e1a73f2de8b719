/*
 * Implements the embedded assets' lookup: a seeded FNV-1a path hash, content types by extension, a
 * build step that checks the generated perfect-hash index, and Brotli decompression into a buffer
 * of the recorded size. find relies on what build checks: at least one slot, and every slot index
 * in range. So a table is only made through build.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

namespace tillora::shell {

std::uint64_t asset_path_hash(std::string_view path, std::uint64_t seed) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  // The seed's eight bytes are mixed first, least significant first, then the path. The generator
  // must hash in the same order, or every slot check fails.
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(seed >> (8 * i)));
  for (char c : path) mix(static_cast<unsigned char>(c));
  return h;
}

std::string_view asset_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // Only a dot after the last slash marks an extension, so "/assets.d/README" is octet-stream. The
  // extension includes the dot and is compared case-sensitively.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = path.substr(dot);
    for (const auto& [e, type] : kTypes)
      if (e == ext) return type;
  }
  return "application/octet-stream";
}

std::expected<AssetTable, std::string> AssetTable::build(const AssetIndex& index) {
  const std::size_t n = index.entries.size();
  const std::size_t slot_count = index.slots.size();
  // Zero slots is refused because find takes the hash modulo the slot count.
  if (slot_count == 0) return std::unexpected(std::string("the asset table has no slots"));
  std::vector<bool> reached(n, false);
  for (std::size_t s = 0; s < slot_count; ++s) {
    std::int32_t i = index.slots[s];
    if (i < 0) continue;
    if (std::size_t(i) >= n) return std::unexpected(fmt::format("asset slot {} names entry {} of {}", s, i, n));
    const auto& e = index.entries[std::size_t(i)];
    // An entry must sit in the slot its own hash picks, since that is the only slot find looks in.
    if (asset_path_hash(e.path, index.seed) % slot_count != s)
      return std::unexpected(fmt::format("asset {} is not in its hash slot", e.path));
    // reached catches an entry named by two slots. The loop after it catches an entry named by
    // none, so each entry is in exactly one slot.
    if (reached[std::size_t(i)]) return std::unexpected(fmt::format("asset {} is in two slots", e.path));
    reached[std::size_t(i)] = true;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!reached[i]) return std::unexpected(fmt::format("asset {} is in no slot", index.entries[i].path));
  AssetTable table(index);
  // The page is checked through find itself, so it is reachable by the same lookup used later.
  if (!table.find("/index.html")) return std::unexpected(std::string("the asset table has no /index.html"));
  return table;
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  // Each slot holds at most one candidate. The byte-for-byte path comparison rejects any other
  // path that hashes to the same slot.
  const std::size_t slot = asset_path_hash(path, index_.seed) % index_.slots.size();
  std::int32_t i = index_.slots[slot];
  if (i < 0) return nullptr;
  const EmbeddedAsset& e = index_.entries[std::size_t(i)];
  return e.path == path ? &e : nullptr;
}

std::expected<std::string, std::string> AssetTable::decompress(const EmbeddedAsset& asset) {
  // The buffer holds exactly served_size bytes, and the decoder may write no more than out_size.
  std::string out(asset.served_size, '\0');
  std::size_t out_size = out.size();
  auto result = BrotliDecoderDecompress(asset.stored_size, reinterpret_cast<const std::uint8_t*>(asset.data),
                                        &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  // A size check catches data that decodes to fewer bytes than recorded. Data that decodes to more
  // does not fit the buffer and is not a success.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.served_size)
    return std::unexpected(fmt::format("asset {} could not be decompressed", asset.path));
  return out;
}

}  // namespace tillora::shell

// The web interface's files, embedded in the executable.
//
// The build compresses every file of frontend/dist with Brotli and generates a
// table of them (shell/embed/embed_assets.cpp): one entry per file, keyed by
// its URL path ("/index.html", "/assets/...", "/fonts/..."), plus a perfect
// hash over the paths chosen at build time. A lookup hashes the requested
// path, takes the one candidate entry of its slot and accepts it only when the
// paths are equal byte for byte, so any other path is not found. Nothing is
// ever read from the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tillora::shell {

struct EmbeddedAsset {
  std::string_view path;          // URL path, starting with "/"
  const char* data;               // Brotli-compressed bytes
  std::size_t stored_size;        // compressed size
  std::size_t served_size;        // size once decompressed
};

// What the build generates: the entries and the perfect hash's slots.
struct AssetIndex {
  std::span<const EmbeddedAsset> entries;
  std::span<const std::int32_t> slots;  // entry index per slot, -1 when empty
  std::uint64_t seed;
};

// The path hash shared by the build-time generator and the lookup
// (64-bit FNV-1a over the seed's bytes, then the path's).
std::uint64_t asset_path_hash(std::string_view path, std::uint64_t seed);

// The content type the web view is given for a path, by its extension.
std::string_view asset_content_type(std::string_view path);

class AssetTable {
 public:
  // Checks the generated index: every slot names a real entry whose path
  // hashes to it, every entry is reachable, and "/index.html" is present.
  static std::expected<AssetTable, std::string> build(const AssetIndex& index);

  // The entry of exactly this path, or null.
  const EmbeddedAsset* find(std::string_view path) const;

  // The decompressed bytes of an entry.
  static std::expected<std::string, std::string> decompress(const EmbeddedAsset& asset);

  std::span<const EmbeddedAsset> entries() const { return index_.entries; }

 private:
  explicit AssetTable(const AssetIndex& index) : index_(index) {}
  AssetIndex index_;
};

// The table compiled into this program from frontend/dist.
const AssetIndex& embedded_asset_index();

}  // namespace tillora::shell

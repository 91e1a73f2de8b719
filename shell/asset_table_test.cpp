/*
 * Tests the embedded table against the files of frontend/dist on disk, exact-match lookup, content
 * types by extension, the checks build makes on hand-built indexes, and decompression failures.
 */
#include "shell/asset_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tillora::shell {
namespace {

namespace fs = std::filesystem;

// TILLORA_SOURCE_DIR is a compile definition giving the source tree's root.
fs::path dist_dir() {
  return fs::path(TILLORA_SOURCE_DIR) / "frontend" / "dist";
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

AssetTable embedded() {
  auto table = AssetTable::build(embedded_asset_index());
  EXPECT_TRUE(table.has_value()) << table.error();
  return *table;
}

TEST(AssetTable, ServesEveryBuiltFileByteIdentical) {
  const AssetTable table = embedded();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist_dir())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // The relative path, with forward slashes and a leading "/", is the key form the table uses.
    const std::string path = "/" + fs::relative(entry.path(), dist_dir()).generic_string();
    const EmbeddedAsset* asset = table.find(path);
    ASSERT_NE(asset, nullptr) << path;
    auto served = AssetTable::decompress(*asset);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(*served, read_file(entry.path())) << path;
    // The compressed form may exceed the original only by a small margin, even for files that
    // hardly compress such as fonts. 16 bytes is the allowance granted.
    EXPECT_LE(asset->stored_size, asset->served_size + 16) << path;
  }
  EXPECT_EQ(table.entries().size(), files);
  // The page, one script, one stylesheet and six fonts.
  EXPECT_EQ(files, 9u);
  EXPECT_NE(table.find("/index.html"), nullptr);
  EXPECT_NE(table.find("/fonts/Sora-SemiBold.ttf"), nullptr);
}

TEST(AssetTable, AnyOtherPathIsNotFound) {
  const AssetTable table = embedded();
  // Each path differs from a real one by case, a missing or extra slash, dot segments, a suffix,
  // spaces or percent escapes. find does no normalising, so none of them is found.
  const char* paths[] = {
      "", "/", "index.html", "/INDEX.HTML", "/index.htm", "/index.html/", "/index.html ", " /index.html",
      "//index.html", "/./index.html", "/../index.html", "/fonts/../index.html", "/assets/", "/fonts",
      "/../../etc/passwd", "/etc/passwd", "/index.html?x=1", "/index.html%00", "/%2e%2e/index.html",
  };
  for (const char* p : paths) EXPECT_EQ(table.find(p), nullptr) << '"' << p << '"';
  // The explicit length of 12 keeps the trailing NUL, which a plain C string would cut off.
  EXPECT_EQ(table.find(std::string_view("/index.html\0", 12)), nullptr);
}

TEST(AssetTable, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.css", "text/css"},
      {"/fonts/Sora-Light.ttf", "font/ttf"},
      {"/icon.svg", "image/svg+xml"},
      {"/assets.d/README", "application/octet-stream"},
      {"/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(asset_content_type(path), type) << path;
}

// A hand-built index of two paths whose slots agree with the hash.
struct Fixture {
  EmbeddedAsset entries[2];
  std::int32_t slots[4] = {-1, -1, -1, -1};
  std::uint64_t seed = 0;

  // Entries carry empty data and zero sizes, because build looks only at paths and slots.
  explicit Fixture(std::string_view page = "/index.html", std::string_view script = "/app.js")
      : entries{{page, "", 0, 0}, {script, "", 0, 0}} {
    // The first seed that puts the two paths in different slots of four.
    while (slot(page) == slot(script)) ++seed;
    slots[slot(page)] = 0;
    slots[slot(script)] = 1;
  }
  std::size_t slot(std::string_view path) const { return asset_path_hash(path, seed) % 4; }
  AssetIndex index() const { return AssetIndex{entries, slots, seed}; }
};

TEST(AssetTable, BuildChecksTheGeneratedIndex) {
  Fixture good;
  EXPECT_TRUE(AssetTable::build(good.index()).has_value());

  Fixture swapped;  // entries in each other's slots
  // After the swap each entry is still in exactly one slot, but in the other's hash slot, so the
  // slot check fails.
  std::swap(swapped.slots[swapped.slot("/index.html")], swapped.slots[swapped.slot("/app.js")]);
  EXPECT_FALSE(AssetTable::build(swapped.index()).has_value());

  Fixture unreachable;  // the script is in no slot
  unreachable.slots[unreachable.slot("/app.js")] = -1;
  EXPECT_FALSE(AssetTable::build(unreachable.index()).has_value());

  Fixture out_of_range;
  // 7 names an entry past the two that exist.
  out_of_range.slots[out_of_range.slot("/app.js")] = 7;
  EXPECT_FALSE(AssetTable::build(out_of_range.index()).has_value());

  // "/other.html" replaces the page, so the index is consistent but lacks "/index.html".
  Fixture no_page("/other.html");  // consistent, but without the page
  EXPECT_FALSE(AssetTable::build(no_page.index()).has_value());
}

TEST(AssetTable, CorruptDataIsAnErrorNotAShortFile) {
  const EmbeddedAsset bad{"/x.js", "not brotli at all", 17, 100};
  EXPECT_FALSE(AssetTable::decompress(bad).has_value());
  auto table = embedded();
  EmbeddedAsset longer = *table.find("/index.html");
  // The data now decodes to one byte fewer than claimed. The size check makes that an error rather
  // than a file with a trailing zero byte.
  longer.served_size += 1;  // claims more bytes than the data holds
  EXPECT_FALSE(AssetTable::decompress(longer).has_value());
}

}  // namespace
}  // namespace tillora::shell

// Build-time tool: turns the built web interface (frontend/dist) into a C++
// source file that embeds every file Brotli-compressed, with the perfect hash
// that shell/asset_table.cpp looks paths up by.
//
//   embed_assets <dist folder> <output .cpp>
//
// The output is written to a temporary file and renamed into place, so a
// failed run never leaves a half-written source behind.
#include "shell/asset_table.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;
using tillora::shell::asset_path_hash;

namespace {

struct File {
  std::string path;  // URL path
  std::string bytes;
  std::string compressed;
};

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const File& f, std::string& out) {
  const std::string_view path = f.path;
  const std::string_view ext = path.substr(std::min(path.size(), path.rfind('.')));
  BrotliEncoderMode mode = BROTLI_MODE_GENERIC;
  if (ext == ".html" || ext == ".js" || ext == ".css" || ext == ".svg" || ext == ".json") mode = BROTLI_MODE_TEXT;
  if (ext == ".ttf" || ext == ".otf" || ext == ".woff" || ext == ".woff2") mode = BROTLI_MODE_FONT;
  std::size_t size = BrotliEncoderMaxCompressedSize(f.bytes.size());
  if (size == 0) size = f.bytes.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, f.bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(f.bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return false;
  out.resize(size);
  return true;
}

// Bytes as a C++ string literal: every byte an octal escape (at most three
// digits, so no escape can run into the next character) except letters and
// digits, and, when `readable`, the other printable characters that need none.
void write_literal(std::ostream& os, std::string_view bytes, bool readable = false) {
  static const char* digits = "01234567";
  std::size_t col = 0;
  os << "\"";
  for (unsigned char c : bytes) {
    if (col >= 76) {
      os << "\"\n    \"";
      col = 0;
    }
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (readable && c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?');
    if (plain) {
      os << char(c);
      col += 1;
    } else {
      os << '\\' << digits[(c >> 6) & 7] << digits[(c >> 3) & 7] << digits[c & 7];
      col += 4;
    }
  }
  os << "\"";
}

// The first seed under which every path gets a slot of its own.
bool find_seed(const std::vector<File>& files, std::size_t slot_count, std::uint64_t& seed) {
  for (std::uint64_t s = 0; s < 1'000'000; ++s) {
    std::unordered_set<std::size_t> used;
    bool ok = true;
    for (const auto& f : files) {
      if (!used.insert(asset_path_hash(f.path, s) % slot_count).second) {
        ok = false;
        break;
      }
    }
    if (ok) {
      seed = s;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <dist folder> <output .cpp>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path output = argv[2];
  std::error_code ec;
  if (!fs::is_regular_file(dist / "index.html", ec)) {
    std::cerr << "error: the built web interface is missing: " << (dist / "index.html").string()
              << " does not exist.\n"
              << "Build it first:  (cd frontend && npm ci && npm run build)\n";
    return 1;
  }

  std::vector<File> files;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    File f;
    f.path = "/" + fs::relative(it->path(), dist).generic_string();
    if (!read_file(it->path(), f.bytes)) {
      std::cerr << "error: cannot read " << it->path().string() << "\n";
      return 1;
    }
    if (!compress(f, f.compressed)) {
      std::cerr << "error: cannot compress " << it->path().string() << "\n";
      return 1;
    }
    files.push_back(std::move(f));
  }
  if (ec) {
    std::cerr << "error: cannot list " << dist.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });

  std::size_t slot_count = 1;
  while (slot_count < 2 * files.size()) slot_count *= 2;
  std::uint64_t seed = 0;
  while (!find_seed(files, slot_count, seed)) slot_count *= 2;
  std::vector<std::int32_t> slots(slot_count, -1);
  for (std::size_t i = 0; i < files.size(); ++i)
    slots[asset_path_hash(files[i].path, seed) % slot_count] = std::int32_t(i);

  std::ostringstream os;
  os << "// Generated at build time by shell/embed/embed_assets from frontend/dist. Do not edit.\n"
     << "#include \"shell/asset_table.h\"\n\n"
     << "namespace tillora::shell {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    os << "const char kData" << i << "[] =\n    ";
    write_literal(os, files[i].compressed);
    os << ";\n\n";
  }
  os << "const EmbeddedAsset kEntries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    os << "    {std::string_view(";
    write_literal(os, files[i].path, /*readable=*/true);
    os << ", " << files[i].path.size() << "), kData" << i << ", " << files[i].compressed.size() << ", "
       << files[i].bytes.size() << "},\n";
  }
  os << "};\n\nconst std::int32_t kSlots[] = {";
  for (std::size_t s = 0; s < slots.size(); ++s) os << (s ? ", " : "") << slots[s];
  os << "};\n\n"
     << "const AssetIndex kIndex{kEntries, kSlots, " << seed << "ull};\n\n"
     << "}  // namespace\n\n"
     << "const AssetIndex& embedded_asset_index() { return kIndex; }\n\n"
     << "}  // namespace tillora::shell\n";

  const fs::path tmp = output.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << os.str();
    if (!out.flush()) {
      std::cerr << "error: cannot write " << tmp.string() << "\n";
      return 1;
    }
  }
  fs::rename(tmp, output, ec);
  if (ec) {
    std::cerr << "error: cannot rename " << tmp.string() << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}

/*
 * Maps request paths to files under a folder, telling apart a file whose resolved path leaves the
 * folder's canonical root, and keeps a size-bounded cache of Brotli and gzip copies of file texts,
 * shared between threads behind one mutex and evicting the least recently used. fit_ranges clips a
 * request's byte ranges to a file's size.
 */
#include "server/static_files.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <system_error>

namespace tillora::server {
namespace {

// Brotli at a middle quality: the loopback gains nothing from the last few
// percent of size, and the library's highest quality costs over a second
// for the page's script, paid on the first load.
bool brotli_text(const std::string& text, std::string& out) {
  // A zero bound is taken as failure; size goes in as the buffer's capacity and comes back as the
  // bytes written.
  out.resize(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  if (out.empty() || !BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                            reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                            reinterpret_cast<std::uint8_t*>(out.data())))
    return false;
  out.resize(size);
  return true;
}

// gzip at zlib's default level, as the HTTP library would write it.
bool gzip_text(const std::string& text, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&z, uLong(text.size())));
  // zlib only reads its input; its C interface names it without const.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  // The buffer has deflateBound's size, so one Z_FINISH call must end the stream for success.
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  deflateEnd(&z);
  return done;
}

bool is_within(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  // Whole path elements are compared: with root /srv/site, /srv/site/a.js is within, while
  // /srv/site-old/a.js and /srv/site itself are not.
  return r == root.end() && p != path.end();
}

}  // namespace

std::optional<StaticFolder> StaticFolder::open(const std::string& dir) {
  std::error_code ec;
  auto root = std::filesystem::canonical(dir, ec);
  if (ec || !std::filesystem::is_directory(root, ec)) return std::nullopt;
  return StaticFolder(dir, std::move(root));
}

StaticFolder::Found StaticFolder::find(std::string_view request_path) const {
  if (request_path.empty() || request_path.front() != '/' || request_path.find('\0') != std::string_view::npos)
    return {};
  std::string file = dir_ + std::string(request_path);
  if (file.back() == '/') file += "index.html";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  auto real = std::filesystem::canonical(file, ec);
  if (ec) return {};
  // canonical resolves links: "/link.txt" pointing out of the folder is outside, while
  // "/assets/inner.js" comes back as the real path of app.js.
  if (!is_within(root_, real)) return {Place::outside, {}};
  return {Place::inside, std::move(real)};
}

std::optional<std::string> CompressedFiles::encoded(const std::filesystem::path& file, Encoding encoding,
                                                    const std::string& source) {
  Key key{file.string(), encoding};
  {
    std::lock_guard lock(mutex_);
    auto it = copies_.find(key);
    // A hit needs the same source text, so a changed file is compressed anew.
    if (it != copies_.end() && it->second.source == source) {
      it->second.used = ++clock_;
      return it->second.encoded;
    }
  }
  std::string out;
  if (!(encoding == Encoding::brotli ? brotli_text(source, out) : gzip_text(source, out))) return std::nullopt;

  const std::size_t size = source.size() + out.size();
  std::lock_guard lock(mutex_);
  // Compression ran unlocked, so this key may hold an old copy or another thread's; either is
  // replaced.
  if (auto it = copies_.find(key); it != copies_.end()) {
    bytes_ -= it->second.source.size() + it->second.encoded.size();
    copies_.erase(it);
  }
  // A copy counts its source and encoded bytes; one over the whole limit is returned without being
  // kept.
  if (size > limit_) return out;
  // Evicts the oldest use stamp first: with limit 1000, 900 held and 300 new, copies go until at
  // most 700 remain.
  while (bytes_ + size > limit_) {
    auto oldest = std::min_element(copies_.begin(), copies_.end(),
                                   [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    bytes_ -= oldest->second.source.size() + oldest->second.encoded.size();
    copies_.erase(oldest);
  }
  bytes_ += size;
  copies_.emplace(std::move(key), Copy{source, out, ++clock_});
  return out;
}

std::size_t CompressedFiles::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t CompressedFiles::entries() const {
  std::lock_guard lock(mutex_);
  return copies_.size();
}

RangeFit fit_ranges(ByteRanges& ranges, std::size_t size) {
  const auto end = ssize_t(size);
  ByteRanges fitted;
  std::size_t asked = 0;
  for (auto [first, last] : ranges) {
    // For size 100: both bounds negative gives 0..99, (50, -1) gives 50..99, (-1, 30) the last 30
    // bytes 70..99, and (0, 199) gives 0..99.
    if (first < 0 && last < 0) {
      first = 0, last = end - 1;
    } else if (first < 0) {  // the last `last` bytes
      if (last == 0) continue;
      first = std::max<ssize_t>(0, end - last), last = end - 1;
    } else if (last < 0 || last >= end) {
      last = end - 1;
    }
    // Ranges starting at or past the end drop out, as all do for an empty file.
    if (first >= end || first > last) continue;
    fitted.emplace_back(first, last);
    asked += std::size_t(last - first + 1);
  }
  ranges = std::move(fitted);
  if (ranges.empty()) return RangeFit::unsatisfiable;
  // Ranges asking for more bytes than the file holds, such as 0-99 twice for size 100, get the
  // whole file.
  return asked > size ? RangeFit::whole : RangeFit::partial;
}

}  // namespace tillora::server

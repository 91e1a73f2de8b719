#include "app/db_path.h"

#include <cstdlib>
#include <filesystem>

namespace tillora {
namespace {

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// Strict UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF).
bool valid_utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + len > n) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    i += len;
  }
  return true;
}

}  // namespace

PathEnvironment PathEnvironment::from_process() {
  return PathEnvironment{env_value("TILLORA_DB"), env_value("XDG_DATA_HOME"), env_value("HOME")};
}

std::expected<std::string, std::string> app_data_dir(const PathEnvironment& env) {
  namespace fs = std::filesystem;
  // The base directory specification ignores an empty or relative XDG_DATA_HOME.
  if (env.xdg_data_home && fs::path(*env.xdg_data_home).is_absolute())
    return (fs::path(*env.xdg_data_home) / "tillora").string();
  if (!env.home || env.home->empty())
    return std::unexpected(std::string("could not find the home folder: HOME is not set"));
  return (fs::path(*env.home) / ".local" / "share" / "tillora").string();
}

std::expected<std::string, std::string> db_path(const PathEnvironment& env) {
  // An empty value would name no file at all; it counts as unset.
  if (env.tillora_db && !env.tillora_db->empty() && valid_utf8(*env.tillora_db)) return *env.tillora_db;
  auto dir = app_data_dir(env);
  if (!dir) return std::unexpected("app_data_dir: " + dir.error());
  return (std::filesystem::path(*dir) / "data" / "tillora.db").string();
}

std::expected<std::string, std::string> db_path() { return db_path(PathEnvironment::from_process()); }

}  // namespace tillora

#include "app/db_path.h"

#include <cstdlib>
#include <filesystem>

#include "sqlite/sqlite.h"

namespace tillora {
namespace {

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

PathEnvironment PathEnvironment::from_process() {
  return PathEnvironment{env_value("TILLORA_DB"), env_value("XDG_DATA_HOME"), env_value("HOME")};
}

std::expected<std::string, std::string> app_data_dir(const PathEnvironment& env) {
  namespace fs = std::filesystem;
  // By the XDG base-directory rules an empty or relative XDG_DATA_HOME is ignored.
  if (env.xdg_data_home && fs::path(*env.xdg_data_home).is_absolute())
    return (fs::path(*env.xdg_data_home) / "tillora").string();
  if (!env.home || env.home->empty())
    return std::unexpected(std::string("could not find the home folder: HOME is not set"));
  return (fs::path(*env.home) / ".local" / "share" / "tillora").string();
}

std::expected<std::string, std::string> db_path(const PathEnvironment& env) {
  // An empty value would name no file at all; it counts as unset.
  if (env.tillora_db && !env.tillora_db->empty() && sqlite::is_valid_utf8(*env.tillora_db)) return *env.tillora_db;
  auto dir = app_data_dir(env);
  if (!dir) return std::unexpected("app_data_dir: " + dir.error());
  return (std::filesystem::path(*dir) / "data" / "tillora.db").string();
}

std::expected<std::string, std::string> db_path() { return db_path(PathEnvironment::from_process()); }

}  // namespace tillora

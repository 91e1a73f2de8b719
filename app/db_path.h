// Where the database file lives.
//
// `TILLORA_DB` names the file directly (used unchanged); when it is unset,
// empty or not valid UTF-8, the file is `tillora.db` in the folder `data` of
// the per-user application-data folder, which on Linux is
// `$XDG_DATA_HOME/tillora` (default `~/.local/share/tillora`).
// Nothing is created or checked on disk; the path is resolved anew per call.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace tillora {

// The environment values the resolution reads; absent means unset.
struct PathEnvironment {
  std::optional<std::string> tillora_db;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;

  static PathEnvironment from_process();
};

// The per-user application-data folder, or the reason it cannot be found.
std::expected<std::string, std::string> app_data_dir(const PathEnvironment& env);

// The database file's path, or "app_data_dir: <reason>".
std::expected<std::string, std::string> db_path(const PathEnvironment& env);
std::expected<std::string, std::string> db_path();

}  // namespace tillora

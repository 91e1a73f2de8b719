/*
 * Tests database path resolution against built environments: the precedence of TILLORA_DB,
 * XDG_DATA_HOME and HOME, the prefixed error when no folder can be found, and that the no-argument
 * form rereads the process environment.
 */
#include "app/db_path.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

TEST(DbPath, Resolution) {
  using O = std::optional<std::string>;
  struct Case {
    O tillora_db, xdg, home;
    std::string expected;
  } cases[] = {
      {"/x/my.db", "/xdg", "/home/u", "/x/my.db"},
      {"relative name.db", O{}, O{}, "relative name.db"},  // used unchanged
      {O{}, "/xdg", "/home/u", "/xdg/tillora/data/tillora.db"},
      {O{}, O{}, "/home/u", "/home/u/.local/share/tillora/data/tillora.db"},
      // An empty TILLORA_DB names no file: it counts as unset.
      {"", O{}, "/home/u", "/home/u/.local/share/tillora/data/tillora.db"},
      // Not valid UTF-8: ignored like an unset value.
      {"/x/\xff.db", O{}, "/home/u", "/home/u/.local/share/tillora/data/tillora.db"},
      // An empty or relative XDG_DATA_HOME is ignored.
      {O{}, "", "/home/u", "/home/u/.local/share/tillora/data/tillora.db"},
      {O{}, "rel/dir", "/home/u", "/home/u/.local/share/tillora/data/tillora.db"},
  };
  // Each case builds its own PathEnvironment, so these cases never read the real process
  // environment.
  for (const auto& c : cases) {
    auto p = db_path(PathEnvironment{c.tillora_db, c.xdg, c.home});
    ASSERT_TRUE(p.has_value()) << c.expected << ": " << p.error();
    EXPECT_EQ(*p, c.expected);
  }
}

TEST(DbPath, NoFolderGivesTheResolverText) {
  // An unset HOME and an empty HOME both leave no folder, since XDG_DATA_HOME is unset too.
  for (const auto& home : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    auto p = db_path(PathEnvironment{std::nullopt, std::nullopt, home});
    ASSERT_FALSE(p.has_value());
    // rfind at position 0 checks only the prefix, so the resolver's reason may follow it.
    EXPECT_EQ(p.error().rfind("app_data_dir: ", 0), 0u) << p.error();
  }
}

TEST(DbPath, ReadsTheProcessEnvironmentAtEveryCall) {
  const char* saved = std::getenv("TILLORA_DB");
  std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TILLORA_DB", "/tmp/first.db", 1);
  EXPECT_EQ(db_path().value_or(""), "/tmp/first.db");
  setenv("TILLORA_DB", "/tmp/second.db", 1);
  EXPECT_EQ(db_path().value_or(""), "/tmp/second.db");
  // Restores the variable's earlier state, set or unset, so later tests see the environment
  // unchanged.
  if (restore) setenv("TILLORA_DB", restore->c_str(), 1); else unsetenv("TILLORA_DB");
}

}  // namespace
}  // namespace tillora

/*
 * Checks the default window configuration, which URIs count as the app's own, that the embedded
 * context builds, and that run_on_thread runs on another thread with the requested name and stack.
 */
#include "shell/app_config.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>

namespace tillora::shell {
namespace {

TEST(AppConfig, WindowAndUrls) {
  const AppConfig config;
  EXPECT_EQ(config.window.title, "Tillora");
  EXPECT_EQ(app_url(config.window.page), "tillora://localhost/index.html");
  // Look-alike hosts, other schemes, and the app URL embedded inside another URL are all rejected,
  // because is_app_uri matches only from the start.
  const std::pair<const char*, bool> uris[] = {
      {"tillora://localhost/index.html", true},
      {"tillora://localhost/", true},
      {"tillora://localhost", true},
      {"tillora://localhost.example.com/index.html", false},
      {"tillora://localhostx/index.html", false},
      {"tillora://other/index.html", false},
      {"http://localhost/index.html", false},
      {"https://example.com/tillora://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, app] : uris) EXPECT_EQ(is_app_uri(uri), app) << uri;
}

TEST(AppConfig, BuildsFromTheEmbeddedTable) {
  auto built = build_context();
  ASSERT_TRUE(built.has_value()) << built.error();
  EXPECT_NE(built->assets.find("/index.html"), nullptr);
}

TEST(ContextThread, RunsWithTheRequestedStackAndName) {
  std::size_t stack = 0;
  // Linux thread names hold 15 characters plus the NUL, and "tillora-context" is exactly 15.
  char name[16] = {};
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  ASSERT_TRUE(run_on_thread("tillora-context", kContextStackSize, [&] {
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  }));
  EXPECT_TRUE(other_thread);
  // At least, not equal, because the system may round a requested stack size up.
  EXPECT_GE(stack, std::size_t(8 * 1024 * 1024));
  EXPECT_STREQ(name, "tillora-context");
}

}  // namespace
}  // namespace tillora::shell

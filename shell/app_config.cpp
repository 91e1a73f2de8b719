/*
 * Builds and recognises the app's own URLs, checks the build-time context before the window opens,
 * and runs work on a dedicated thread with a chosen stack size and waits for it.
 */
#include "shell/app_config.h"

#include "app/command_table.h"

#include <fmt/format.h>

#include <pthread.h>

#include <exception>

namespace tillora::shell {

std::string app_url(std::string_view path) {
  return fmt::format("{}://{}/{}", kAppScheme, kAppHost, path.starts_with('/') ? path.substr(1) : path);
}

bool is_app_uri(std::string_view uri) {
  const std::string prefix = fmt::format("{}://{}/", kAppScheme, kAppHost);
  // The prefix ends in "/", so a host such as "localhostx" fails. The bare scheme and host without
  // the slash is accepted by exact equality.
  return uri.starts_with(prefix) || uri == prefix.substr(0, prefix.size() - 1);
}

std::expected<BuiltContext, std::string> build_context() {
  AppConfig config;
  auto assets = AssetTable::build(embedded_asset_index());
  if (!assets) return std::unexpected(assets.error());
  if (!assets->find("/" + config.window.page))
    return std::unexpected(fmt::format("the window's page {} is not embedded", config.window.page));
  try {
    // Building the command table may throw. The try covers only this call and turns a throw into
    // an error message.
    if (command_table().size() == 0) return std::unexpected(std::string("no command is registered"));
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("the command table could not be built: {}", e.what()));
  }
  return BuiltContext{std::move(config), std::move(*assets)};
}

namespace {

struct ThreadStart {
  const char* name;
  const std::function<void()>* work;
};

void* thread_main(void* p) {
  auto* start = static_cast<ThreadStart*>(p);
  pthread_setname_np(pthread_self(), start->name);
  (*start->work)();
  return nullptr;
}

}  // namespace

bool run_on_thread(const char* name, std::size_t stack_size, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  // The new thread reads start and work through pointers into this frame. They stay valid because
  // the function joins the thread before returning.
  ThreadStart start{name, &work};
  pthread_t thread;
  bool created = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                 pthread_create(&thread, &attr, thread_main, &start) == 0;
  // The attributes are destroyed whether or not creation succeeded. Destroying them does not
  // affect a thread already created.
  pthread_attr_destroy(&attr);
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace tillora::shell

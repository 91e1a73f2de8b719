// The application's configuration, fixed at build time, and the thread it is
// built on.
#pragma once

#include "shell/asset_table.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tillora::shell {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Tillora";
  std::string page = "index.html";
  int width = 1280;
  int height = 800;
  int min_width = 900;
  int min_height = 600;
};

struct AppConfig {
  std::string product_name = "Tillora";
  std::string version = "1.3.1";
  std::string identifier = "tillora";
  WindowConfig window;
};

// The URL scheme the page and its files are served under, and the page's URL.
inline constexpr std::string_view kAppScheme = "tillora";
inline constexpr std::string_view kAppHost = "localhost";
std::string app_url(std::string_view path);

// True when `uri` is on the app's own scheme and host.
bool is_app_uri(std::string_view uri);

struct BuiltContext {
  AppConfig config;
  AssetTable assets;
};

// Builds the configuration and the asset table (and the command table, so a
// fault in it shows before the window opens).
std::expected<BuiltContext, std::string> build_context();

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Runs `work` on a new thread named `name` with a stack of `stack_size` bytes
// and waits for it. False when the thread could not be created.
bool run_on_thread(const char* name, std::size_t stack_size, const std::function<void()>& work);

}  // namespace tillora::shell

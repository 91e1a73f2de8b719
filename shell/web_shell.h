// The desktop shell: one GTK window hosting one web view, the app's URL
// scheme serving the embedded files, the command bridge and the standard menu.
// GTK and WebKit stay behind this header.
#pragma once

#include "shell/app_config.h"
#include "shell/bridge.h"

#include <functional>
#include <string>

namespace tillora::shell {

struct ShellSetup {
  const BuiltContext* context = nullptr;  // lives for the whole process
  std::string invoke_key;
  std::string bridge_script;
  Dispatcher dispatch;                    // runs off the window's thread
  // Runs once on the window's thread, right after the window is made; it
  // must return at once (work that waits belongs on a thread of its own).
  std::function<void()> startup_hook;
  bool automation = false;                // let WebKitWebDriver drive the window
};

// Opens the display, runs the event loop until the window closes and ends the
// process. An application that cannot be built ends it with a fatal error.
[[noreturn]] void run_shell(ShellSetup setup, int argc, char** argv);

}  // namespace tillora::shell

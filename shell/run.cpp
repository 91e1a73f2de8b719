#include "shell/run.h"

#include "app/bootstrap.h"
#include "app/db_path.h"
#include "app/dispatch.h"
#include "app/freed_memory.h"
#include "shell/app_config.h"
#include "shell/bridge.h"
#include "shell/invoke_key.h"
#include "shell/web_shell.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <vector>

namespace tillora::shell {
namespace {

[[noreturn]] void die(int status, const std::string& text) {
  std::fprintf(stderr, "tillora: %s\n", text.c_str());
  std::exit(status);
}

}  // namespace

void run(int argc, char** argv) {
  keep_freed_memory_for_reuse();
  // Our own switch is taken out before GTK reads the rest.
  bool automation = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0)
      automation = true;
    else
      args.push_back(argv[i]);
  }
  args.push_back(nullptr);

  auto key = draw_invoke_key();
  if (!key) die(1, fmt::format("fatal: {}", key.error()));

  ShellSetup setup;
  setup.invoke_key = *key;
  setup.bridge_script = bridge_script(*key, kOsName);
  // The path is resolved once; each call runs in a context of it and today.
  static const std::expected<std::string, std::string> db_file = db_path();
  // The bootstrap may wait on another program's lock or migrate a large
  // file: it runs off the window's thread so the window paints at once, and
  // each command waits for it (the page's boot screen shows meanwhile). Its
  // destructor, when the process ends, waits for a bootstrap still running.
  static StartupGate startup([] { return bootstrap_database(context_at(db_file), std::cerr); });
  setup.dispatch = [](std::string_view command, const nlohmann::json& call_args) {
    if (auto refusal = startup.admit()) return Answer{Answer::Kind::api_error, error_to_value(std::move(*refusal))};
    return tillora::dispatch(context_at(db_file), command, call_args);
  };
  setup.startup_hook = [] { startup.start(); };
  setup.automation = automation;

  std::optional<std::expected<BuiltContext, std::string>> built;
  const bool started = run_on_thread("tillora-context", kContextStackSize, [&built] {
    try {
      built = build_context();
    } catch (const std::exception& e) {
      built = std::unexpected(std::string(e.what()));
    }
  });
  if (!started) die(1, "fatal: unable to create thread with 8MiB stack");
  if (!*built) die(101, fmt::format("the generated configuration failed during creation: {}", built->error()));

  static BuiltContext context = std::move(**built);
  setup.context = &context;
  run_shell(std::move(setup), int(args.size()) - 1, args.data());
}

}  // namespace tillora::shell

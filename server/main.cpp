// tillora-server: the page's HTTP transport on 127.0.0.1, answering through
// the same command dispatch as the desktop application.
#include "app/bootstrap.h"
#include "app/db_path.h"
#include "app/freed_memory.h"
#include "server/connection.h"
#include "server/http.h"

#include <httplib.h>

#include <cstdio>
#include <sys/socket.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: tillora-server [--db FILE] [--port N (0: any free port)] [--static DIR]\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tillora::server;
  tillora::keep_freed_memory_for_reuse();
  auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "tillora-server: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }

  // --db stands where the application's TILLORA_DB would: the path is
  // resolved once, by the same rule, and handed to every command.
  tillora::PathEnvironment env = tillora::PathEnvironment::from_process();
  if (options->db) env.tillora_db = *options->db;
  const DbPath db_path = tillora::db_path(env);

  LoopbackServer server;
  std::string static_dir;
  if (options->static_dir) {
    static_dir = *options->static_dir;
  } else if (std::filesystem::is_directory(std::filesystem::path(TILLORA_REPO_DIR) / "frontend" / "dist")) {
    static_dir = (std::filesystem::path(TILLORA_REPO_DIR) / "frontend" / "dist").string();
  }
  // The port printed is the one bound, so a caller that asked for port 0
  // learns it here.
  const auto port = bind_loopback(server, options->port);
  if (!port) {
    std::fprintf(stderr, "tillora-server: %s\n", port.error().c_str());
    return 1;
  }
  if (!server.widen_listen_queue(SOMAXCONN)) {
    std::fprintf(stderr, "tillora-server: could not listen on 127.0.0.1:%d\n", *port);
    return 1;
  }
  // The same start-up as the window's, with the same gate: a lasting problem
  // (a damaged, newer or foreign file ...) refuses every command with its
  // plain words, and the next command looks at the file afresh, so nothing
  // is written into a file the start-up found wrong. It runs to its end
  // before the port is announced, as callers expect the file set up by then.
  tillora::StartupGate startup([&db_path] { return tillora::bootstrap_database(tillora::context_at(db_path), std::cerr); });
  if (!install_routes(server, *port, db_path, static_dir, [&startup] { return startup.admit(); })) {
    std::fprintf(stderr, "tillora-server: cannot serve static files from %s\n", static_dir.c_str());
    return 2;
  }
  startup.start();
  startup.finish();
  std::printf("listening on 127.0.0.1:%d\n", *port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}

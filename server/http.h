// The loopback HTTP server: the page's HTTP transport answered by the same
// dispatch as the desktop shell, and the built page served as static files.
//
// Answers: 200 with the command's JSON value, 204 for a null answer, and for
// a failure a 4xx status with the object {"detail": text, "code": code}
// (400 for a command's error, 404 for an unknown command or path, 422 for an
// ill-typed argument or a body that is not JSON).
// Only the loopback peer is served: the socket binds 127.0.0.1, a request
// whose Host is not this loopback address and port is refused (a web page
// elsewhere cannot reach the data by renaming its host), and a request other
// than GET must declare a JSON body, which a cross-site form cannot send.
#pragma once

#include "app/dispatch.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace tillora::server {

struct Options {
  std::optional<std::string> db;          // --db FILE
  int port = 8000;                        // --port N
  std::optional<std::string> static_dir;  // --static DIR
};

// Reads the command-line options (without the program name); the error is
// the text to print before the usage line.
std::expected<Options, std::string> parse_options(const std::vector<std::string>& argv);

struct HttpReply {
  int status = 200;
  std::string body;  // JSON text; empty for 204
};

// The HTTP form of a dispatch answer.
HttpReply to_http(const Answer& answer);

// Installs the command routes and the request checks for a server that
// listens on 127.0.0.1:`port`.
void install_routes(httplib::Server& server, int port);

}  // namespace tillora::server

// The loopback HTTP server: the page's HTTP transport answered by the same
// dispatch as the desktop shell, and the built page served as static files.
//
// Answers (server/replies.h): 200 with the command's JSON value, 204 for a null answer, and for
// a failure a 4xx status with the object {"detail": text, "code": code}
// (400 for a command's error, 404 for an unknown command or path, 422 for an
// ill-typed argument or a body that is not JSON or nests deeper than the
// limit of app/request_json.h, 413 for a body over kMaxRequestBody, and the
// refusals of a request read out of HTTP's grammar or past a bound, 400,
// 408, 417, 431, 501 and 505: server/request_framing.h). The refusals the
// HTTP library makes on its own (a request target over 8 KB, a Range it
// cannot satisfy) carry the same object, and so does every method but GET,
// HEAD, POST, PUT, PATCH and DELETE (405).
// A request's body is read only when it declares one (Content-Length or
// Transfer-Encoding), and only once the request has passed the checks
// before its command; a request without either has an empty body and runs at
// once, as HTTP/1.1 says. A body is refused as soon as it is known to pass
// the limit: at once by its Content-Length, or when a chunked body's size
// passes it; the connection then ends after the answer, as it does after any
// refusal that leaves a body unread (server/connection.h).
// Every connection has a thread of its own (up to kMaxConnections at once),
// so a slow or half-sent request holds only its own connection until its
// deadline ends it.
// The built page's files are served from the static folder only: a path
// naming a file outside it (through a symbolic link) is not found, and a
// path holding a NUL byte is refused. A Range applies to those files only; a
// command's answer and the error object are always sent whole.
// Only the loopback peer is served: the socket binds 127.0.0.1, a request
// whose Host is not this loopback address and port is refused (a web page
// elsewhere cannot reach the data by renaming its host), and a request other
// than GET must declare a JSON body, which a cross-site form cannot send.
#pragma once

#include "app/dispatch.h"
#include "app/request_json.h"
#include "server/replies.h"
#include "server/request_framing.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <cstddef>
#include <vector>

namespace httplib {
class Server;
}

namespace tillora::server {

class LoopbackServer;

struct Options {
  std::optional<std::string> db;          // --db FILE
  int port = 8000;                        // --port N (0: any free port, reported once bound)
  std::optional<std::string> static_dir;  // --static DIR
};

// Connections served at once; more wait for a thread to end.
inline constexpr std::size_t kMaxConnections = 256;

// Reads the command-line options (without the program name); the error is
// the text to print before the usage line.
std::expected<Options, std::string> parse_options(const std::vector<std::string>& argv);

// The database path every request's commands use, resolved once at start,
// or the reason it could not be ("app_data_dir: ...").
using DbPath = std::expected<std::string, std::string>;

// Whether a command may run now: nothing, or the error every command is
// refused with (the database's start-up found a lasting problem).
using Admit = std::function<std::optional<Error>()>;

// Installs the command routes, the request checks, the error bodies, the
// connection threads and, when `static_dir` is given, the page's files from
// that folder, for a server that listens on 127.0.0.1:`port` (the port it
// bound). Each request runs in a context of `db_path` and today, once
// `admit` (when given) lets commands run. False when the static folder
// cannot be served.
bool install_routes(LoopbackServer& server, int port, DbPath db_path, const std::string& static_dir = {},
                    Admit admit = {});

// Binds 127.0.0.1:`port` (0: a free port) for this server alone and returns
// the bound port, or the words that say why it cannot be bound (a port
// already taken, by another server or anything else, is refused).
std::expected<int, std::string> bind_loopback(httplib::Server& server, int port);

}  // namespace tillora::server

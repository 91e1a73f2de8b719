// What the server knows of one request while it is answered. Its connection
// (server/connection.h) keeps it from the moment the request's headers are
// read until its answer is sent, and the request's handlers reach it through
// the server by the request itself: one value per request, whichever thread
// runs them.
#pragma once

#include "server/request_framing.h"
#include "server/static_files.h"

#include <functional>
#include <optional>
#include <string>

namespace tillora::server {

// How a request for a file of the page is answered, decided when it is read
// (the only time the request may change) and used once the library has read
// the file (server/http.cpp).
struct FileRequest {
  StaticFolder::Found file;           // inside: a file of the page
  std::optional<Encoding> encoding;   // offered, for the whole file
  std::optional<std::string> ranged;  // the bytes its ranges were fitted to
  bool unsatisfiable = false;
};

struct RequestState {
  // What the head declared of a body (Content-Length or Transfer-Encoding),
  // and whether its declared length is over the limit (it is then never read).
  bool declares_body = false;
  bool body_over_limit = false;
  // Reads the body, by the one reader of the connection (the library's own
  // readers are never used), once a handler needs it: none when it could
  // not be read whole (the connection then answers the request itself).
  std::function<std::optional<std::string>()> read_body;
  // The connection ends once this request's answer is sent: its body, or a
  // part of it, is left unread.
  bool close_after_answer = false;
  FileRequest file;
  // Host and Content-Type as the request sent them (none when it sent no
  // such field). The library hands its handlers header values with their
  // %-escapes decoded, so a check made on its copy would pass
  // "127.0.0.1%3A8000" as "127.0.0.1:8000".
  std::optional<std::string> host;
  std::optional<std::string> content_type;
};

}  // namespace tillora::server

// The page's command bridge, apart from the web view.
//
// The bridge script, injected before the page's own scripts, defines the
// global `window.__TILLORA__` with `invoke(command, args)`. Each call posts one
// JSON message {"key", "command", "args"} to the shell's message handler and
// waits for a reply text {"ok": true, "value": ...} or {"ok": false,
// "error": ...}; the script resolves with the value or rejects with the error
// as it came (the `ApiError` object, or the shell's plain refusal text).
//
// The key is the launch's invoke key. It is kept inside the script's closure,
// never as a page global. A message without the right key (or that cannot be
// read at all) is reported on standard error and never answered. A message
// with the right key is always answered: one whose text has no Unicode form
// (half of a surrogate pair, bytes that are not UTF-8) with a refusal.
#pragma once

#include "app/api_error.h"
#include "app/dispatch.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tillora::shell {

// The name under which the page posts its messages
// (`window.webkit.messageHandlers.<name>`).
inline constexpr std::string_view kMessageHandlerName = "tillora";

// Quitting with typed changes held asks first, in the page: the shell asks
// the page through this function (true: the page is asking the person, and
// the window stays); once the person discards the changes, the page posts to
// the quit handler and the window closes.
inline constexpr std::string_view kAskBeforeQuitFunction = "tilloraAskBeforeQuit";
inline constexpr std::string_view kQuitHandlerName = "tilloraQuit";

// The bridge script, with the invoke key and the operating system's name
// filled in as script string values.
std::string bridge_script(std::string_view invoke_key, std::string_view os_name);

// The refusal of a call whose text has no Unicode form.
inline constexpr std::string_view kInvalidTextRefusal =
    "command call holds text that is not valid Unicode (half of a surrogate pair, or bytes that are not UTF-8)";

struct BridgeCall {
  std::string command;
  nlohmann::json args;
  // Set when the call is answered with this error and never dispatched (a
  // message nested deeper than the JSON limit of app/request_json.h, or
  // holding text with no Unicode form).
  std::optional<ApiError> refusal;
};

// Reads a posted message and checks its key. The error is the text reported
// on standard error for a message that must not be answered. A message with
// the right key that nests too deep is a call answered with its refusal.
std::expected<BridgeCall, std::string> read_bridge_call(std::string_view message, std::string_view invoke_key);

// The reply text for an answer of the command layer.
std::string encode_bridge_reply(const Answer& answer);

// Runs one checked call through the command layer and gives the reply text.
using Dispatcher = std::function<Answer(std::string_view command, const nlohmann::json& args)>;
std::string answer_bridge_call(const BridgeCall& call, const Dispatcher& dispatch);

}  // namespace tillora::shell

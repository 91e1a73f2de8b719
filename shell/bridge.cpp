#include "shell/bridge.h"

#include "app/api_error.h"
#include "app/request_json.h"
#include "shell/invoke_key.h"

#include <fmt/format.h>

namespace tillora::shell {
namespace {

// Runs at document start in the app's own page only (top frame). The message
// handler is captured before any page script runs, and the key never leaves
// this closure.
constexpr std::string_view kBridgeTemplate = R"JS((function () {
  "use strict";
  var key = @INVOKE_KEY@;
  var os = @OS_NAME@;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[@HANDLER@];
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ key: key, command: String(command), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(e);
    }
    return post(message).then(function (reply) {
      var r = JSON.parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    });
  }
  Object.defineProperty(window, "__TILLORA__", {
    value: Object.freeze({ invoke: invoke, os: os }),
    enumerable: false,
    configurable: false,
    writable: false
  });
})();
)JS";

std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void fill(std::string& script, std::string_view placeholder, const std::string& value) {
  for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + value.size()))
    script.replace(at, placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view invoke_key, std::string_view os_name) {
  std::string script(kBridgeTemplate);
  fill(script, "@HANDLER@", js_string(kMessageHandlerName));
  fill(script, "@OS_NAME@", js_string(os_name));
  fill(script, "@INVOKE_KEY@", js_string(invoke_key));
  return script;
}

std::expected<BridgeCall, std::string> read_bridge_call(std::string_view message, std::string_view invoke_key) {
  RequestJson parsed = parse_request_json(message);
  const nlohmann::json& j = parsed.value;
  if (parsed.fault == JsonFault::not_json || !j.is_object())
    return std::unexpected(std::string("a bridge message that is not a JSON object was dropped"));
  auto key = j.find("key");
  if (key == j.end() || !key->is_string() || !invoke_key_matches(key->get_ref<const std::string&>(), invoke_key))
    return std::unexpected(std::string("a command call with a wrong invoke key was dropped"));
  auto command = j.find("command");
  if (command == j.end() || !command->is_string())
    return std::unexpected(std::string("a command call without a command name was dropped"));
  BridgeCall call;
  call.command = command->get<std::string>();
  if (parsed.fault == JsonFault::too_deep) {
    call.refusal = to_api_error(json_fault_text(parsed.fault, "command call"));
    return call;
  }
  auto args = parsed.value.find("args");
  call.args = args == parsed.value.end() ? nlohmann::json::object() : std::move(*args);
  return call;
}

std::string encode_bridge_reply(const Answer& answer) {
  // The object {"ok", "value"} or {"error", "ok"}, members in the value
  // model's order, around the answer's own text: a document the command
  // wrote as text is not read again.
  if (answer.ok()) return R"({"ok":true,"value":)" + answer.json_text() + "}";
  return R"({"error":)" + answer.json_text() + R"(,"ok":false})";
}

std::string answer_bridge_call(const BridgeCall& call, const Dispatcher& dispatch) {
  if (call.refusal) return encode_bridge_reply(Answer{Answer::Kind::api_error, error_to_value(*call.refusal)});
  return encode_bridge_reply(dispatch(call.command, call.args));
}

}  // namespace tillora::shell

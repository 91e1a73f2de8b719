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
#include "shell/bridge_reply_text.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <vector>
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
  // Set for a message {"key", "segment": ticket, "at": index}: the bridge
  // asking for one segment of a long reply held under that ticket (see
  // ReplySegments). It runs no command.
  struct Segment {
    std::uint64_t ticket = 0;
    std::size_t at = 0;
  };
  std::optional<Segment> segment;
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

// A reply longer than kReplySegmentBytes reaches the page in segments of at most
// that many bytes, each one text of its own: the window's thread turns each
// segment into a script value and the web process reads it in a short task,
// where a reply of megabytes (the bills of a large household) held both for
// as long as one string of the whole took. The call is answered with
// "+<ticket>:<segments>:" and the first segment (the marks are
// bridge_reply.json's); the bridge script then posts
// {"key", "segment": <ticket>, "at": <index>} for every other segment at once,
// each answered with "+" and that segment. A segment never splits a UTF-8
// sequence. Used on the window's thread only.
inline constexpr std::size_t kReplySegmentBytes = 256 * 1024;

// The long replies on their way to the page. A reply is held until the page
// has read every segment of it, however many are held and however long the
// page takes (a page busy for seconds still reads them all), or until the
// page it was made for is gone: the script asks for every segment as soon as
// the first comes, so only a page that went away leaves one unread, and
// `page_gone` lets those go. So what is held is at most what the page now
// showing has asked for and not yet read.
class ReplySegments {
 public:
  // The page now showing (each page loaded in the window is a new one): a
  // call is made for the page showing when it came.
  std::uint64_t page() const { return page_; }
  // The page went away (a reload, a navigation): every reply held for it is
  // let go, and a reply still being made for it will not be held.
  void page_gone() {
    held_.clear();
    ++page_;
  }

  // The text to answer a call of `page` with: the reply itself when it is
  // short, else its first segment under a new ticket, the rest held; a long
  // reply for a page that is gone is not held, and answered with a refusal.
  std::string first(std::string reply, std::uint64_t page);
  // Segment `at` of the reply held under `ticket`, which is let go once every
  // segment has been given; nothing when no reply is held under it, or it has
  // no such segment left to give.
  std::optional<std::string> segment(std::uint64_t ticket, std::size_t at);
  std::size_t held() const { return held_.size(); }

 private:
  struct Held {
    std::string text;
    // Where each segment starts, and the text's end.
    std::vector<std::size_t> cuts;
    std::vector<bool> given;
    std::size_t left = 0;
  };
  std::map<std::uint64_t, Held> held_;
  std::uint64_t last_ticket_ = 0;
  std::uint64_t page_ = 0;
};

// The answer to a segment no reply held has left to give.
std::string no_segment_reply(std::uint64_t ticket, std::size_t at);

}  // namespace tillora::shell

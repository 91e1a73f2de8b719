/*
 * Builds the script injected into the page so it can call commands through a WebKit message
 * handler, reads those messages, encodes replies, and splits long replies into segments. The page
 * posts JSON holding key, command and args. read_bridge_call checks the key and yields a command,
 * a refusal or a segment request. answer_bridge_call dispatches or refuses, and
 * encode_bridge_reply wraps the answer. A reply longer than kReplySegmentBytes goes through
 * ReplySegments::first, which holds the text under a ticket and gives its first segment. segment
 * then gives each remaining segment once, and the ticket is forgotten after the last.
 */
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
  var MARK = @SEGMENT_MARK@;
  var SEPARATOR = @SEGMENT_SEPARATOR@;
  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ key: key, command: String(command), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(e);
    }
    return post(message).then(whole).then(function (reply) {
      if (reply.length >= LARGE && reply.lastIndexOf(LIST_HEAD, 0) === 0 && reply.slice(-2) === "]}")
        return readList(reply).catch(function () { return JSON.parse(reply).value; });
      var r = JSON.parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    });
  }
  // A long reply comes in segments: "+<ticket>:<segments>:" and the first, then
  // every other segment asked for under the ticket at once, each answered with
  // "+" and the segment. Anything else is a whole reply: a refusal of a segment
  // rejects the call with its error.
  function whole(reply) {
    if (reply.lastIndexOf(MARK, 0) !== 0) return reply;
    var head = reply.indexOf(SEPARATOR, MARK.length);
    var tail = reply.indexOf(SEPARATOR, head + SEPARATOR.length);
    var ticket = Number(reply.slice(MARK.length, head));
    var count = Number(reply.slice(head + SEPARATOR.length, tail));
    var segments = [MARK + reply.slice(tail + SEPARATOR.length)];
    for (var k = 1; k < count; k++) segments.push(post(JSON.stringify({ key: key, segment: ticket, at: k })));
    return Promise.all(segments).then(function (got) {
      for (var k = 0; k < got.length; k++) {
        if (got[k].lastIndexOf(MARK, 0) !== 0) throw JSON.parse(got[k]).error;
        got[k] = got[k].slice(MARK.length);
      }
      return got.join("");
    });
  }
  // A long list (the bills of a large household: megabytes) is read a batch
  // of values at a time, one task each, so the page takes input and paints between
  // them: read whole, it held the page for one parse of the whole text.
  var LARGE = 262144;
  var BATCH = 65536;
  var LIST_HEAD = @VALUE_OPENING@ + "[";
  function readList(reply) {
    return new Promise(function (resolve, reject) {
      var values = [];
      var end = reply.length - 2;
      var from = LIST_HEAD.length;
      var at = from;
      var depth = 0;
      var inText = false;
      var channel = new MessageChannel();
      function batch() {
        try {
          // On to the first comma between the list's values a batch on.
          var goal = Math.min(end, at + BATCH);
          for (; at < end; at++) {
            var c = reply.charCodeAt(at);
            if (inText) {
              if (c === 92) at++;
              else if (c === 34) inText = false;
            } else if (c === 34) inText = true;
            else if (c === 123 || c === 91) depth++;
            else if (c === 125 || c === 93) depth--;
            else if (c === 44 && depth === 0 && at >= goal) break;
          }
          var read = JSON.parse("[" + reply.slice(from, at) + "]");
          for (var k = 0; k < read.length; k++) values.push(read[k]);
          from = ++at;
          if (at > end) {
            channel.port1.close();
            resolve(values);
          } else channel.port2.postMessage(0);
        } catch (e) {
          channel.port1.close();
          reject(e);
        }
      }
      channel.port1.onmessage = batch;
      batch();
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

// A JSON string literal is also a valid JavaScript string literal. ensure_ascii escapes every
// non-ASCII character, and the replace handler writes U+FFFD for invalid UTF-8 instead of
// throwing, so no inserted value can end the literal early.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void replace_placeholder(std::string& script, std::string_view placeholder, const std::string& value) {
  // The search resumes after the inserted value, so a value that itself contains the placeholder
  // is not replaced again.
  for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + value.size()))
    script.replace(at, placeholder.size(), value);
}

// Replaces what has no Unicode form with U+FFFD: bytes that are not UTF-8,
// and the escape of half a surrogate pair (which is how the page's
// JSON.stringify writes such a half). Nothing when there was nothing to
// replace. The repaired text is read only to find whom to answer.
std::optional<std::string> replace_invalid_text(std::string_view text) {
  // The value of the four hex digits at `at`, or -1 when fewer than four remain or any of them is
  // not hex.
  auto hex4 = [&](std::size_t at) -> int {
    if (at + 4 > text.size()) return -1;
    int v = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const char c = text[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  // The default bounds are the general continuation range 80-BF. Callers narrow them for the
  // second byte of some lead bytes.
  auto continuation = [&](std::size_t at, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return at < text.size() && (unsigned char)text[at] >= lo && (unsigned char)text[at] <= hi;
  };
  // The length of the UTF-8 sequence at `i`, or 0 when it is not one.
  auto utf8_sequence_length = [&](std::size_t i) -> std::size_t {
    const unsigned char c = (unsigned char)text[i];
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return continuation(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      // After E0 the next byte must be A0-BF, which excludes overlong forms. After ED it must be
      // 80-9F, which excludes encoded surrogates.
      const bool second = c == 0xE0 ? continuation(i + 1, 0xA0) : c == 0xED ? continuation(i + 1, 0x80, 0x9F) : continuation(i + 1);
      return second && continuation(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      // After F0 the next byte must be 90-BF (no overlongs), and after F4 it must be 80-8F
      // (nothing above U+10FFFF). Lead bytes C0, C1 and F5 and above fall to 0.
      const bool second = c == 0xF0 ? continuation(i + 1, 0x90) : c == 0xF4 ? continuation(i + 1, 0x80, 0x8F) : continuation(i + 1);
      return second && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    return 0;
  };
  std::string out;
  out.reserve(text.size());
  bool replaced = false;
  for (std::size_t i = 0; i < text.size();) {
    // A backslash with a byte after it starts a JSON escape. A backslash at the very end falls
    // through to the UTF-8 check below.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const int unit = text[i + 1] == 'u' ? hex4(i + 2) : -1;
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
          hex4(i + 8) >= 0xDC00 && hex4(i + 8) <= 0xDFFF) {
        out.append(text.substr(i, 12));  // a whole pair
        i += 12;
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        out += "\\ufffd";
        replaced = true;
        i += 6;
      } else {
        // Other escapes, including \" and \\, are copied as two bytes, so an escaped backslash is
        // never taken as the start of another escape.
        out.append(text.substr(i, 2));
        i += 2;
      }
      continue;
    }
    if (const std::size_t n = utf8_sequence_length(i); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Each byte that does not start a valid sequence becomes the three UTF-8 bytes of U+FFFD,
      // one byte consumed at a time.
      out += "\xEF\xBF\xBD";
      replaced = true;
      ++i;
    }
  }
  // None when nothing was replaced, so the caller keeps its not-JSON verdict.
  if (!replaced) return std::nullopt;
  return out;
}

}  // namespace

std::string bridge_script(std::string_view invoke_key, std::string_view os_name) {
  std::string script(kBridgeTemplate);
  replace_placeholder(script, "@HANDLER@", js_string(kMessageHandlerName));
  replace_placeholder(script, "@OS_NAME@", js_string(os_name));
  replace_placeholder(script, "@VALUE_OPENING@", js_string(kValueOpening));
  replace_placeholder(script, "@SEGMENT_MARK@", js_string(kSegmentMark));
  replace_placeholder(script, "@SEGMENT_SEPARATOR@", js_string(kSegmentSeparator));
  // The key is inserted last, so no later pass searches text that contains the key's value.
  replace_placeholder(script, "@INVOKE_KEY@", js_string(invoke_key));
  return script;
}

std::expected<BridgeCall, std::string> read_bridge_call(std::string_view message, std::string_view invoke_key) {
  RequestJson parsed = parse_request_json(message);
  // A message with text that has no Unicode form still names its caller,
  // who is answered with a refusal rather than left waiting for good.
  bool invalid_text = false;
  if (parsed.fault == JsonFault::not_json) {
    if (auto repaired = replace_invalid_text(message)) {
      parsed = parse_request_json(*repaired);
      // invalid_text is set only when the repaired text parses. The call is then answered with a
      // refusal and never dispatched.
      invalid_text = parsed.fault != JsonFault::not_json;
    }
  }
  const nlohmann::json& j = parsed.value;
  if (parsed.fault == JsonFault::not_json || !j.is_object())
    return std::unexpected(std::string("a bridge message that is not a JSON object was dropped"));
  auto key = j.find("key");
  // A message without a string key, or whose key does not match, is dropped with no reply.
  if (key == j.end() || !key->is_string() || !invoke_key_matches(key->get_ref<const std::string&>(), invoke_key))
    return std::unexpected(std::string("a command call with a wrong invoke key was dropped"));
  auto command = j.find("command");
  // A segment request has no command, holds two unsigned numbers, and comes only from a fault-free
  // parse of text that needed no repair. A message that fails any of these is judged as a command
  // call.
  if (auto segment = j.find("segment"), at = j.find("at"); command == j.end() && segment != j.end() && at != j.end() &&
                                                        segment->is_number_unsigned() && at->is_number_unsigned() &&
                                                        parsed.fault == JsonFault::none && !invalid_text) {
    BridgeCall call;
    call.segment = BridgeCall::Segment{segment->get<std::uint64_t>(), at->get<std::size_t>()};
    return call;
  }
  if (command == j.end() || !command->is_string())
    return std::unexpected(std::string("a command call without a command name was dropped"));
  BridgeCall call;
  call.command = command->get<std::string>();
  // The refusal keeps the command name so that caller is answered, and the args are not read.
  if (invalid_text) {
    call.refusal = to_api_error(std::string(kInvalidTextRefusal));
    return call;
  }
  // Any other parse fault is refused with text that names a command call.
  if (parsed.fault != JsonFault::none) {
    call.refusal = to_api_error(json_fault_text(parsed.fault, "command call"));
    return call;
  }
  auto args = parsed.value.find("args");
  // Missing args become an empty object, the same default the script sends.
  call.args = args == parsed.value.end() ? nlohmann::json::object() : std::move(*args);
  return call;
}

std::string encode_bridge_reply(const Answer& answer) {
  // The object {"ok", "value"} or {"error", "ok"}, members in the value
  // model's order, around the answer's own text: a document the command
  // wrote as text is not read again.
  if (answer.ok()) return std::string(kValueOpening) + answer.json_text() + "}";
  return R"({"error":)" + answer.json_text() + R"(,"ok":false})";
}

std::string answer_bridge_call(const BridgeCall& call, const Dispatcher& dispatch) {
  // A refusal is answered as an api_error without reaching the dispatcher.
  if (call.refusal) return encode_bridge_reply(Answer{Answer::Kind::api_error, error_to_value(*call.refusal)});
  return encode_bridge_reply(dispatch(call.command, call.args));
}

std::string ReplySegments::first(std::string reply, std::uint64_t page) {
  // A reply that fits in one segment is returned whole and is never held.
  if (reply.size() <= kReplySegmentBytes) return reply;
  // A long reply for a page other than the current one is not held, and an error is returned in
  // its place.
  if (page != page_)
    return encode_bridge_reply(
        Answer{Answer::Kind::api_error, error_to_value(to_api_error("the page that made this call has gone"))});
  // Tickets come from a counter that only rises, so each held reply has its own ticket.
  const std::uint64_t ticket = ++last_ticket_;
  Held& held = held_[ticket];
  held.text = std::move(reply);
  // Each segment starts where the last ended and holds up to kReplySegmentBytes. If the cut would
  // fall on a continuation byte (10xxxxxx), it moves back to that sequence's lead byte so no
  // character is split.
  for (std::size_t at = 0; at < held.text.size();) {
    held.cuts.push_back(at);
    std::size_t end = at + kReplySegmentBytes;
    if (end >= held.text.size()) break;
    // Back to the start of the UTF-8 sequence the cut falls in.
    while (end > at && (static_cast<unsigned char>(held.text[end]) & 0xC0) == 0x80) --end;
    at = end > at ? end : at + kReplySegmentBytes;  // no sequence is that long: not UTF-8, cut anywhere
  }
  // A reply longer than one segment always has two or more. The closing cut at the text's end lets
  // segment k span from cuts[k] to cuts[k+1].
  const std::size_t count = held.cuts.size();
  held.cuts.push_back(held.text.size());
  held.given.assign(count, false);
  // The first segment goes out now, so left counts the segments still to be asked for and starts
  // at one or more.
  held.given[0] = true;
  held.left = count - 1;
  // The layout is mark, ticket, separator, count, separator, then the first segment's text. The
  // script's whole() reads the ticket and count between the two separators.
  return fmt::format("{0}{1}{2}{3}{2}{4}", kSegmentMark, ticket, kSegmentSeparator, count,
                     std::string_view(held.text).substr(0, held.cuts[1]));
}

std::optional<std::string> ReplySegments::segment(std::uint64_t ticket, std::size_t at) {
  auto found = held_.find(ticket);
  if (found == held_.end()) return std::nullopt;
  Held& held = found->second;
  // A repeated request, or one past the last segment, gets nothing. The first segment counts as
  // given, so a request for index 0 is refused too.
  if (at >= held.given.size() || held.given[at]) return std::nullopt;
  std::string out = std::string(kSegmentMark) + held.text.substr(held.cuts[at], held.cuts[at + 1] - held.cuts[at]);
  held.given[at] = true;
  // Once the last segment is given the ticket is erased, and any later request for it finds
  // nothing.
  if (--held.left == 0) held_.erase(found);
  return out;
}

// Encoded like any other refusal, without the segment mark, so the script's whole() rejects the
// call with this error.
std::string no_segment_reply(std::uint64_t ticket, std::size_t at) {
  return encode_bridge_reply(Answer{Answer::Kind::api_error,
                                    error_to_value(to_api_error(fmt::format("no long reply held under {} has a segment {} to give", ticket, at)))});
}

}  // namespace tillora::shell

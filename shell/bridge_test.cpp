#include "shell/bridge.h"

#include "app/api_error.h"
#include "app/request_json.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tillora::shell {
namespace {

using nlohmann::json;

constexpr std::string_view kKey = "0123456789abcdefghij";

TEST(BridgeScript, CarriesTheKeyAndSystemNameAsScriptStrings) {
  const std::string script = bridge_script(kKey, "linux");
  EXPECT_NE(script.find("var key = \"0123456789abcdefghij\";"), std::string::npos);
  EXPECT_NE(script.find("var os = \"linux\";"), std::string::npos);
  EXPECT_NE(script.find("handlers[\"tillora\"]"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "a placeholder was left unfilled";
  // Key characters that mean something to a script stay inside the string.
  const std::string odd = bridge_script("ab\"c\\d</script>", "linux");
  EXPECT_NE(odd.find(R"(var key = "ab\"c\\d</script>";)"), std::string::npos);
}

TEST(BridgeCall, ReadsOnlyMessagesWithTheLaunchKey) {
  struct Case {
    std::string message;
    bool accepted;
  };
  const std::string key(kKey);
  const Case cases[] = {
      {json{{"key", key}, {"command", "list_accounts"}, {"args", json::object()}}.dump(), true},
      {json{{"key", key}, {"command", "list_accounts"}}.dump(), true},  // no args: an empty object
      {json{{"key", "0123456789abcdefghiJ"}, {"command", "list_accounts"}}.dump(), false},
      {json{{"key", key + "x"}, {"command", "list_accounts"}}.dump(), false},
      {json{{"key", ""}, {"command", "list_accounts"}}.dump(), false},
      {json{{"command", "list_accounts"}}.dump(), false},
      {json{{"key", 12345}, {"command", "list_accounts"}}.dump(), false},
      {json{{"key", key}, {"command", 5}}.dump(), false},
      {json{{"key", key}}.dump(), false},
      {json::array({key, "list_accounts"}).dump(), false},
      {"not json", false},
      {"", false},
      {"[object Object]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_bridge_call(c.message, kKey).has_value(), c.accepted) << c.message;

  auto call = read_bridge_call(
      json{{"key", key}, {"command", "update_bill"}, {"args", {{"billId", 3}, {"body", {{"name", "Rent"}}}}}}.dump(),
      kKey);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->command, "update_bill");
  EXPECT_EQ(call->args, (json{{"billId", 3}, {"body", {{"name", "Rent"}}}}));
  EXPECT_EQ(read_bridge_call(json{{"key", key}, {"command", "x"}}.dump(), kKey)->args, json::object());
}

TEST(BridgeCall, AMessageNestedPastTheLimitIsAnsweredWithAnErrorAndNeverDispatched) {
  const std::string key(kKey);
  auto message = [&](int depth) {
    return fmt::format(R"({{"key": "{}", "command": "create_account", "args": {{"body": {}{}}}}})", key,
                       std::string(std::size_t(depth), '['), std::string(std::size_t(depth), ']'));
  };
  bool dispatched = false;
  const Dispatcher dispatch = [&](std::string_view, const json&) {
    dispatched = true;
    return Answer{Answer::Kind::ok, nullptr};
  };
  const json refused = {{"ok", false},
                        {"error",
                         {{"code", "error"},
                          {"detail", fmt::format("command call nests JSON deeper than {} levels", kMaxJsonDepth)},
                          {"reason", "refused"},
                          {"message", fmt::format("command call nests JSON deeper than {} levels", kMaxJsonDepth)}}}};
  // The message itself is two levels around the body.
  for (int depth : {kMaxJsonDepth - 1, 100'000}) {
    auto call = read_bridge_call(message(depth), kKey);
    ASSERT_TRUE(call.has_value()) << depth;
    EXPECT_EQ(json::parse(answer_bridge_call(*call, dispatch)), refused) << depth;
  }
  EXPECT_FALSE(dispatched);
  auto within = read_bridge_call(message(kMaxJsonDepth - 2), kKey);
  ASSERT_TRUE(within.has_value());
  EXPECT_EQ(json::parse(answer_bridge_call(*within, dispatch)), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(dispatched);
  // The key is checked first: a deep message with a wrong key is dropped.
  EXPECT_FALSE(read_bridge_call(message(100'000), "AAAAAAAAAAAAAAAAAAAA").has_value());
}

// A message past the value limit is refused whole: what was built of it
// before the limit is never dispatched as if it were the call.
TEST(BridgeCall, AMessageWithTooManyValuesIsAnsweredWithAnErrorAndNeverDispatched) {
  std::string list = "[0";
  for (std::size_t i = 1; i < kMaxJsonValues; ++i) list += ",0";
  auto call = read_bridge_call(
      fmt::format(R"({{"key": "{}", "command": "create_account", "args": {{"body": {{"list": {}]}}}}}})", kKey, list),
      kKey);
  ASSERT_TRUE(call.has_value());
  bool dispatched = false;
  const Dispatcher dispatch = [&](std::string_view, const json&) {
    dispatched = true;
    return Answer{Answer::Kind::ok, nullptr};
  };
  EXPECT_EQ(json::parse(answer_bridge_call(*call, dispatch))["error"]["detail"],
            fmt::format("command call holds more than {} JSON values", kMaxJsonValues));
  EXPECT_FALSE(dispatched);
}

// A call is bounded as an HTTP request's body is: a message of exactly the
// limit is read, one byte more is answered with the error object (the
// server's 413 shape) and never dispatched, whatever a single text in it
// holds; its key is still checked first.
TEST(BridgeCall, AMessageOverTheSizeLimitIsAnsweredWithAnErrorAndNeverDispatched) {
  const std::string tail = R"("}}})";
  auto head = [](std::string_view key) {
    return fmt::format(R"({{"key": "{}", "command": "create_account", "args": {{"body": {{"name": ")", key);
  };
  auto message = [&](std::string_view key, std::size_t size) {
    return head(key) + std::string(size - head(key).size() - tail.size(), 'n') + tail;
  };
  bool dispatched = false;
  const Dispatcher dispatch = [&](std::string_view, const json& args) {
    dispatched = true;
    EXPECT_EQ(args["body"]["name"].get_ref<const std::string&>().size(),
              kMaxJsonTextBytes - head(kKey).size() - tail.size());
    return Answer{Answer::Kind::ok, nullptr};
  };
  const std::string detail = fmt::format("command call is larger than {} bytes", kMaxJsonTextBytes);
  const json refused = {{"ok", false}, {"error", {{"code", "error"}, {"detail", detail}, {"reason", "refused"}, {"message", detail}}}};
  for (std::size_t size : {kMaxJsonTextBytes + 1, std::size_t(50) << 20}) {
    auto call = read_bridge_call(message(kKey, size), kKey);
    ASSERT_TRUE(call.has_value()) << size;
    EXPECT_EQ(call->command, "create_account");
    EXPECT_EQ(json::parse(answer_bridge_call(*call, dispatch)), refused) << size;
  }
  EXPECT_FALSE(dispatched);
  EXPECT_FALSE(read_bridge_call(message("AAAAAAAAAAAAAAAAAAAA", kMaxJsonTextBytes + 1), kKey).has_value());

  auto within = read_bridge_call(message(kKey, kMaxJsonTextBytes), kKey);
  ASSERT_TRUE(within.has_value());
  EXPECT_EQ(json::parse(answer_bridge_call(*within, dispatch)), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(dispatched);
}

// Every call with the launch key is answered: text with no Unicode form is
// refused with the error object, never dispatched, never left unanswered.
TEST(BridgeCall, TextWithNoUnicodeFormIsAnsweredWithARefusal) {
  const std::string key(kKey);
  auto message = [&](const std::string& args) {
    return fmt::format(R"({{"key":"{}","command":"create_account","args":{}}})", key, args);
  };
  bool dispatched = false;
  const Dispatcher dispatch = [&](std::string_view, const json& args) {
    dispatched = true;
    return Answer{Answer::Kind::ok, args};
  };
  const json refused = {{"ok", false},
                        {"error",
                         {{"code", "error"},
                          {"detail", std::string(kInvalidTextRefusal)},
                          {"reason", "refused"},
                          {"message", std::string(kInvalidTextRefusal)}}}};
  const std::string cases[] = {
      R"({"body":{"name":"\ud83c"}})",              // '🌸'.slice(0, 1), as JSON.stringify writes it
      R"({"body":{"name":"x\udf38"}})",             // the other half alone
      R"({"body":{"name":"\ud83c\ud83c\udf38"}})",  // a half before a whole pair
      R"({"body":{"\ud800":1}})",                   // in a key
      "{\"body\":{\"name\":\"caf\xE9\"}}",          // a byte that is not UTF-8
      "{\"body\":{\"name\":\"\xF0\x9F\x8C\"}}",     // a sequence cut short
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args);
    auto call = read_bridge_call(message(args), kKey);
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(json::parse(answer_bridge_call(*call, dispatch)), refused);
  }
  EXPECT_FALSE(dispatched);

  // A whole pair is text like any other.
  auto flower = read_bridge_call(message(R"({"body":{"name":"\ud83c\udf38"}})"), kKey);
  ASSERT_TRUE(flower.has_value());
  EXPECT_EQ(json::parse(answer_bridge_call(*flower, dispatch))["value"]["body"]["name"], "\xF0\x9F\x8C\xB8");
  // Without the key it is still dropped.
  EXPECT_FALSE(read_bridge_call(message(cases[0]), "AAAAAAAAAAAAAAAAAAAA").has_value());
}

TEST(BridgeReply, ResolvesValuesAndRejectsErrorsAsTheyCame) {
  EXPECT_EQ(json::parse(encode_bridge_reply(Answer{Answer::Kind::ok, json{{"id", 1}}})),
            (json{{"ok", true}, {"value", {{"id", 1}}}}));
  EXPECT_EQ(json::parse(encode_bridge_reply(Answer{Answer::Kind::ok, nullptr})), (json{{"ok", true}, {"value", nullptr}}));
  const json api_error{{"code", "error"}, {"detail", "open db: sqlite: unable to open database file"}};
  EXPECT_EQ(json::parse(encode_bridge_reply(Answer{Answer::Kind::api_error, api_error})),
            (json{{"ok", false}, {"error", api_error}}));
  EXPECT_EQ(json::parse(encode_bridge_reply(Answer{Answer::Kind::command_not_found, "Command x not found"})),
            (json{{"ok", false}, {"error", "Command x not found"}}));
}

// A document the command wrote as text goes into the reply as it is.
TEST(BridgeReply, AWrittenAnswerIsCarriedAsItsOwnText) {
  const std::string text = R"({"b":[1.0,-0.0],"a":"x\u001f"})";
  Answer written{Answer::Kind::ok, nullptr, text};
  EXPECT_EQ(encode_bridge_reply(written), R"({"ok":true,"value":)" + text + "}");
  EXPECT_EQ(encode_bridge_reply(Answer{Answer::Kind::ok, json{{"id", 1}}}), R"({"ok":true,"value":{"id":1}})");
  EXPECT_EQ(encode_bridge_reply(Answer{Answer::Kind::command_not_found, "Command x not found"}),
            R"({"error":"Command x not found","ok":false})");
}

TEST(BridgeReply, InvalidUtf8InAStoredTextStillGivesAReply) {
  const std::string reply = encode_bridge_reply(Answer{Answer::Kind::ok, json{{"name", std::string("caf\xE9")}}});
  auto parsed = json::parse(reply, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << reply;
  EXPECT_EQ(parsed["value"]["name"], "caf\xEF\xBF\xBD");
}

TEST(BridgeCall, ReachesTheCommandLayer) {
  const std::string key(kKey);
  // The real dispatch: names are matched whole and case-sensitively, and the
  // refusal is the shell's plain text.
  const Dispatcher dispatch = [](std::string_view command, const json& args) { return tillora::dispatch(command, args); };
  for (const char* name : {"List_accounts", "list_accounts ", "list"}) {
    auto call = read_bridge_call(json{{"key", key}, {"command", name}, {"args", json::object()}}.dump(), kKey);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(json::parse(answer_bridge_call(*call, dispatch)),
              (json{{"ok", false}, {"error", std::string("Command ") + name + " not found"}}));
  }
  auto call = read_bridge_call(json{{"key", key}, {"command", "project"}, {"args", json::object()}}.dump(), kKey);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(json::parse(answer_bridge_call(*call, dispatch)),
            (json{{"ok", false}, {"error", "invalid args `req` for command `project`: command project missing required key req"}}));
}

TEST(BridgeCall, ASegmentAskedForUnderATicketRunsNoCommand) {
  const std::string key(kKey);
  auto asked = read_bridge_call(json{{"key", key}, {"segment", 3}, {"at", 2}}.dump(), kKey);
  ASSERT_TRUE(asked.has_value());
  ASSERT_TRUE(asked->segment.has_value());
  EXPECT_EQ(asked->segment->ticket, 3u);
  EXPECT_EQ(asked->segment->at, 2u);
  EXPECT_TRUE(asked->command.empty());
  // A command call is never read as one: its segment keys are only arguments.
  auto command = read_bridge_call(json{{"key", key}, {"command", "list_bills"}, {"segment", 3}, {"at", 2}}.dump(), kKey);
  ASSERT_TRUE(command.has_value());
  EXPECT_FALSE(command->segment.has_value());
  for (const json& dropped :
       {json{{"key", "AAAAAAAAAAAAAAAAAAAA"}, {"segment", 3}, {"at", 1}}, json{{"key", key}, {"segment", 3}},
        json{{"key", key}, {"segment", -1}, {"at", 1}}, json{{"key", key}, {"segment", "3"}, {"at", 1}},
        json{{"key", key}, {"segment", 3}, {"at", 1.5}}})
    EXPECT_FALSE(read_bridge_call(dropped.dump(), kKey).has_value()) << dropped.dump();
}

struct FirstSegment {
  std::uint64_t ticket;
  std::size_t count;
  std::string text;
};

FirstSegment read_first(const std::string& first) {
  EXPECT_TRUE(first.starts_with(kSegmentMark)) << first.substr(0, 40);
  const auto head = first.find(kSegmentSeparator, kSegmentMark.size());
  const auto tail = first.find(kSegmentSeparator, head + kSegmentSeparator.size());
  return {std::stoull(first.substr(kSegmentMark.size(), head - kSegmentMark.size())),
          std::stoull(first.substr(head + kSegmentSeparator.size(), tail - head - kSegmentSeparator.size())),
          first.substr(tail + kSegmentSeparator.size())};
}

// Every segment, the first included, asked for in the order given.
std::vector<std::string> all_segments(ReplySegments& segments, const std::string& first, bool backwards = false) {
  const FirstSegment head = read_first(first);
  std::vector<std::string> out(head.count);
  out[0] = head.text;
  for (std::size_t k = 1; k < head.count; ++k) {
    const std::size_t at = backwards ? head.count - k : k;
    auto segment = segments.segment(head.ticket, at);
    if (!segment) {
      ADD_FAILURE() << "segment " << at << " of " << head.ticket << " was not given";
      continue;
    }
    EXPECT_TRUE(segment->starts_with(kSegmentMark));
    out[at] = segment->substr(kSegmentMark.size());
  }
  EXPECT_FALSE(segments.segment(head.ticket, 1).has_value()) << "the reply is let go with its last segment";
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += part;
  return out;
}

TEST(ReplySegments, ALongReplyComesWholeASegmentAtATimeAndNeverSplitsACharacter) {
  ReplySegments segments;
  const std::string exact(kReplySegmentBytes, 'x');
  EXPECT_EQ(segments.first(exact, segments.page()), exact) << "a reply of one segment's length goes as it is";
  EXPECT_EQ(segments.held(), 0u);

  // Characters of one to four bytes, so that cuts fall inside each kind.
  std::string text = R"({"ok":true,"value":[)";
  for (int i = 0; text.size() < 3 * kReplySegmentBytes + 100; ++i) text += i % 5 ? "\"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\xB8\"," : "1,";
  text += "0]}";
  for (std::size_t shift = 0; shift < 4; ++shift) {
    const std::string reply = std::string(shift, ' ') + text;
    const auto parts = all_segments(segments, segments.first(reply, segments.page()), shift % 2 == 1);
    EXPECT_EQ(joined(parts), reply);
    EXPECT_EQ(parts.size(), 4u);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string& part = parts[k];
      EXPECT_LE(part.size(), kReplySegmentBytes);
      if (k + 1 < parts.size()) {
        EXPECT_GT(part.size(), kReplySegmentBytes - 4);
      }
      EXPECT_NE(static_cast<unsigned char>(part.front()) & 0xC0, 0x80) << "a segment starts inside a character";
    }
  }
  EXPECT_EQ(segments.held(), 0u);
}

TEST(ReplySegments, EachSegmentIsGivenOnceAndRepliesHeldAtOnceStayApart) {
  ReplySegments segments;
  const std::string a(kReplySegmentBytes * 2, 'a');
  const std::string b(kReplySegmentBytes + 1, 'b');
  const FirstSegment first_a = read_first(segments.first(a, segments.page()));
  const std::string first_b = segments.first(b, segments.page());
  EXPECT_NE(first_a.ticket, read_first(first_b).ticket);
  EXPECT_EQ(joined(all_segments(segments, first_b)), b);
  // Segment 0 came with the answer, and no segment is given twice or past the end.
  EXPECT_FALSE(segments.segment(first_a.ticket, 0).has_value());
  EXPECT_FALSE(segments.segment(first_a.ticket, 2).has_value());
  EXPECT_EQ(segments.segment(first_a.ticket, 1), std::string(kSegmentMark) + std::string(kReplySegmentBytes, 'a'));
  EXPECT_FALSE(segments.segment(first_a.ticket, 1).has_value());
  EXPECT_EQ(segments.held(), 0u);

  // A page busy for a while asks for the segments of many replies late:
  // every one is still held, however many, until read.
  std::vector<std::string> firsts;
  for (int i = 0; i < 20; ++i) firsts.push_back(segments.first(b, segments.page()));
  EXPECT_EQ(segments.held(), firsts.size());
  for (const std::string& first : firsts) EXPECT_EQ(joined(all_segments(segments, first)), b);
  EXPECT_EQ(segments.held(), 0u);
}

TEST(ReplySegments, APageThatIsGoneLeavesNothingHeld) {
  ReplySegments segments;
  const std::string reply(kReplySegmentBytes * 3, 'r');
  const std::uint64_t before = segments.page();
  const FirstSegment held = read_first(segments.first(reply, before));
  ASSERT_TRUE(segments.segment(held.ticket, 1).has_value());
  segments.page_gone();
  EXPECT_EQ(segments.held(), 0u);
  EXPECT_FALSE(segments.segment(held.ticket, 2).has_value());
  // A reply finished after its page went away is not held for it.
  const json late = json::parse(segments.first(reply, before));
  EXPECT_EQ(late["ok"], false);
  EXPECT_EQ(segments.held(), 0u);
  // The page now showing is served as ever.
  EXPECT_EQ(joined(all_segments(segments, segments.first(reply, segments.page()))), reply);

  // A segment no reply has left to give is answered with a refusal.
  const json refused = json::parse(no_segment_reply(42, 3));
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"]["detail"], "no long reply held under 42 has a segment 3 to give");
}

}  // namespace
}  // namespace tillora::shell

#include "app/request_json.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace tillora {
namespace {

std::string arrays(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }

std::string objects(int depth) {
  std::string text;
  for (int i = 1; i < depth; ++i) text += R"({"a":)";
  text += "{}";
  text += std::string(std::size_t(depth - 1), '}');
  return text;
}

// The limit is exact: kMaxJsonDepth levels are read, one more is refused,
// for arrays and objects alike, and a value inside the deepest container
// allowed does not count as a level.
TEST(RequestJson, NestingLimitIsExact) {
  struct Case {
    std::string text;
    JsonFault fault;
  };
  const Case cases[] = {
      {arrays(1), JsonFault::none},
      {arrays(kMaxJsonDepth), JsonFault::none},
      {objects(kMaxJsonDepth), JsonFault::none},
      {std::string(std::size_t(kMaxJsonDepth), '[') + "1" + std::string(std::size_t(kMaxJsonDepth), ']'),
       JsonFault::none},
      {arrays(kMaxJsonDepth + 1), JsonFault::too_deep},
      {objects(kMaxJsonDepth + 1), JsonFault::too_deep},
      {arrays(100'000), JsonFault::too_deep},
      {R"({"body": )" + arrays(kMaxJsonDepth) + "}", JsonFault::too_deep},
      {"{", JsonFault::not_json},
      {"", JsonFault::not_json},
  };
  for (const auto& c : cases) {
    const RequestJson r = parse_request_json(c.text);
    EXPECT_EQ(r.fault, c.fault) << c.text.substr(0, 80);
    if (c.fault == JsonFault::none) {
      EXPECT_FALSE(r.value.is_discarded());
    }
  }
  EXPECT_EQ(json_fault_text(JsonFault::too_deep, "request body"), "request body nests JSON deeper than 64 levels");
}

// `count` values: an array and count - 1 numbers in it.
std::string values(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 1; i < count; ++i) text += i == 1 ? "0" : ",0";
  return text + "]";
}

// The value limit is exact, containers count as values and keys do not; a
// text past a limit keeps what came before it and the keys that follow, and
// nothing past the limit is built.
TEST(RequestJson, ValueLimitIsExactAndNothingPastALimitIsBuilt) {
  EXPECT_EQ(parse_request_json(values(kMaxJsonValues)).fault, JsonFault::none);
  const RequestJson over = parse_request_json(values(kMaxJsonValues + 1));
  EXPECT_EQ(over.fault, JsonFault::too_many);
  EXPECT_EQ(over.value.size(), kMaxJsonValues - 1) << "the numbers after the last one counted are left out";
  std::string pairs = "{";
  for (std::size_t i = 0; i < kMaxJsonValues; ++i) pairs += fmt::format("{}\"k{}\":[]", i ? "," : "", i);
  EXPECT_EQ(parse_request_json(pairs + "}").fault, JsonFault::too_many) << "an empty container is a value";
  std::string keys = "{";
  for (std::size_t i = 0; i + 1 < kMaxJsonValues; ++i) keys += fmt::format("{}\"k{}\":0", i ? "," : "", i);
  EXPECT_EQ(parse_request_json(keys + "}").fault, JsonFault::none) << "a key is not a value";

  // A call's name and key come first; they are read whatever follows them.
  const RequestJson call =
      parse_request_json(R"({"key": "k", "command": "c", "args": {"body": )" + values(1'000'000) + R"(, "x": 1}})");
  EXPECT_EQ(call.fault, JsonFault::too_many);
  EXPECT_EQ(call.value["key"], "k");
  EXPECT_EQ(call.value["command"], "c");
  EXPECT_EQ(call.value["args"]["body"].size(), kMaxJsonValues - 5);
  EXPECT_FALSE(call.value["args"].contains("x"));
  const RequestJson deep = parse_request_json(R"({"a": )" + arrays(1'000'000) + R"(, "b": 1})");
  EXPECT_EQ(deep.fault, JsonFault::too_deep);
  EXPECT_EQ(deep.value["b"], 1) << "a key after the deep part is read";
  // A text that is not JSON is that, whatever limit it passed first.
  EXPECT_EQ(parse_request_json(values(kMaxJsonValues + 1) + "x").fault, JsonFault::not_json);
  EXPECT_EQ(json_fault_text(JsonFault::too_many, "request body"), "request body holds more than 10000 JSON values");
}

// A text past both limits is refused for the first one it passed, as it is
// read: the other comes later, past what is built.
TEST(RequestJson, TheFirstLimitPassedIsTheOneNamed) {
  const std::string deep = arrays(kMaxJsonDepth + 1);
  const std::string many = values(kMaxJsonValues + 1);
  EXPECT_EQ(parse_request_json("[" + deep + "," + many + "]").fault, JsonFault::too_deep);
  EXPECT_EQ(parse_request_json("[" + many + "," + deep + "]").fault, JsonFault::too_many);
  EXPECT_EQ(json_fault_text(parse_request_json("[" + deep + "," + many + "]").fault, "request body"),
            "request body nests JSON deeper than 64 levels");
}

// A text longer than the size limit is not read past it: what its head holds
// is kept, so the keys it starts with can be read.
TEST(RequestJson, ATextOverTheSizeLimitIsReadOnlyToItsLimit) {
  const std::string head = R"({"key": "k", "command": "c", "args": {"body": ")";
  const std::string at_limit = head + std::string(kMaxJsonTextBytes - head.size() - 3, 'x') + R"("}})";
  ASSERT_EQ(at_limit.size(), kMaxJsonTextBytes);
  EXPECT_EQ(parse_request_json(at_limit).fault, JsonFault::none);
  const std::string over = head + std::string(kMaxJsonTextBytes - head.size() - 2, 'x') + R"(", "x": 1}})";
  const RequestJson r = parse_request_json(over);
  EXPECT_EQ(r.fault, JsonFault::too_long);
  EXPECT_EQ(r.value["key"], "k");
  EXPECT_EQ(r.value["command"], "c");
  EXPECT_EQ(r.value["args"]["body"].get_ref<const std::string&>().size(), kMaxJsonTextBytes - head.size() - 2);
  EXPECT_FALSE(r.value["args"].contains("x")) << "a value past the limit was built";
  EXPECT_EQ(json_fault_text(JsonFault::too_long, "command call"), "command call is larger than 4194304 bytes");
}

}  // namespace
}  // namespace tillora

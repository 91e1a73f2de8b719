#include "app/request_json.h"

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

}  // namespace
}  // namespace tillora

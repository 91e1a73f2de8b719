/*
 * Checks that the Z85 encoder gives the expected text for whole byte groups and refuses partial
 * ones, that drawn invoke keys are full length, use only the alphabet and differ between draws,
 * and that key matching accepts only an identical string.
 */
#include "shell/invoke_key.h"
#include "shell/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tillora::shell {
namespace {

TEST(Z85, EncodesWholeGroupsBigEndian) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},  // the standard's test vector
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{0x00, 0x00, 0x00, 0x54}, "0000#"},  // 84, the last character
      {{0x00, 0x00, 0x00, 0x55}, "00010"},  // 85 carries into the next digit
      {{}, ""},
  };
  // An optional equals the text only when it holds a value, so a refusal fails the case.
  for (const auto& c : cases) EXPECT_EQ(z85_encode(c.bytes), c.text);
}

TEST(Z85, RefusesAPartialGroup) {
  const std::vector<std::uint8_t> five{1, 2, 3, 4, 5};
  // Five bytes are refused even though the first four form a whole group, so no partial text comes
  // back.
  EXPECT_EQ(z85_encode(five), std::nullopt);
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{1, 2, 3}), std::nullopt);
}

TEST(InvokeKey, IsTwentyCharactersOfTheAlphabetAndFreshEachTime) {
  auto a = draw_invoke_key();
  auto b = draw_invoke_key();
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(a->size(), kInvokeKeyLength);
  EXPECT_EQ(a->find_first_not_of(kZ85Alphabet), std::string::npos) << *a;
  EXPECT_EQ(b->find_first_not_of(kZ85Alphabet), std::string::npos) << *b;
  EXPECT_NE(*a, *b);
}

TEST(InvokeKey, MatchesOnlyTheExactKey) {
  const std::string key = "HelloWorldHelloWorld";
  // The near misses change the last character's case, drop it, add one more, or are empty, so both
  // content and length must match.
  EXPECT_TRUE(invoke_key_matches(key, key));
  EXPECT_FALSE(invoke_key_matches("HelloWorldHelloWorlD", key));
  EXPECT_FALSE(invoke_key_matches("HelloWorldHelloWorl", key));
  EXPECT_FALSE(invoke_key_matches("HelloWorldHelloWorldX", key));
  EXPECT_FALSE(invoke_key_matches("", key));
}

}  // namespace
}  // namespace tillora::shell

/*
 * Checks the JSON reader and writer. An array under a key named "bytes" whose members are all
 * integers from 0 to 255 becomes a binary value, and it is written back as the same list of
 * numbers. Every other array stays an ordinary array. Object keys are written in insertion order,
 * quotes and control characters are escaped, and malformed text gives a failure with a non-empty
 * reason. A second group builds very large byte arrays and checks that the fast path gives the
 * same values as an ordinary parse, even when a lookalike "bytes" text sits inside a string.
 */
#include <gtest/gtest.h>

#include "common/json.hpp"

namespace pv {
namespace {

TEST(Json, ByteArraysUnderBytesKeyArePackedAndWrittenBackAsNumbers) {
  // "other" holds valid bytes too but stays an array, so only the key name decides packing.
  auto parsed = parse_json(R"({"bytes":[0,1,255],"other":[1,2,3]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_TRUE(parsed->at("bytes").is_binary());
  EXPECT_TRUE(parsed->at("other").is_array());
  EXPECT_EQ(to_json_text(parsed.value()), R"({"bytes":[0,1,255],"other":[1,2,3]})");
}

TEST(Json, ByteArrayWithOtherValuesStaysAnOrdinaryArray) {
  // Each text has exactly one member that is not a byte: 256 is above the range, -1 below it, 1.5
  // is not an integer and "a" is not a number. One such member keeps the whole array ordinary, and
  // writing it reproduces the input exactly.
  for (const char* text : {R"({"bytes":[1,256]})", R"({"bytes":[1,-1]})", R"({"bytes":[1,1.5]})",
                           R"({"bytes":[1,"a"]})"}) {
    auto parsed = parse_json(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_TRUE(parsed->at("bytes").is_array()) << text;
    EXPECT_EQ(to_json_text(parsed.value()), text);
  }
}

TEST(Json, KeysKeepTheirOrderAndStringsAreEscaped) {
  Json v = Json::object();
  v["z"] = "a\"b\\c\n\x01";
  v["a"] = nullptr;
  // "z" is written before "a", so keys follow insertion order and are not sorted.
  EXPECT_EQ(to_json_text(v), "{\"z\":\"a\\\"b\\\\c\\n\\u0001\",\"a\":null}");
}

TEST(Json, MalformedTextIsAFailureWithTheReason) {
  // The cases are empty text, an unclosed object, a missing value, an unclosed array and a string
  // holding a byte that is not valid UTF-8.
  for (const char* text : {"", "{", "{\"a\":}", "[1,2", "\"\xff\""}) {
    auto parsed = parse_json(text);
    EXPECT_FALSE(parsed.ok()) << text;
    // On failure this checks that the reason is not empty; an unexpected success fails this line
    // as well.
    EXPECT_FALSE(parsed.ok() ? true : parsed.error().empty());
  }
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// Builds {"note":...,"args":{"path":"/x","bytes":[...]<tail>}}; for n=3 the array is [0,1,2]. The
// note contains "bytes":[1,2] inside a string, so a scan that ignored string boundaries would
// misread it. The tail goes after the closing bracket, so it must start with a comma.
std::string big_message(std::size_t n, const std::string& tail = "") {
  std::string text = R"({"note":"a \"bytes\":[1,2] inside a string","args":{"path":"/x","bytes":[)";
  // i % 256 keeps each value a byte, and no comma is written before the first value.
  for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(i % 256);
  return text + "]" + tail + "}}";
}

TEST(Json, LargeByteArraysTakeTheFastPathWithTheSameResult) {
  // The nested array has spaces around its brackets and commas, so the fast path must tolerate
  // whitespace.
  const std::string text = big_message(100000, R"(,"more":{"bytes": [ 7 , 8 ]})");
  auto parsed = parse_json(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const Json& args = parsed->at("args");
  ASSERT_TRUE(args.at("bytes").is_binary());
  ASSERT_EQ(args.at("bytes").get_binary().size(), 100000u);
  // Index 300 holds 300 % 256 = 44.
  EXPECT_EQ(args.at("bytes").get_binary()[300], 300 % 256);
  EXPECT_EQ(args.at("more").at("bytes").get_binary(), (Bytes{7, 8}));
  EXPECT_EQ(parsed->at("note"), "a \"bytes\":[1,2] inside a string");
}

TEST(Json, LargeArraysThatAreNotBytesAreLeftToTheParser) {
  // "01" has a leading zero, which is not valid JSON, so the whole parse must fail. The other
  // values are valid JSON, so they must leave a plain array of 30001 members.
  for (const char* bad : {"256", "-1", "1.5", "01", "\"x\""}) {
    std::string text = big_message(30000);
    // "[0," matches the start of the byte array and not the note's "[1,2]"; the +1 inserts the bad
    // value just after the bracket.
    text.insert(text.find("[0,") + 1, std::string(bad) + ",");
    auto parsed = parse_json(text);
    if (std::string(bad) == "01") {
      EXPECT_FALSE(parsed.ok());
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << bad << ": " << parsed.error();
    EXPECT_TRUE(parsed->at("args").at("bytes").is_array()) << bad;
    EXPECT_EQ(parsed->at("args").at("bytes").size(), 30001u) << bad;
  }
}

}  // namespace
}  // namespace pv

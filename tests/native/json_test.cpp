#include <gtest/gtest.h>

#include "common/json.hpp"

namespace pv {
namespace {

TEST(Json, ByteArraysUnderBytesKeyArePackedAndWrittenBackAsNumbers) {
  auto parsed = parse_json(R"({"bytes":[0,1,255],"other":[1,2,3]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_TRUE(parsed->at("bytes").is_binary());
  EXPECT_TRUE(parsed->at("other").is_array());
  EXPECT_EQ(to_json_text(parsed.value()), R"({"bytes":[0,1,255],"other":[1,2,3]})");
}

TEST(Json, ByteArrayWithOtherValuesStaysAnOrdinaryArray) {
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
  EXPECT_EQ(to_json_text(v), "{\"z\":\"a\\\"b\\\\c\\n\\u0001\",\"a\":null}");
}

TEST(Json, MalformedTextIsAFailureWithTheReason) {
  for (const char* text : {"", "{", "{\"a\":}", "[1,2", "\"\xff\""}) {
    auto parsed = parse_json(text);
    EXPECT_FALSE(parsed.ok()) << text;
    EXPECT_FALSE(parsed.ok() ? true : parsed.error().empty());
  }
}

}  // namespace
}  // namespace pv

// Conversation search: LIKE escaping, one hit per conversation, snippets and
// their UTF-16 offsets.
#include <gtest/gtest.h>

#include "agent/db/store.hpp"
#include "support/agent_store_fixture.hpp"

namespace pv {
namespace {

using AgentStoreSearch = test::StoreTest;

TEST(AgentStoreSnippet, ExcerptsAndOffsetsFollowTheCharacterRules) {
  const std::string a50(50, 'a'), b100(100, 'b'), a40(40, 'a');
  struct Case {
    std::string text, query, snippet;
    std::int64_t start, len;
  };
  // Matching ignores case, and offsets count UTF-16 units, so the emoji counts 2 and the ellipsis
  // 1. With 50 a's before the match, 40 are kept after "…", so the match starts at 41, and 60 b's
  // follow before a closing "…". Exactly 40 leading characters need no ellipsis, but 41 do. CR and
  // LF each become a space. No match, or a query longer than the text, gives an empty snippet with
  // zero offsets.
  const Case cases[] = {
      {"wXyz", "xY", "wXyz", 1, 2},
      {a50 + "MATCH" + b100, "match", "…" + std::string(40, 'a') + "MATCH" + std::string(60, 'b') + "…", 41, 5},
      {a40 + "hit", "hit", a40 + "hit", 40, 3},
      {"a" + a40 + "hit", "hit", "…" + a40 + "hit", 41, 3},
      {"line1\r\nfoo", "foo", "line1  foo", 7, 3},
      {"😀 foo", "foo", "😀 foo", 3, 3},
      {"ÄPFEL und äpfel", "äpfel", "ÄPFEL und äpfel", 0, 5},
      {"İstanbul", "i̇s", "", 0, 0},
      {"abc", "abcd", "", 0, 0},
      {"abc", "x", "", 0, 0},
      {"a😀b", "😀", "a😀b", 1, 2},
  };
  for (const auto& c : cases) {
    auto s = store::build_snippet(c.text, c.query);
    EXPECT_EQ(s.text, c.snippet) << c.text;
    EXPECT_EQ(s.match_start, c.start) << c.text;
    EXPECT_EQ(s.match_len, c.len) << c.text;
  }
}

TEST_F(AgentStoreSearch, SpecialCharactersMatchOnlyThemselves) {
  // Three conversations sharing updated_at 1.
  sql("INSERT INTO conversations VALUES ('c','t','CREATIVE','p','m',NULL,NULL,1,1,0,NULL),"
      " ('d','t','CREATIVE','p','m',NULL,NULL,1,1,0,NULL), ('e','t','CREATIVE','p','m',NULL,NULL,1,1,0,NULL)");
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, role, content, created_at) VALUES"
      " ('1','c','',0,'user','50% off',1), ('2','c','',1,'user','a_b',2), ('3','c','',2,'user','path\\to',3),"
      " ('4','d','',0,'user','500 off axb',4), ('5','e','',0,'user','pathXto',5)");
  // %, _ and backslash are matched literally: "50%" skips "500 off", "a_b" skips "axb" and "h\\t"
  // skips "pathXto". A query made only of spaces, ASCII or not, finds nothing.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"query":"50%"})", "c,"}, {R"({"query":"a_b"})", "c,"}, {R"({"query":"h\\t"})", "c,"},
      {R"({"query":"off"})", "c,d,"}, {R"({"query":" \u3000 "})", ""}, {R"({"query":"nothing"})", ""},
  };
  for (const auto& [args, expected] : cases) {
    std::string got;
    // Collects the conversation ids in the order the hits are returned.
    for (const auto& hit : okj("search_conversations", args)) got += hit["conversationId"].get<std::string>() + ",";
    EXPECT_EQ(got, expected) << args;
  }
}

TEST_F(AgentStoreSearch, OneHitPerConversationMessagesFirstThenTitlesUpToTheLimit) {
  sql("INSERT INTO conversations VALUES ('A','Hello A','CREATIVE','p','m',NULL,NULL,1,300,0,NULL),"
      " ('B','plain','CREATIVE','p','m',NULL,NULL,1,200,0,NULL), ('C','say HELLO','CREATIVE','p','m',NULL,NULL,1,100,0,NULL)");
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, created_at) VALUES"
      " ('a2','A','',1,1,'user','second hello',20), ('a1','A','',0,0,'user','first hello',10),"
      " ('b1','B','',0,1,'user','hello b',5)");
  auto hits = okj("search_conversations", R"({"query":"Hello"})");
  ASSERT_EQ(hits.size(), 3u);
  // A matches in two messages. The hit uses the earlier a1 even though it is inactive, with
  // "hello" at offset 6, and matchedTitle stays false although the title matches too.
  EXPECT_EQ(to_json_text(hits[0]), R"({"conversationId":"A","title":"Hello A","updatedAt":300,"matchedTitle":false,"snippet":"first hello","matchStart":6,"matchLen":5})");
  EXPECT_EQ(hits[1]["conversationId"], "B");
  // C matches only in its title, so the snippet is empty and the offsets point into the title,
  // "HELLO" at 4.
  EXPECT_EQ(to_json_text(hits[2]), R"({"conversationId":"C","title":"say HELLO","updatedAt":100,"matchedTitle":true,"snippet":"","matchStart":4,"matchLen":5})");

  // A limit of 1 keeps one hit and 0 keeps none. The largest u64 and null both return all three.
  EXPECT_EQ(okj("search_conversations", R"({"query":"hello","limit":1})").size(), 1u);
  EXPECT_EQ(ok("search_conversations", R"({"query":"hello","limit":0})"), "[]");
  EXPECT_EQ(okj("search_conversations", R"({"query":"hello","limit":18446744073709551615})").size(), 3u);
  EXPECT_EQ(okj("search_conversations", R"({"query":"hello","limit":null})").size(), 3u);
}

TEST_F(AgentStoreSearch, NonAsciiCapitalsAreFoundOnlyInLowerCaseAndTheDefaultLimitIs40) {
  sql("INSERT INTO conversations VALUES ('c','t','CREATIVE','p','m',NULL,NULL,1,1,0,NULL)");
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, role, content, created_at) VALUES"
      " ('1','c','',0,'user','ÄPFEL',1)");
  // The identical capitalised text is not found, while the lower-case form below is. The query is
  // therefore compared in lower case, and non-ASCII letters in stored text are not folded.
  EXPECT_EQ(ok("search_conversations", R"({"query":"ÄPFEL"})"), "[]");
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, role, content, created_at) VALUES"
      " ('2','c','',1,'user','rote äpfel',2)");
  EXPECT_EQ(okj("search_conversations", R"({"query":"ÄPFEL"})")[0]["snippet"], "rote äpfel");

  for (int i = 0; i < 45; ++i)
    sql("INSERT INTO conversations VALUES ('n" + std::to_string(i) + "','needle','CREATIVE','p','m',NULL,NULL,1," +
        std::to_string(i) + ",0,NULL)");
  // Forty-five titles match, but with no limit given only 40 come back.
  EXPECT_EQ(okj("search_conversations", R"({"query":"needle"})").size(), 40u);
}

}  // namespace
}  // namespace pv

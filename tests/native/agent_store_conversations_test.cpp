// Conversations: creation, listing order, patches, deletion and fork.
#include <gtest/gtest.h>

#include "support/agent_store_fixture.hpp"

namespace pv {
namespace {

using AgentStoreConversations = test::StoreTest;

// Joins each item's `key` value, each followed by a comma, including the last.
std::string ids_of(const Json& list, const char* key = "id") {
  std::string out;
  for (const auto& item : list) out += item[key].get<std::string>() + ",";
  return out;
}

TEST_F(AgentStoreConversations, BlankOrMissingTitlesBecomeTheDefaultAndOthersAreKeptUntrimmed) {
  const std::pair<Json, const char*> cases[] = {
      {nullptr, "新对话"}, {"", "新对话"}, {" \t\u3000\u2003", "新对话"}, {"  Trip ", "  Trip "}};
  for (const auto& [title, expected] : cases) {
    Json input = {{"mode", "AGENT"}, {"provider", "p"}, {"model", "m"}, {"workspace", "/w"}, {"title", title}};
    Json c = okj("create_conversation", to_json_text(Json{{"input", input}}));
    EXPECT_EQ(c["title"], expected);
    EXPECT_EQ(c["workspace"], "/w");
    // `find_conversation` returns exactly the object that creation returned.
    EXPECT_EQ(okj("find_conversation", to_json_text(Json{{"id", c["id"]}})), c);
  }
  EXPECT_EQ(ok("find_conversation", R"({"id":"nope"})"), "null");
}

TEST_F(AgentStoreConversations, ListingPutsPinnedFirstByPinTimeThenByUpdateTime) {
  EXPECT_EQ(ok("list_conversations"), "[]");
  // Column order: id, title, mode, provider, model, system_prompt, workspace, created_at,
  // updated_at, pinned, pinned_at. B (pinned at 9) precedes A (pinned at 5). E, pinned but with no
  // pin time, lands after them and ahead of the unpinned D and C, which are ordered by update
  // time, newest first.
  sql("INSERT INTO conversations VALUES"
      " ('A','a','CREATIVE','p','m',NULL,NULL,1,1,1,5), ('B','b','CREATIVE','p','m',NULL,NULL,1,1,1,9),"
      " ('C','c','CREATIVE','p','m',NULL,NULL,1,100,0,NULL), ('D','d','CREATIVE','p','m',NULL,NULL,1,200,0,NULL),"
      " ('E','e','CREATIVE','p','m',NULL,NULL,1,300,1,NULL)");
  EXPECT_EQ(ids_of(okj("list_conversations")), "B,A,E,D,C,");
}

TEST_F(AgentStoreConversations, PatchesReplaceOnlyWhatTheyCarryAndKeepThePinTime) {
  sql("INSERT INTO conversations VALUES ('c','t','CREATIVE','p','m','sys',NULL,1,1,0,NULL)");
  // An empty patch still moves updatedAt past the stored 1 and leaves every other field as it was.
  Json c = okj("update_conversation", R"({"id":"c","patch":{}})");
  EXPECT_GT(c["updatedAt"].get<std::int64_t>(), 1);
  EXPECT_EQ(c["title"], "t");
  EXPECT_EQ(c["systemPrompt"], "sys");

  // A null field leaves its value unchanged, while "" stores an empty string.
  c = okj("update_conversation", R"({"id":"c","patch":{"pinned":true,"systemPrompt":null,"workspace":""}})");
  EXPECT_EQ(c["pinned"], true);
  EXPECT_EQ(c["systemPrompt"], "sys");
  EXPECT_EQ(c["workspace"], "");
  const auto pinned_at = c["pinnedAt"].get<std::int64_t>();
  sql("UPDATE conversations SET pinned_at = 7 WHERE id = 'c'");
  // An array patch is read by position. Here it sets the title, an empty system prompt and
  // provider p2. Pinning a row that is already pinned keeps its pin time of 7.
  c = okj("update_conversation", R"({"id":"c","patch":["T2",null,"",null,true,"m2","p2"]})");
  EXPECT_EQ(c["pinnedAt"], 7);
  EXPECT_EQ(c["title"], "T2");
  EXPECT_EQ(c["systemPrompt"], "");
  EXPECT_EQ(c["provider"], "p2");
  EXPECT_GE(pinned_at, 1);

  c = okj("update_conversation", R"({"id":"c","patch":{"pinned":false}})");
  // Unpinning clears the pin time.
  EXPECT_EQ(c["pinnedAt"], nullptr);
  // A row pinned without a time (an import) gets one on its next update.
  sql("UPDATE conversations SET pinned = 1, pinned_at = NULL WHERE id = 'c'");
  c = okj("update_conversation", R"({"id":"c","patch":{"title":"x"}})");
  EXPECT_TRUE(c["pinnedAt"].is_number());

  // An unknown id answers null and inserts nothing.
  EXPECT_EQ(ok("update_conversation", R"({"id":"nope","patch":{"title":"x"}})"), "null");
  EXPECT_EQ(scalar("SELECT count(*) FROM conversations"), 1);
}

TEST_F(AgentStoreConversations, DeleteTakesMessagesSelectionSummaryAndDraftButKeepsTheAudit) {
  std::string c = new_conversation();
  append(c, "");
  ok("save_preset", R"({"id":"p","name":"n","content":"x"})");
  ok("set_conversation_presets", to_json_text(Json{{"conversationId", c}, {"entries", Json::parse(R"([["p",0,true]])")}}));
  ok("save_compaction", to_json_text(Json{{"conversationId", c}, {"throughMessageId", "m"}, {"summary", "s"}}));
  ok("save_draft", to_json_text(Json{{"conversationId", c}, {"text", "draft"}}));
  // The audit row is written directly, so the deletion below can be shown to leave it in place.
  sql("INSERT INTO tool_audit VALUES ('a','" + c + "','grep','{}',1,3,1)");

  EXPECT_EQ(ok("delete_conversation", to_json_text(Json{{"id", c}})), "null");
  EXPECT_EQ(ok("load_messages", to_json_text(Json{{"conversationId", c}})), "[]");
  EXPECT_EQ(ok("get_draft", to_json_text(Json{{"conversationId", c}})), "null");
  EXPECT_EQ(ok("get_compaction", to_json_text(Json{{"conversationId", c}})), "null");
  EXPECT_EQ(scalar("SELECT count(*) FROM conversation_presets"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM tool_audit"), 1);
  // Deleting or touching an unknown id answers null rather than an error.
  EXPECT_EQ(ok("delete_conversation", R"({"id":"nope"})"), "null");
  EXPECT_EQ(ok("touch_conversation", R"({"id":"nope"})"), "null");
}

TEST_F(AgentStoreConversations, TouchMovesAConversationUpTheList) {
  sql("INSERT INTO conversations VALUES ('old','o','CREATIVE','p','m',NULL,NULL,1,1,0,NULL),"
      " ('new','n','CREATIVE','p','m',NULL,NULL,1,2,0,NULL)");
  EXPECT_EQ(ids_of(okj("list_conversations")), "new,old,");
  // Touching a conversation raises its update time above the newer row's, so it moves to the top
  // of the list.
  ok("touch_conversation", R"({"id":"old"})");
  EXPECT_EQ(ids_of(okj("list_conversations")), "old,new,");
}

class AgentStoreFork : public test::StoreTest {
 protected:
  // Source "S" with path r -> a1 (active, STREAMING with error) -> b, and an
  // inactive variant a0 under r with its own child.
  void SetUp() override {
    test::StoreTest::SetUp();
    // The source conversation is pinned and has presets p1 (sort 5, enabled) and p2 (sort 1,
    // disabled). The message tree is r -> a1 -> b on the active path, and r -> a0 -> a0c off it.
    sql("INSERT INTO conversations VALUES ('S','Trip','AGENT','p','m','sys','/w',1,1,1,5);"
        "INSERT INTO presets VALUES ('p1','n','c',0,1,1), ('p2','n','c',0,1,1);"
        "INSERT INTO conversation_presets VALUES ('S','p1',5,1), ('S','p2',1,0);"
        "INSERT INTO messages VALUES"
        " ('r','S','',0,1,'user','hi',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,NULL,NULL,NULL,10),"
        " ('a0','S','r',0,0,'assistant','old',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,NULL,NULL,NULL,11),"
        " ('a0c','S','a0',0,1,'user','below old',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,NULL,NULL,NULL,12),"
        " ('a1','S','r',1,1,'assistant','new','[]','why','[1]','ERROR','boom','gpt',5,6,7.5,8,9,13),"
        " ('b','S','a1',0,1,'user','next',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,NULL,NULL,NULL,14)");
  }
};

TEST_F(AgentStoreFork, CopiesTheActivePathDownToTheMessageAsOneChain) {
  // Only r and a1, the path down to the given message, are copied, with fresh ids. The copy is
  // unpinned, and its times are t and t + 1. The copy of a1 becomes variant 0, active, DONE and
  // without its error, and keeps its other fields. Presets are copied in sort order, so p2 comes
  // before p1.
  Json c = okj("fork_conversation", R"({"conversationId":"S","messageId":"a1"})");
  EXPECT_EQ(c["title"], "Trip · 分支");
  EXPECT_EQ(c["pinned"], false);
  EXPECT_EQ(c["pinnedAt"], nullptr);
  EXPECT_EQ(c["systemPrompt"], "sys");
  EXPECT_EQ(c["workspace"], "/w");
  EXPECT_EQ(c["mode"], "AGENT");
  EXPECT_EQ(c["createdAt"], c["updatedAt"]);
  const auto t = c["createdAt"].get<std::int64_t>();

  Json msgs = okj("load_messages", to_json_text(Json{{"conversationId", c["id"]}}));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0]["parentId"], "");
  EXPECT_EQ(msgs[0]["content"], "hi");
  EXPECT_EQ(msgs[0]["createdAt"], t);
  EXPECT_EQ(msgs[1]["parentId"], msgs[0]["id"]);
  EXPECT_EQ(msgs[1]["createdAt"], t + 1);
  EXPECT_EQ(msgs[1]["variantIndex"], 0);
  EXPECT_EQ(msgs[1]["active"], true);
  EXPECT_EQ(msgs[1]["status"], "DONE");
  EXPECT_EQ(msgs[1]["errorMessage"], nullptr);
  EXPECT_EQ(msgs[1]["reasoning"], "why");
  EXPECT_EQ(msgs[1]["tps"], 7.5);
  EXPECT_EQ(msgs[1]["tokensOut"], 9);
  EXPECT_EQ(ok("get_conversation_presets", to_json_text(Json{{"conversationId", c["id"]}})),
            R"([["p2",1,false],["p1",5,true]])");
  // The source is unchanged.
  EXPECT_EQ(scalar("SELECT count(*) FROM messages WHERE conversation_id = 'S'"), 5);
}

TEST_F(AgentStoreFork, MessagesOffTheActivePathOrUnknownSourcesGiveNullAndWriteNothing) {
  // a0 and a0c lie off the active path, "zz" is an unknown message and X an unknown conversation.
  // Each gives null, and no conversation row is written.
  for (const char* args : {R"({"conversationId":"S","messageId":"a0"})", R"({"conversationId":"S","messageId":"a0c"})",
                           R"({"conversationId":"S","messageId":"zz"})", R"({"conversationId":"X","messageId":"r"})"}) {
    EXPECT_EQ(ok("fork_conversation", args), "null") << args;
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM conversations"), 1);
  // A given title is kept verbatim, and forking at the root copies one message.
  Json c = okj("fork_conversation", R"({"conversationId":"S","messageId":"r","title":" own "})");
  EXPECT_EQ(c["title"], " own ");
  EXPECT_EQ(okj("load_messages", to_json_text(Json{{"conversationId", c["id"]}})).size(), 1u);
}

TEST_F(AgentStoreFork, AMessageWithTheEmptyIdOnThePathDoesNotMakeTheWalkLoop) {
  // Old data may hold a message whose id is "": its children are the roots again.
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, created_at)"
      " VALUES ('','S','b',0,1,'assistant','x',15)");
  Json c = okj("fork_conversation", R"({"conversationId":"S","messageId":""})");
  ASSERT_TRUE(c.is_object());
  EXPECT_EQ(okj("load_messages", to_json_text(Json{{"conversationId", c["id"]}})).size(), 4u);
}

}  // namespace
}  // namespace pv

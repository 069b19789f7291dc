// The message tree: variants, patches, subtree deletion and the faults mended
// around empty ids and half-done appends.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "lib/host.hpp"
#include "support/agent_store_fixture.hpp"

namespace pv {
namespace {

class AgentStoreTree : public test::StoreTest {
 protected:
  // Each test starts with one fresh conversation whose id is kept in c_.
  void SetUp() override {
    test::StoreTest::SetUp();
    c_ = new_conversation();
  }
  std::string shape() {
    // Renders the loaded tree as "id:variantIndex" followed by + for active or - for inactive,
    // plus a space, e.g. "r:0+ v0:0- ".
    std::string out;
    for (const auto& m : okj("load_messages", to_json_text(Json{{"conversationId", c_}})))
      out += m["id"].get<std::string>() + ":" + std::to_string(m["variantIndex"].get<int>()) +
             (m["active"].get<bool>() ? "+" : "-") + " ";
    return out;
  }
  Json add(const std::string& id, const std::string& parent, std::int64_t at) {
    // A fixed id and createdAt make the shapes and times predictable. The content is "text " plus
    // the id.
    return append(c_, parent, "text " + id, {{"id", id}, {"createdAt", at}});
  }
  std::string c_;
};

TEST_F(AgentStoreTree, VariantsAppendSwitchAndDeleteWithReactivation) {
  Json first = add("r", "", 10);
  // A first child of the empty parent starts at index 0, active and DONE.
  EXPECT_EQ(first["variantIndex"], 0);
  EXPECT_EQ(first["active"], true);
  EXPECT_EQ(first["status"], "DONE");
  add("v0", "r", 20);
  add("v1", "r", 20);
  Json v2 = add("v2", "r", 20);
  EXPECT_EQ(v2["variantIndex"], 2);
  // Each new sibling takes the next index and becomes the only active one: after v0, v1 and v2,
  // only v2:2 is flagged.
  EXPECT_EQ(shape(), "r:0+ v0:0- v1:1- v2:2+ ");

  // Activating v1 clears the flag on every other child of r.
  ok("set_active_variant", to_json_text(Json{{"conversationId", c_}, {"parentId", "r"}, {"messageId", "v1"}}));
  EXPECT_EQ(shape(), "r:0+ v0:0- v1:1+ v2:2- ");
  add("below", "v1", 30);
  // Removes v1 and the message below it. Because v1 was active, a remaining sibling, here v2, is
  // made active again.
  ok("delete_subtree", R"({"messageId":"v1"})");
  EXPECT_EQ(shape(), "r:0+ v0:0- v2:2+ ");
  // The new index follows the highest one left (2), not the sibling count, which is also 2, so v3
  // gets 3.
  EXPECT_EQ(add("v3", "r", 40)["variantIndex"], 3);
  // Deleting an inactive variant changes no flag.
  ok("delete_subtree", R"({"messageId":"v0"})");
  EXPECT_EQ(shape(), "r:0+ v2:2- v3:3+ ");
  // A foreign id leaves every variant of that parent inactive.
  ok("set_active_variant", to_json_text(Json{{"conversationId", c_}, {"parentId", "r"}, {"messageId", "r"}}));
  EXPECT_EQ(shape(), "r:0+ v2:2- v3:3- ");
  // An unknown id answers null rather than an error.
  EXPECT_EQ(ok("delete_subtree", R"({"messageId":"nope"})"), "null");
  // Deleting the root takes everything below it.
  ok("delete_subtree", R"({"messageId":"r"})");
  EXPECT_EQ(shape(), "");
}

TEST_F(AgentStoreTree, AppendSetsTheConversationTimeEvenBackwards) {
  // updated_at is first set well past the append's time.
  sql("UPDATE conversations SET updated_at = 5000 WHERE id = '" + c_ + "'");
  add("r", "", 1000);
  // The conversation time is set to the append's createdAt, 1000, even though 5000 was later.
  EXPECT_EQ(scalar("SELECT updated_at FROM conversations WHERE id = '" + c_ + "'"), 1000);
}

TEST_F(AgentStoreTree, UpdateMessageReplacesOnlyThePatchedFields) {
  add("r", "", 10);
  ok("update_message", R"({"id":"r","patch":{"errorMessage":"e","model":"m","ttftMs":4}})");
  // An explicit null for errorMessage leaves "e" in place, just as leaving a key out does. Only
  // the non-null fields given replace stored values.
  ok("update_message", R"({"id":"r","patch":{"status":"STOPPED","content":"new","errorMessage":null,"tps":12}})");
  Json m = okj("load_messages", to_json_text(Json{{"conversationId", c_}}))[0];
  EXPECT_EQ(m["status"], "STOPPED");
  EXPECT_EQ(m["content"], "new");
  EXPECT_EQ(m["errorMessage"], "e");
  EXPECT_EQ(m["model"], "m");
  EXPECT_EQ(m["ttftMs"], 4);
  EXPECT_EQ(m["createdAt"], 10);
  // tps is written as a double, so 12 comes back as 12.0.
  EXPECT_NE(ok("load_messages", to_json_text(Json{{"conversationId", c_}})).find("\"tps\":12.0"), std::string::npos);
  // Patching an unknown id answers null.
  EXPECT_EQ(ok("update_message", R"({"id":"nope","patch":{"content":"x"}})"), "null");
}

TEST_F(AgentStoreTree, ACycleOfParentLinksDoesNotHangTheSubtreeDeletion) {
  add("a", "", 1);
  add("b", "a", 2);
  add("c", "b", 3);
  add("other", "", 4);
  // Turns a, b and c into a cycle, since a's parent is now c.
  sql("UPDATE messages SET parent_id = 'c' WHERE id = 'a'");
  ok("delete_subtree", R"({"messageId":"b"})");
  // All three messages of the cycle are removed. other keeps index 1 because it was the second
  // child of the empty parent, after a.
  EXPECT_EQ(shape(), "other:1+ ");
}

TEST_F(AgentStoreTree, AnEmptyMessageIdIsNeverStoredNorDescendedFrom) {
  Json m = append(c_, "", "x", {{"id", ""}});
  // An empty id given to append is replaced by a generated 36-character id.
  EXPECT_EQ(m["id"].get<std::string>().size(), 36u);
  // Rows with the empty id can still exist in older files.
  add("r", "", 1);
  std::string other = new_conversation();
  append(other, "", "keep", {{"id", "kept-root"}});
  // Inserted directly, bypassing append, as a row with the empty id under r.
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, created_at)"
      " VALUES ('', '" + c_ + "', 'r', 0, 1, 'user', 'empty', 2)");
  // Only that row is removed. The roots, whose parent id is also empty, are not treated as its
  // children.
  ok("delete_subtree", R"({"messageId":""})");
  EXPECT_EQ(scalar("SELECT count(*) FROM messages WHERE id = ''"), 0);
  // The generated-id root, r and kept-root remain.
  EXPECT_EQ(scalar("SELECT count(*) FROM messages"), 3);
  // Deleting an ancestor of the empty id stops there as well.
  sql("INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, created_at)"
      " VALUES ('', '" + c_ + "', 'r', 0, 1, 'user', 'empty', 2)");
  // Removes r and its empty-id child. The generated-id root and kept-root, in the other
  // conversation, both survive.
  ok("delete_subtree", R"({"messageId":"r"})");
  EXPECT_EQ(scalar("SELECT count(*) FROM messages WHERE id = 'kept-root'"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM messages"), 2);
}

TEST_F(AgentStoreTree, AFailedAppendLeavesTheSiblingsAsTheyWere) {
  add("r", "", 1);
  add("v0", "r", 2);
  add("v1", "r", 3);
  const std::string before = shape();
  const auto updated = scalar("SELECT updated_at FROM conversations WHERE id = '" + c_ + "'");
  Json input = {{"id", "v0"}, {"conversationId", c_}, {"parentId", "r"}, {"role", "user"}, {"content", "dup"},
                {"createdAt", 99}};
  // A duplicate id fails with the engine's own text.
  EXPECT_EQ(err("append_message", to_json_text(Json{{"input", input}})), "UNIQUE constraint failed: messages.id");
  EXPECT_EQ(shape(), before);
  // Sibling flags and the conversation time are unchanged, so the steps done before the failed
  // insert were undone along with it.
  EXPECT_EQ(scalar("SELECT updated_at FROM conversations WHERE id = '" + c_ + "'"), updated);
}

TEST_F(AgentStoreTree, AnUnknownConversationFailsWithTheEngineTextAndChangesNothing) {
  // The foreign key check rejects the unknown conversation, and the engine's message is passed on
  // unchanged.
  EXPECT_EQ(err("append_message", R"({"input":{"conversationId":"nope","parentId":"","role":"user","content":"x"}})"),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(scalar("SELECT count(*) FROM messages"), 0);
  EXPECT_EQ(ok("load_messages", R"({"conversationId":"nope"})"), "[]");
}

TEST(AgentStoreConcurrency, AppendsDispatchedTogetherAllReplyAndNeverInterleave) {
  test::TempDir dir;
  std::ostringstream log;
  auto state = build_app_state(dir.path(), log);
  ASSERT_TRUE(state.ok());
  NullEventSink events;
  Host host(std::move(state).value(), events);
  const auto call = [&](const std::string& name, Json args) {
    // The promise sits in a shared_ptr so the reply callback stays copyable; a std::promise can
    // only be moved.
    auto done = std::make_shared<std::promise<CallAnswer>>();
    auto future = done->get_future();
    // dispatch reports whether the call was accepted. The answer arrives later through the
    // callback.
    EXPECT_TRUE(host.dispatcher().dispatch(name, std::move(args), nullptr,
                                           [done](CallAnswer a) { done->set_value(std::move(a)); }));
    return future;
  };
  // get() blocks until the creation has answered, so the conversation exists before any append is
  // dispatched.
  auto created = call("create_conversation", Json::parse(R"({"input":{"mode":"A","provider":"p","model":"m"}})")).get();
  ASSERT_TRUE(created.ok);
  const std::string c = parse_json(created.json).value()["id"].get<std::string>();

  std::vector<std::future<CallAnswer>> appends, loads;
  // Sends 24 appends to the same empty parent, each followed by a load. All are dispatched before
  // any answer is read.
  for (int i = 0; i < 24; ++i) {
    appends.push_back(call("append_message", Json{{"input", {{"conversationId", c}, {"parentId", ""}, {"role", "user"},
                                                             {"content", std::to_string(i)}}}}));
    loads.push_back(call("load_messages", Json{{"conversationId", c}}));
  }
  std::set<std::int64_t> indexes;
  for (auto& f : appends) {
    auto a = f.get();
    ASSERT_TRUE(a.ok) << a.json;
    indexes.insert(parse_json(a.json).value()["variantIndex"].get<std::int64_t>());
  }
  EXPECT_EQ(indexes.size(), 24u);
  // Twenty-four distinct indexes topped by 23 mean each append got its own index and none was
  // handed out twice.
  EXPECT_EQ(*indexes.rbegin(), 23);
  // Every load saw whole appends: exactly one active variant once there is any.
  for (auto& f : loads) {
    auto a = f.get();
    ASSERT_TRUE(a.ok) << a.json;
    int active = 0;
    auto list = parse_json(a.json).value();
    for (const auto& m : list) active += m["active"].get<bool>() ? 1 : 0;
    EXPECT_EQ(active, list.empty() ? 0 : 1);
  }
  // Waits for the executor work to finish before the host and the sink go out of scope.
  host.executors().join();
}

}  // namespace
}  // namespace pv

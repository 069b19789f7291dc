// Drafts, presets and their selection, summaries, the settings row and the
// tool audit.
#include <gtest/gtest.h>

#include "agent/db/store.hpp"
#include "support/agent_store_fixture.hpp"

namespace pv {
namespace {

using AgentStoreDrafts = test::StoreTest;
using AgentStorePresets = test::StoreTest;
using AgentStoreCompactions = test::StoreTest;
using AgentStoreSettings = test::StoreTest;

// Concatenates unit n times, so n = 0 gives an empty string; for a multi-byte unit the byte length
// is n times the unit's byte size, which lets the cases below be large in bytes but exact in
// characters.
std::string repeat(const std::string& unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// The limit is counted in characters, not bytes: 100000 copies of a 4-byte emoji (400000 bytes)
// are kept whole, while 100001 characters lose the last one, and in the final case that whole
// emoji is dropped rather than cut mid-sequence.
TEST_F(AgentStoreDrafts, TextIsCutAtTheCharacterLimitOnACharacterBoundary) {
  const std::pair<std::string, std::string> cases[] = {
      {repeat("a", 100001), repeat("a", 100000)},
      {repeat("a", 100000), repeat("a", 100000)},
      {repeat("😀", 100000), repeat("😀", 100000)},
      {repeat("中", 100000) + "😀", repeat("中", 100000)},
  };
  // Every case reuses conversation "c", so each save overwrites the previous case's draft before
  // it is read back.
  for (const auto& [text, stored] : cases) {
    ok("save_draft", to_json_text(Json{{"conversationId", "c"}, {"text", text}}));
    EXPECT_EQ(okj("get_draft", R"({"conversationId":"c"})")["text"].get<std::string>(), stored);
  }
}

// Each step depends on the draft state left by the one before, so the order of calls here is
// significant.
TEST_F(AgentStoreDrafts, EmptyTextWithoutARealTitleDeletesAndTitlesFollowTheUpsertRules) {
  // Empty text with a non-blank title still produces a stored row, unlike the blank-title cases
  // further down.
  ok("save_draft", R"({"conversationId":"","text":"","title":"Pending"})");
  Json d = okj("get_draft", R"({"conversationId":""})");
  EXPECT_EQ(d["text"], "");
  EXPECT_EQ(d["title"], "Pending");
  // Omitting the title key leaves the stored title untouched.
  ok("save_draft", R"({"conversationId":"","text":"body"})");
  EXPECT_EQ(okj("get_draft", R"({"conversationId":""})")["title"], "Pending");
  // An explicit empty title replaces the stored one with "", which is reported differently from
  // the null that clear_draft_title leaves.
  ok("save_draft", R"({"conversationId":"","text":"body","title":""})");
  EXPECT_EQ(okj("get_draft", R"({"conversationId":""})")["title"], "");
  // Clearing the title sets it to null but keeps the text.
  ok("clear_draft_title", R"({"conversationId":""})");
  d = okj("get_draft", R"({"conversationId":""})");
  EXPECT_EQ(d["title"], nullptr);
  EXPECT_EQ(d["text"], "body");
  // A title made only of whitespace, including the U+3000 ideographic space, does not count as
  // real, so empty text deletes the row and get_draft answers JSON null.
  ok("save_draft", R"({"conversationId":"","text":"","title":" \u3000"})");
  EXPECT_EQ(ok("get_draft", R"({"conversationId":""})"), "null");
  // The second request has empty text and no title of its own, so the row is deleted even though
  // the stored title was "T".
  ok("save_draft", R"({"conversationId":"x","text":"","title":"T"})");
  ok("save_draft", R"({"conversationId":"x","text":""})");
  EXPECT_EQ(ok("get_draft", R"({"conversationId":"x"})"), "null");
  // Clearing the title of an unknown conversation succeeds without creating a row; the count of 0
  // also confirms that both earlier deletes happened.
  ok("clear_draft_title", R"({"conversationId":"nope"})");
  EXPECT_EQ(scalar("SELECT count(*) FROM drafts"), 0);
}

// Rows are inserted as conversation id, text, updated time and title; the list is expected in
// descending updated time (30, 20, 10), with a missing title written as null.
TEST_F(AgentStoreDrafts, ListIsNewestFirst) {
  sql("INSERT INTO drafts VALUES ('a','1',10,NULL), ('b','2',30,'t'), ('c','3',20,NULL)");
  EXPECT_EQ(ok("list_drafts"),
            R"([{"conversationId":"b","text":"2","updatedAt":30,"title":"t"},{"conversationId":"c","text":"3","updatedAt":20,"title":null},{"conversationId":"a","text":"1","updatedAt":10,"title":null}])");
}

// A new preset gets a generated 36-character id, sort order 0 and equal creation and update times.
TEST_F(AgentStorePresets, SaveCreatesOrUpdatesKeepingTheCreationTime) {
  Json p = okj("save_preset", R"({"name":"n","content":"c"})");
  EXPECT_EQ(p["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(p["sortOrder"], 0);
  EXPECT_EQ(p["createdAt"], p["updatedAt"]);
  // Forcing both timestamps to 1 makes the next save show that the creation time is kept while the
  // update time moves forward.
  sql("UPDATE presets SET created_at = 1, updated_at = 1");
  // Saving with an existing id updates that preset in place, including a negative sort order and
  // empty content.
  Json again = okj("save_preset", to_json_text(Json{{"id", p["id"]}, {"name", "n2"}, {"content", ""}, {"sortOrder", -3}}));
  EXPECT_EQ(again["createdAt"], 1);
  EXPECT_GT(again["updatedAt"].get<std::int64_t>(), 1);
  EXPECT_EQ(again["name"], "n2");
  EXPECT_EQ(again["sortOrder"], -3);
  // An explicitly empty id is used as given instead of being replaced by a generated one, so this
  // creates a second preset whose id is "".
  EXPECT_EQ(okj("save_preset", R"({"id":"","name":"e","content":"c"})")["id"], "");

  // Columns are id, name, content, sort order, created and updated time. Expected order: p (sort
  // -3), "" (0), then y before x, which tie at 5 and differ only in timestamps 1 against 2.
  sql("INSERT INTO presets VALUES ('x','x','x',5,2,2), ('y','y','y',5,1,1)");
  std::string order;
  for (const auto& item : okj("list_presets")) order += item["id"].get<std::string>() + ",";
  EXPECT_EQ(order, p["id"].get<std::string>() + ",,y,x,");
}

// Entries are [preset id, order, flag] triples, and the expected reads show the selection sorted
// by the order value.
TEST_F(AgentStorePresets, SelectionIsReplacedWholeOrNotAtAll) {
  const std::string c = new_conversation();
  sql("INSERT INTO presets VALUES ('p1','a','a',0,1,1), ('p2','b','b',0,1,1)");
  const auto set = [&](const std::string& entries) {
    return call("set_conversation_presets", "{\"conversationId\":\"" + c + "\",\"entries\":" + entries + "}");
  };
  const auto get = [&] { return ok("get_conversation_presets", to_json_text(Json{{"conversationId", c}})); };
  EXPECT_EQ(get(), "[]");
  // Saved as p1 (5) then p2 (-1), but read back with p2 first because -1 sorts before 5.
  EXPECT_TRUE(set(R"([["p1",5,true],["p2",-1,false]])").ok);
  EXPECT_EQ(get(), R"([["p2",-1,false],["p1",5,true]])");

  // A preset repeated in one request fails on the table's UNIQUE constraint, and the SQLite
  // message is returned as the error text.
  auto dup = set(R"([["p1",0,true],["p1",1,true]])");
  EXPECT_EQ(dup.json, "UNIQUE constraint failed: conversation_presets.conversation_id, conversation_presets.preset_id");
  // An unknown preset id fails the foreign key check even though the first entry was valid.
  auto missing = set(R"([["p1",0,true],["nope",1,true]])");
  EXPECT_EQ(missing.json, "FOREIGN KEY constraint failed");
  // An entry missing its third element is rejected.
  EXPECT_FALSE(set(R"([["p1",0]])").ok);
  // After the three failed requests the earlier selection is still intact, so a failed request
  // leaves nothing partly written.
  EXPECT_EQ(get(), R"([["p2",-1,false],["p1",5,true]])");
  // An unknown conversation id also fails the foreign key check.
  EXPECT_EQ(err("set_conversation_presets", R"({"conversationId":"none","entries":[["p1",0,true]]})"),
            "FOREIGN KEY constraint failed");

  // Deleting a preset also removes it from every conversation's selection.
  ok("delete_preset", R"({"id":"p2"})");
  EXPECT_EQ(get(), R"([["p1",5,true]])");
  // An empty array clears the selection.
  EXPECT_TRUE(set("[]").ok);
  EXPECT_EQ(get(), "[]");
  // Deleting an unknown preset is not an error and returns null.
  EXPECT_EQ(ok("delete_preset", R"({"id":"nope"})"), "null");
}

// Each save here builds on the state left by the one before, so the calls must stay in this order.
TEST_F(AgentStoreCompactions, SavingAgainReusesTheCurrentIdUntilDeleted) {
  const std::string c = new_conversation();
  const std::string args = to_json_text(Json{{"conversationId", c}});
  // A conversation without a summary reads as JSON null.
  EXPECT_EQ(ok("get_compaction", args), "null");
  Json first = okj("save_compaction", to_json_text(Json{{"conversationId", c}, {"throughMessageId", "m1"}, {"summary", "s1"}}));
  // The first save stamps creation and update with the same time.
  EXPECT_EQ(first["createdAt"], first["updatedAt"]);
  Json second = okj("save_compaction", to_json_text(Json{{"conversationId", c}, {"throughMessageId", "m2"}, {"summary", "s2"}}));
  // A second save rewrites the same row, keeping its id and creation time; the update time never
  // goes backwards, and the table still holds exactly one row.
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["createdAt"], first["createdAt"]);
  EXPECT_GE(second["updatedAt"].get<std::int64_t>(), first["updatedAt"].get<std::int64_t>());
  EXPECT_EQ(okj("get_compaction", args), second);
  EXPECT_EQ(scalar("SELECT count(*) FROM compactions"), 1);

  // With two rows (after an import) the newer one is current and is rewritten.
  sql("INSERT INTO compactions VALUES ('newer','" + c + "','m','s',1,9999999999999)");
  // The inserted row has a far larger updated time (the last column), which makes it the current
  // one for reads and saves, leaving the older row untouched.
  EXPECT_EQ(okj("get_compaction", args)["id"], "newer");
  EXPECT_EQ(okj("save_compaction", to_json_text(Json{{"conversationId", c}, {"throughMessageId", "m3"}, {"summary", "s3"}}))["id"],
            "newer");

  // After deletion nothing is current, so the next save creates a row with a new id; an empty
  // summary is accepted.
  ok("delete_compaction", args);
  EXPECT_EQ(ok("get_compaction", args), "null");
  EXPECT_NE(okj("save_compaction", to_json_text(Json{{"conversationId", c}, {"throughMessageId", "m"}, {"summary", ""}}))["id"],
            first["id"]);
  // A summary for an unknown conversation fails the foreign key check.
  EXPECT_EQ(err("save_compaction", R"({"conversationId":"nope","throughMessageId":"m","summary":"s"})"),
            "FOREIGN KEY constraint failed");
}

// No settings row exists yet, so the read is JSON null.
TEST_F(AgentStoreSettings, SettingsTextRoundTripsAsAStringAndAuditRowsAccumulate) {
  EXPECT_EQ(ok("get_settings"), "null");
  // The value is stored as text: the second save replaces the first (still one row), and the read
  // returns it as a JSON string, not parsed, even though the first value was valid JSON.
  ok("save_settings", R"({"value":"{\"a\":1}"})");
  ok("save_settings", R"({"value":"not json \"q\""})");
  EXPECT_EQ(ok("get_settings"), R"("not json \"q\"")");
  EXPECT_EQ(scalar("SELECT count(*) FROM settings"), 1);

  // Calling the audit insert directly with identical arguments twice keeps two rows with distinct
  // ids, with false stored as 0.
  ASSERT_TRUE(store::insert_tool_audit(db(), "c", "grep", "{}", false, 12).ok());
  ASSERT_TRUE(store::insert_tool_audit(db(), "c", "grep", "{}", false, 12).ok());
  EXPECT_EQ(scalar("SELECT count(DISTINCT id) FROM tool_audit WHERE ok = 0 AND duration_ms = 12"), 2);
}

}  // namespace
}  // namespace pv

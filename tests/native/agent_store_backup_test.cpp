// The backup file and the imports: exact layout, round trip, strict reading
// with exact messages, all-or-nothing imports and a write that never destroys
// an existing backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <regex>

#include "agent/db/json_reader.hpp"
#include "common/time.hpp"
#include "support/agent_store_fixture.hpp"

namespace pv {
namespace {

// `PV_FIXTURES_DIR` comes from the build and holds the expected backup texts and the chatbox
// export.
const std::filesystem::path kFixtures = std::filesystem::path(PV_FIXTURES_DIR) / "agent";

class AgentStoreBackup : public test::StoreTest {
 protected:
  // Builds the `{"path": ...}` argument taken by the export and import commands.
  std::string path_arg(const std::filesystem::path& p) { return to_json_text(Json{{"path", p.string()}}); }

  // Every row of the backed-up tables, in a stable order, as text.
  std::string dump() {
    // `quote()` renders each column as a SQL literal, so NULL, '' and integer-versus-real values
    // all stay distinct. Each table ends with "--", so an empty database dumps as five "--" lines.
    // Settings has no ORDER BY and is expected to hold at most one row here.
    std::string out;
    for (const char* q :
         {"SELECT quote(id)||quote(title)||quote(mode)||quote(provider)||quote(model)||quote(system_prompt)||"
          "quote(workspace)||quote(created_at)||quote(updated_at)||quote(pinned)||quote(pinned_at) FROM conversations ORDER BY id",
          "SELECT quote(id)||quote(conversation_id)||quote(parent_id)||quote(variant_index)||quote(active)||quote(role)||"
          "quote(content)||quote(attachments)||quote(reasoning)||quote(steps)||quote(status)||quote(error_message)||"
          "quote(model)||quote(thinking_ms)||quote(ttft_ms)||quote(tps)||quote(tokens_in)||quote(tokens_out)||"
          "quote(created_at) FROM messages ORDER BY id",
          "SELECT quote(id)||quote(name)||quote(content)||quote(sort_order)||quote(created_at)||quote(updated_at) "
          "FROM presets ORDER BY id",
          "SELECT quote(id)||quote(conversation_id)||quote(through_message_id)||quote(summary)||quote(created_at)||"
          "quote(updated_at) FROM compactions ORDER BY id",
          "SELECT quote(key)||quote(value) FROM settings"}) {
      // The guard lives for one loop pass, so the lock is held while the statement is prepared and
      // stepped.
      auto g = db().lock();
      auto stmt = db().prepare(q);
      EXPECT_TRUE(stmt.ok()) << stmt.error();
      while (stmt->step().value()) out += stmt->text(0) + "\n";
      out += "--\n";
    }
    return out;
  }

  void fill() {
    // Rows chosen for edge values: a negative createdAt, quotes and CJK in a title, and newline,
    // tab and emoji in content. Roots have an empty parent id, and m2/m3 are two variants under
    // m1. tps is tiny (0.000001), integral (42.0) and huge (1e20). Some columns are NULL. The
    // settings JSON has unsorted keys so that key sorting on export shows.
    sql("INSERT INTO conversations VALUES ('c1','旅行 \"plan\"','AGENT','p','m','sys','/w',-5,20,1,7),"
        " ('c2','second','CREATIVE','p','m',NULL,NULL,10,10,0,NULL);"
        "INSERT INTO messages VALUES"
        " ('m1','c1','',0,1,'user','hi\nthere\t😀',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,NULL,NULL,NULL,1),"
        " ('m2','c1','m1',0,0,'assistant','a','[]','r','[{\"k\":1}]','ERROR','e','gpt',1,2,0.000001,3,4,2),"
        " ('m3','c1','m1',1,1,'assistant','b',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,42.0,NULL,NULL,3),"
        " ('m4','c2','',0,1,'user','x',NULL,NULL,NULL,'DONE',NULL,NULL,NULL,NULL,1e20,NULL,NULL,4);"
        "INSERT INTO presets VALUES ('p1','name','content',2,5,6);"
        "INSERT INTO compactions VALUES ('k1','c1','m2','sum',7,8);"
        "INSERT INTO settings VALUES ('app','{\"z\":{\"b\":1,\"a\":[0.5,1e-7,true]},\"a\":\"x\"}')");
  }
};

TEST_F(AgentStoreBackup, AnEmptyDatabaseExportsTheExactText) {
  const auto target = dir_ / "backup.json";
  // The command answers with the byte count of the file it wrote. exportedAt is the only
  // time-dependent value, so it is reset to 0 before comparing with the fixture.
  const std::string answer = ok("export_backup_to", path_arg(target));
  const std::string text = test::read_file(target);
  EXPECT_EQ(answer, std::to_string(text.size()));
  EXPECT_EQ(std::regex_replace(text, std::regex("\"exportedAt\": [0-9]+"), "\"exportedAt\": 0"),
            test::read_file(kFixtures / "empty-backup.json"));
}

TEST_F(AgentStoreBackup, SettingsThatAreNotJsonAreExportedAsNull) {
  ok("save_settings", R"({"value":"{broken"})");
  const auto target = dir_ / "backup.json";
  ok("export_backup_to", path_arg(target));
  // A settings value that does not parse becomes null. The match also pins settings and version as
  // the last two keys, with two-space indentation.
  EXPECT_NE(test::read_file(target).find("\n  \"settings\": null,\n  \"version\": 1\n}"), std::string::npos);
}

TEST_F(AgentStoreBackup, RecordsAreWrittenInBackupFormWithSortedKeys) {
  fill();
  const auto target = dir_ / "backup.json";
  ok("export_backup_to", path_arg(target));
  const std::string text = test::read_file(target);
  EXPECT_NE(text.find("  \"messages\": [\n    {\n      \"active\": true,\n      \"attachments\": null,\n"
                      "      \"content\": \"hi\\nthere\\t😀\",\n"),
            std::string::npos)
      << text;
  // Number forms traced: 0.000001 prints as 1e-6, 42.0 keeps its ".0", and 1e20 prints as 1e+20.
  EXPECT_NE(text.find("\"tps\": 1e-6,"), std::string::npos);
  EXPECT_NE(text.find("\"tps\": 42.0,"), std::string::npos);
  EXPECT_NE(text.find("\"tps\": 1e+20,"), std::string::npos);
  // Keys are sorted, so in a message "active" comes first and "variantIndex" last. In a
  // conversation "createdAt" comes first and "workspace" last.
  EXPECT_NE(text.find("      \"variantIndex\": 0\n    },"), std::string::npos);
  EXPECT_NE(text.find("  \"settings\": {\n    \"a\": \"x\",\n    \"z\": {\n      \"a\": [\n        0.5,\n        1e-7,\n        true\n      ],\n      \"b\": 1\n    }\n  },"),
            std::string::npos)
      << text;
  // Conversations by creation time, each beginning with createdAt and ending with workspace.
  EXPECT_LT(text.find("\"id\": \"c1\""), text.find("\"id\": \"c2\""));
  EXPECT_NE(text.find("    {\n      \"createdAt\": -5,\n"), std::string::npos);
  EXPECT_NE(text.find("      \"workspace\": \"/w\"\n    },"), std::string::npos);
}

TEST_F(AgentStoreBackup, ExportThenImportReproducesEveryRowAndASecondImportSkipsAll) {
  fill();
  const auto file = dir_ / "backup.json";
  ok("export_backup_to", path_arg(file));
  const std::string original = dump();

  test::TempDir other_dir;
  std::ostringstream log;
  // A second app state on its own empty directory is swapped into `state_`, so the same helpers
  // act on it. It is swapped back at the end so the fixture tears down its own state.
  auto other = build_app_state(other_dir.path(), log);
  ASSERT_TRUE(other.ok());
  std::swap(state_, other.value());
  EXPECT_EQ(ok("import_backup_from", path_arg(file)), R"({"conversations":2,"messages":4,"presets":1,"skipped":0})");
  const std::string restored = dump();
  // The settings row comes back compact with sorted keys.
  EXPECT_EQ(restored.substr(0, restored.find("'app'")), original.substr(0, original.find("'app'")));
  EXPECT_NE(restored.find(R"('app''{"a":"x","z":{"a":[0.5,1e-7,true],"b":1}}')"), std::string::npos) << restored;
  // Importing the same file again adds nothing, reports 6 skipped rows and leaves every row
  // unchanged.
  EXPECT_EQ(ok("import_backup_from", path_arg(file)), R"({"conversations":0,"messages":0,"presets":0,"skipped":6})");
  EXPECT_EQ(dump(), restored);
  std::swap(state_, other.value());
}

TEST_F(AgentStoreBackup, ReadAndParseFaultsGiveTheirExactMessagesAndTouchNothing) {
  std::filesystem::create_directories(dir_ / "folder");
  // Errors from the JSON reader carry a line and column. A UTF-8 BOM is not skipped and fails at
  // column 1. UTF-16 bytes fail UTF-8 decoding first and get the read-failure prefix instead. 128
  // nested arrays exceed the depth limit, while 127 pass below.
  const std::pair<std::string, std::string> files[] = {
      {"", "不是合法的 JSON：EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "不是合法的 JSON：expected value at line 1 column 1"},
      {std::string("{\0\"", 3), "不是合法的 JSON：key must be a string at line 1 column 2"},
      {"\xFF\xFE{\x00}\x00", "读取失败：stream did not contain valid UTF-8"},
      {"{\"a\": [1,", "不是合法的 JSON：EOF while parsing a value at line 1 column 9"},
      {"{}{}", "不是合法的 JSON：trailing characters at line 1 column 3"},
      {"{\n  \"a\": tru }", "不是合法的 JSON：expected ident at line 2 column 11"},
      {"[1,]", "不是合法的 JSON：trailing comma at line 1 column 4"},
      {"{\"a\" 1}", "不是合法的 JSON：expected `:` at line 1 column 6"},
      {"[01]", "不是合法的 JSON：invalid number at line 1 column 3"},
      {"[1e999]", "不是合法的 JSON：number out of range at line 1 column 6"},
      {"[\"\\x\"]", "不是合法的 JSON：invalid escape at line 1 column 4"},
      {"[\"\\udc00\"]", "不是合法的 JSON：lone leading surrogate in hex escape at line 1 column 8"},
      {"[\"a\nb\"]", "不是合法的 JSON：control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {std::string(128, '[') + std::string(128, ']'), "不是合法的 JSON：recursion limit exceeded at line 1 column 128"},
  };
  int n = 0;
  for (const auto& [content, message] : files) {
    const auto path = dir_ / ("f" + std::to_string(n++));
    test::write_file(path, content);
    EXPECT_EQ(err("import_backup_from", path_arg(path)), message) << content;
  }
  // Operating-system failures carry their "(os error N)" suffix.
  EXPECT_EQ(err("import_backup_from", path_arg(dir_ / "missing.json")), "读取失败：No such file or directory (os error 2)");
  EXPECT_EQ(err("import_backup_from", path_arg(dir_ / "folder")), "读取失败：Is a directory (os error 21)");
  // The chatbox import reads its file the same way and fails with the same message.
  EXPECT_EQ(err("import_chatbox_from", to_json_text(Json{{"path", (dir_ / "f0").string()}, {"provider", "p"}, {"model", "m"}})),
            "不是合法的 JSON：EOF while parsing a value at line 1 column 0");

  // Accepted: 127 levels, white space around the value, a value that is not an object.
  const std::pair<std::string, std::string> accepted[] = {
      {std::string(127, '[') + std::string(127, ']'), R"({"conversations":0,"messages":0,"presets":0,"skipped":0})"},
      {" \r\n\t{} \n\n ", R"({"conversations":0,"messages":0,"presets":0,"skipped":0})"},
      {R"({"conversations":"nope","presets":[{"id":"p","name":"a"},{"id":"p2","name":"b","name":"c"},{"name":"x"}]})",
       R"({"conversations":0,"messages":0,"presets":2,"skipped":0})"},
  };
  for (const auto& [content, stats] : accepted) {
    const auto path = dir_ / ("a" + std::to_string(n++));
    test::write_file(path, content);
    EXPECT_EQ(ok("import_backup_from", path_arg(path)), stats) << content;
  }
  EXPECT_NE(ok("list_presets").find("\"id\":\"p2\",\"name\":\"c\""), std::string::npos);
}

TEST_F(AgentStoreBackup, ImportedFieldsFollowTheValueRulesAndEmptyMessageIdsArePassedOver) {
  const auto path = dir_ / "in.json";
  // Traced: the conversation with a numeric id is dropped without being counted. createdAt 1.5 and
  // 9223372036854775808 (one past the int64 maximum) are replaced by the current time. `pinned` 1
  // is not `true`, variantIndex 5.0 becomes 0, and the message with an empty id is passed over.
  // Missing fields get the defaults checked below, and an integer tps is stored as the real 3.0.
  test::write_file(path, R"({"conversations":[{"id":"c","createdAt":1.5,"pinned":1},{"id":5}],
    "messages":[{"id":"","conversationId":"c"},{"id":"m","conversationId":"c","variantIndex":5.0,"tps":3,
                 "createdAt":9223372036854775808,"active":false}],
    "compactions":[{"id":"k","conversationId":"c"}]})");
  const auto before = static_cast<std::int64_t>(now_ms());
  EXPECT_EQ(ok("import_backup_from", path_arg(path)), R"({"conversations":1,"messages":1,"presets":0,"skipped":0})");
  Json c = okj("find_conversation", R"({"id":"c"})");
  EXPECT_EQ(c["title"], "导入的会话");
  EXPECT_EQ(c["mode"], "CREATIVE");
  EXPECT_EQ(c["provider"], "CUSTOM");
  EXPECT_EQ(c["model"], "");
  EXPECT_EQ(c["pinned"], false);
  EXPECT_GE(c["createdAt"].get<std::int64_t>(), before);
  Json m = okj("load_messages", R"({"conversationId":"c"})");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["id"], "m");
  EXPECT_EQ(m[0]["variantIndex"], 0);
  EXPECT_EQ(m[0]["active"], false);
  EXPECT_EQ(m[0]["role"], "user");
  EXPECT_GE(m[0]["createdAt"].get<std::int64_t>(), before);
  EXPECT_NE(ok("load_messages", R"({"conversationId":"c"})").find("\"tps\":3.0"), std::string::npos);
  EXPECT_EQ(okj("get_compaction", R"({"conversationId":"c"})")["summary"], "");
}

TEST_F(AgentStoreBackup, ARepeatedSectionKeyKeepsOnlyItsLastValue) {
  const auto path = dir_ / "in.json";
  // Each repeated section key keeps its last value: messages m2, presets 5, which is not an array
  // and so imports nothing, and settings null.
  test::write_file(path, R"({"conversations":[{"id":"c"}],"messages":[{"id":"m1","conversationId":"c"}],
    "messages":[{"id":"m2","conversationId":"c"}],"presets":[{"id":"p"}],"presets":5,"settings":{"a":1},"settings":null})");
  EXPECT_EQ(ok("import_backup_from", path_arg(path)), R"({"conversations":1,"messages":1,"presets":0,"skipped":0})");
  EXPECT_EQ(okj("load_messages", R"({"conversationId":"c"})")[0]["id"], "m2");
  EXPECT_EQ(ok("get_settings"), "null");
}

TEST_F(AgentStoreBackup, AMessageOfAConversationThatExistsNowhereRollsTheWholeImportBack) {
  const auto path = dir_ / "in.json";
  // The import runs as one unit. The unknown conversation fails the foreign key, and the preset,
  // settings and conversation written before it are undone too, as the all-empty dump shows.
  test::write_file(path, R"({"presets":[{"id":"p"}],"settings":{"a":1},"conversations":[{"id":"c"}],
    "messages":[{"id":"m","conversationId":"ghost"}]})");
  EXPECT_EQ(err("import_backup_from", path_arg(path)), "FOREIGN KEY constraint failed");
  EXPECT_EQ(dump(), "--\n--\n--\n--\n--\n");
  // A variant slot already taken by another id fails the same way.
  fill();
  const std::string filled = dump();
  // m3 already holds the slot (c1, m1, 1), so "other" breaks the uniqueness rule. The "new"
  // conversation inserted with it is rolled back as well.
  test::write_file(path, R"({"conversations":[{"id":"new"}],"messages":[{"id":"other","conversationId":"c1","parentId":"m1","variantIndex":1}]})");
  EXPECT_EQ(err("import_backup_from", path_arg(path)),
            "UNIQUE constraint failed: messages.conversation_id, messages.parent_id, messages.variant_index");
  EXPECT_EQ(dump(), filled);
}

TEST_F(AgentStoreBackup, AFailedExportKeepsTheExistingFileAndLeavesNoTemporaryFile) {
  const auto target = dir_ / "backup.json";
  test::write_file(target, "previous backup");
  // A missing parent folder fails the write before the existing target is touched.
  EXPECT_EQ(err("export_backup_to", path_arg(dir_ / "no/such/folder/b.json")),
            "写入失败：No such file or directory (os error 2)");

  // Make the write itself fail part-way: the file-size limit stops it.
  struct rlimit old {};
  // RLIMIT_FSIZE of 16 bytes makes the write fail with EFBIG. Exceeding it would otherwise raise
  // SIGXFSZ, which kills the process by default, so that signal is ignored. Both are restored
  // before any assertion so that later steps do not run under the limit.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto previous_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto answer = call("export_backup_to", path_arg(target));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous_handler);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, "写入失败：File too large (os error 27)");
  // The failed write left the earlier content of the target unchanged.
  EXPECT_EQ(test::read_file(target), "previous backup");

  const std::string size = ok("export_backup_to", path_arg(target));
  EXPECT_EQ(size, std::to_string(std::filesystem::file_size(target)));
  std::size_t entries = 0;
  // Counts directory entries other than the database and files whose names start with plumvale.db.
  // Only backup.json may remain, so the failed export left no partial file behind.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) entries += e.path().filename() != "plumvale.db" &&
                                                                                  e.path().filename().string().rfind("plumvale.db", 0) != 0;
  EXPECT_EQ(entries, 1u);
}

TEST_F(AgentStoreBackup, ChatboxConversationsBecomeLinearThreads) {
  const std::string args = to_json_text(
      Json{{"path", (kFixtures / "chatbox-export.json").string()}, {"provider", "deepseek"}, {"model", "chat"}});
  const auto before = static_cast<std::int64_t>(now_ms());
  // The fixture yields 4 conversations and 4 messages, with 2 entries skipped.
  EXPECT_EQ(ok("import_chatbox_from", args), R"({"conversations":4,"messages":4,"presets":0,"skipped":2})");
  std::map<std::string, Json> by_title;
  for (const auto& c : okj("list_conversations")) by_title[c["title"].get<std::string>()] = c;
  ASSERT_EQ(by_title.size(), 4u);
  ASSERT_TRUE(by_title.count("旅行计划") && by_title.count("Only a title") && by_title.count("") &&
              by_title.count("导入的会话"));
  const Json trip = by_title["旅行计划"];
  EXPECT_EQ(trip["provider"], "deepseek");
  EXPECT_EQ(trip["mode"], "CREATIVE");
  const auto t = trip["createdAt"].get<std::int64_t>();
  EXPECT_GE(t, before);
  EXPECT_EQ(trip["updatedAt"], t);
  Json msgs = okj("load_messages", to_json_text(Json{{"conversationId", trip["id"]}}));
  ASSERT_EQ(msgs.size(), 3u);
  const char* contents[] = {"去哪里？", "no role means user", " 京都 \n"};
  const char* roles[] = {"user", "user", "assistant"};
  // A chatbox thread becomes one chain. Each parent is the message before it, variantIndex equals
  // the position k, and createdAt is the conversation's time plus k. Content is kept untrimmed, a
  // missing role becomes user, the model comes from the arguments and the status is DONE.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(msgs[k]["content"], contents[k]);
    EXPECT_EQ(msgs[k]["role"], roles[k]);
    EXPECT_EQ(msgs[k]["variantIndex"], k);
    EXPECT_EQ(msgs[k]["createdAt"], t + static_cast<std::int64_t>(k));
    EXPECT_EQ(msgs[k]["parentId"], k == 0 ? Json("") : msgs[k - 1]["id"]);
    EXPECT_EQ(msgs[k]["model"], "chat");
    EXPECT_EQ(msgs[k]["status"], "DONE");
  }
  const auto empty_path = dir_ / "none.json";
  // `conversations` given as an object instead of an array imports nothing and is not an error.
  test::write_file(empty_path, R"({"conversations":{}})");
  EXPECT_EQ(ok("import_chatbox_from", to_json_text(Json{{"path", empty_path.string()}, {"provider", "p"}, {"model", "m"}})),
            R"({"conversations":0,"messages":0,"presets":0,"skipped":0})");
}

}  // namespace
}  // namespace pv

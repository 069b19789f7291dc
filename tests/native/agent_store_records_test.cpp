// Result records written byte for byte and argument records read strictly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "agent/db/records.hpp"
#include "support/agent_store_fixture.hpp"

namespace pv {
namespace {

using AgentStoreRecordsCmd = test::StoreTest;

TEST(AgentStoreRecords, DoublesAreWrittenShortestWithTheirNotationRules) {
  // Whole numbers keep ".0". Plain decimals are used from 1e-5 up to 1e15, and exponent form
  // outside that range, with "+" only on positive exponents: 1e16 gives "1e+16" and 1e-6 gives
  // "1e-6". Digits are the shortest that read back to the same double, hence 0.30000000000000004.
  const std::pair<double, const char*> cases[] = {
      {42, "42.0"},        {0.5, "0.5"},           {0.0, "0.0"},
      {-0.0, "-0.0"},      {1e15, "1000000000000000.0"}, {1e16, "1e+16"},
      {2e16, "2e+16"},     {1.25e20, "1.25e+20"},  {1e-5, "0.00001"},
      {1e-6, "1e-6"},      {1.5e-7, "1.5e-7"},     {0.0123, "0.0123"},
      {-3.75, "-3.75"},    {123456.789, "123456.789"}, {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},  {1.7976931348623157e308, "1.7976931348623157e+308"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    store::append_double(out, value);
    EXPECT_EQ(out, text) << value;
  }
  // NaN and both infinities have no JSON number form, so they are written as null.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    std::string out;
    store::append_opt_double(out, bad);
    EXPECT_EQ(out, "null");
  }
}

TEST(AgentStoreRecords, BackupRecordsAreWrittenWithTheKeysOfTheSortedValue) {
  store::Message m;
  m.id = "m";
  m.conversation_id = "c";
  m.content = "x\ny";
  m.status = "DONE";
  m.tps = 1e-7;
  m.tokens_in = 3;
  m.reasoning = "r";
  store::Conversation c;
  c.id = "c";
  c.title = "中";
  c.pinned = true;
  c.pinned_at = -1;
  c.workspace = "/w";
  store::Preset p{"p", "n", "c", -2, 1, 2};
  store::Compaction k{"k", "c", "m", "s", 3, 4};
  // The streamed backup record at indent 0 must equal the pretty-printed Json form. Both writers
  // must therefore agree on keys, order, escapes and number text, including the newline, the
  // non-ASCII title, -1 and 1e-7 above.
  const auto same = [](const auto& record) {
    std::string streamed;
    store::append_backup_record(streamed, record, 0);
    EXPECT_EQ(streamed, store::pretty_json_text(store::backup_form(record)));
  };
  same(m);
  same(c);
  same(p);
  same(k);
}

TEST_F(AgentStoreRecordsCmd, MessageRecordCarriesEveryKeyInOrderWithExactEscapes) {
  std::string c = new_conversation();
  // Content with a quote, backslash, newline, tab, control byte 0x1f, slash, non-ASCII text and
  // DEL, plus a negative createdAt.
  Json m = append(c, "", "a\"b\\c\n\t\x1f/中文\x7f", {{"id", "m1"}, {"createdAt", -5}});
  ASSERT_EQ(ok("update_message", R"({"id":"m1","patch":{"tps":0.000001,"tokensIn":3}})"), "null");
  // Keys come in a fixed order, with null for unset fields. Only the quote, backslash, \n, \t and
  // the 0x1f control byte are escaped; '/', non-ASCII text and 0x7f are written raw, and 0.000001
  // becomes 1e-6.
  EXPECT_EQ(ok("load_messages", to_json_text(Json{{"conversationId", c}})),
            "[{\"id\":\"m1\",\"conversationId\":\"" + c +
                "\",\"parentId\":\"\",\"variantIndex\":0,\"active\":true,\"role\":\"user\","
                "\"content\":\"a\\\"b\\\\c\\n\\t\\u001f/中文\x7f\",\"attachments\":null,\"reasoning\":null,"
                "\"steps\":null,\"status\":\"DONE\",\"errorMessage\":null,\"model\":null,\"thinkingMs\":null,"
                "\"ttftMs\":null,\"tps\":1e-6,\"tokensIn\":3,\"tokensOut\":null,\"createdAt\":-5}]");
}

TEST_F(AgentStoreRecordsCmd, ConversationRecordWritesAbsentValuesAsNull) {
  std::string text = ok("create_conversation", R"({"input":{"mode":"CREATIVE","provider":"p","model":"m"}})");
  auto c = parse_json(text).value();
  // Unset optional fields are null, the default title is used, updatedAt equals createdAt and
  // pinned starts false.
  EXPECT_EQ(text, "{\"id\":\"" + c["id"].get<std::string>() +
                      "\",\"title\":\"新对话\",\"mode\":\"CREATIVE\",\"provider\":\"p\",\"model\":\"m\","
                      "\"systemPrompt\":null,\"workspace\":null,\"createdAt\":" +
                      std::to_string(c["createdAt"].get<std::int64_t>()) + ",\"updatedAt\":" +
                      std::to_string(c["createdAt"].get<std::int64_t>()) + ",\"pinned\":false,\"pinnedAt\":null}");
  // Generated ids are 36 characters long.
  EXPECT_EQ(c["id"].get<std::string>().size(), 36u);
}

TEST_F(AgentStoreRecordsCmd, ArgumentRecordsAreReadByKeyOrPositionWithClearComplaints) {
  struct Case {
    const char* command;
    const char* args;
    const char* complaint;  // empty: accepted
  };
  // An object argument is read by key and an array by position. An array must list every field,
  // six for NewConversation: fewer gives "with N elements" and more gives "expected fewer
  // elements". Integer fields refuse any float, even 5.0 and 1e3 (shown as 1000.0), as well as
  // values past the i64 range. Keys match case-sensitively, and limit must be a non-negative whole
  // number.
  const Case cases[] = {
      {"create_conversation", R"({"input":{}})", "`input` for command `create_conversation`: missing field `mode`"},
      {"create_conversation", R"({"input":{"mode":"A","provider":null,"model":"m"}})", "invalid type: null, expected a string"},
      {"create_conversation", R"({"input":{"mode":"A","provider":"p","model":"m","title":null,"systemPrompt":null}})", ""},
      {"create_conversation", R"({"input":["A","p","m",null,null,null]})", ""},
      {"create_conversation", R"({"input":["A","p","m"]})", "invalid length 3, expected struct NewConversation with 6 elements"},
      {"create_conversation", R"({"input":["A","p","m",null,null,null,null]})", "invalid length 7, expected fewer elements"},
      {"create_conversation", R"({"input":"A"})", "invalid type: string \"A\", expected struct NewConversation"},
      {"create_conversation", R"({"input":null})", "`input`"},
      {"create_conversation", R"({})", "`input`"},
      {"update_conversation", R"({"id":"x","patch":{"pinned":1}})", "invalid type: integer `1`, expected a boolean"},
      {"update_conversation", R"({"id":"x","patch":[null]})", "invalid length 1, expected struct ConversationPatch with 7 elements"},
      {"update_conversation", R"({"id":"x","patch":true})", "invalid type: boolean `true`, expected struct ConversationPatch"},
      {"append_message", R"({"input":{"content":5}})", "invalid type: integer `5`, expected a string"},
      {"append_message", R"({"input":{"role":1,"parentId":2,"conversationId":"c","content":""}})", "integer `2`"},
      {"append_message", R"({"input":{"ConversationId":"c","parentId":"","role":"u","content":""}})", "missing field `conversationId`"},
      {"append_message", R"({"input":{"conversationId":"c","parentId":"","role":"u","content":"","createdAt":5.0}})",
       "invalid type: floating point `5.0`, expected i64"},
      {"append_message", R"({"input":{"conversationId":"c","parentId":"","role":"u","content":"","createdAt":1e3}})",
       "invalid type: floating point `1000.0`, expected i64"},
      {"append_message", R"({"input":{"conversationId":"c","parentId":"","role":"u","content":"","createdAt":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"append_message", R"({"input":[null,"c",""]})", "invalid length 3, expected struct NewMessage with 11 elements"},
      {"update_message", R"({"id":"x","patch":{"tokensOut":12.5}})", "invalid type: floating point `12.5`, expected i64"},
      {"update_message", R"({"id":"x","patch":{"tps":"1"}})", "invalid type: string \"1\", expected f64"},
      {"update_message", R"({"id":"x","patch":[]})", "invalid length 0, expected struct MessagePatch with 12 elements"},
      {"update_message", R"({"id":"x","patch":{}})", ""},
      {"update_message", R"({"patch":{}})", "`id` for command `update_message`"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":[["p",1]]})", "invalid length 2, expected a tuple of size 3"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":[["p","1",true]]})", "invalid type: string \"1\", expected i64"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":[["p",1,null]]})", "invalid type: null, expected a boolean"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":[{"id":"p"}]})", "invalid type: map, expected a tuple of size 3"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":[["p",1,true,4]]})", "invalid length 4, expected fewer elements"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":{}})", "invalid type: map, expected a sequence"},
      {"set_conversation_presets", R"({"conversationId":"c","entries":null})", "`entries`"},
      {"search_conversations", R"({"query":"a","limit":-1})", "`limit`"},
      {"search_conversations", R"({"query":"a","limit":2.5})", "`limit`"},
      {"search_conversations", R"({"query":"a","limit":5.0})", "`limit`"},
      {"save_preset", R"({"name":"n","content":"c","sortOrder":1.5})", "`sortOrder`"},
      {"save_draft", R"({"conversationId":"c","text":null})", "`text`"},
  };
  // Counts conversations plus messages, so a row stored by any refused call would show up.
  const auto rows_before = scalar("SELECT (SELECT count(*) FROM conversations) + (SELECT count(*) FROM messages)");
  for (const auto& c : cases) {
    auto a = call(c.command, c.args);
    // An empty complaint marks a call that must be accepted.
    if (*c.complaint == '\0') {
      EXPECT_TRUE(a.ok) << c.args << " -> " << a.json;
      continue;
    }
    EXPECT_FALSE(a.ok) << c.args;
    // The complaint only has to appear somewhere in the answer, so a short fragment such as
    // "`limit`" is enough.
    EXPECT_NE(a.json.find(c.complaint), std::string::npos) << c.args << " -> " << a.json;
    // Every refusal also names the command it came from.
    EXPECT_NE(a.json.find(std::string("command `") + c.command + "`"), std::string::npos) << a.json;
  }
  // Only the two accepted creations were stored; no refused call touched the store.
  EXPECT_EQ(scalar("SELECT (SELECT count(*) FROM conversations) + (SELECT count(*) FROM messages)"), rows_before + 2);
}

TEST_F(AgentStoreRecordsCmd, AppInfoReportsVersionFolderAndDatabasePath) {
  auto info = okj("app_info");
  EXPECT_EQ(info["version"], "1.0.15");
  EXPECT_EQ(info["dataDir"], dir_.str());
  EXPECT_EQ(info["dbPath"], dir_.str() + "/plumvale.db");
  std::string keys;
  for (auto& [k, v] : info.items()) keys += k + ",";
  // Checks both which keys appear and the order in which they are iterated.
  EXPECT_EQ(keys, "version,dataDir,dbPath,");
}

// The headless runner reaches the same commands and prints the answer text.
TEST(AgentStoreCmd, HeadlessRunnerAnswersStoreCommands) {
  test::TempDir dir;
  const auto run = [&](const std::string& args, int* status) {
    // The data folder is single-quoted for the shell and stderr is dropped, so only the answer
    // text is compared.
    const std::string cmd = std::string(PV_CMD_PATH) + " --data-dir '" + dir.str() + "' " + args + " 2>/dev/null";
    // When popen fails the status is -1. Otherwise pclose returns a wait status, hence WEXITSTATUS
    // below.
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
    *status = pipe ? ::pclose(pipe) : -1;
    return out;
  };
  int status = 0;
  // Each answer is printed with a trailing newline, and success exits with 0.
  EXPECT_EQ(run("list_conversations", &status), "[]\n");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // An empty conversation id finds no draft and prints null.
  EXPECT_EQ(run("get_draft '{\"conversationId\":\"\"}'", &status), "null\n");
  const std::string refusal = run("find_conversation '{}'", &status);
  // A refused call exits with status 1 and prints a complaint naming the missing `id`.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(refusal.find("`id`"), std::string::npos) << refusal;
}

TEST(AgentStoreAppInfo, DatabasePathJoinsWithOneSlashAndPathsBecomeText) {
  CommandTable table;
  register_agent_store_commands(table);
  // The database path gets exactly one slash whether or not the folder ends in one, and "." stays
  // relative. A folder whose bytes are not UTF-8 is reported in its converted text form, and the
  // path is built from that same text.
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"/data/plumvale", {"/data/plumvale", "/data/plumvale/plumvale.db"}},
      {"/data/plumvale/", {"/data/plumvale/", "/data/plumvale/plumvale.db"}},
      {".", {".", "./plumvale.db"}},
      {"/data/\xff\xfe", {"/data/\xEF\xBF\xBD\xEF\xBF\xBD", "/data/\xEF\xBF\xBD\xEF\xBF\xBD/plumvale.db"}},
  };
  for (const auto& [dir, expected] : cases) {
    AppState state;
    state.data_dir = dir;
    CommandContext ctx;
    ctx.state = &state;
    // Runs the command directly with a context that holds only the state, with no host or
    // executor.
    auto answer = Dispatcher::run(*table.find("app_info"), Json::object(), ctx);
    ASSERT_TRUE(answer.ok) << answer.json;
    std::string want = "{\"version\":\"1.0.15\",\"dataDir\":";
    // Building the expected text with the same string writer keeps its escaping identical to the
    // answer's.
    append_json_string(want, expected.first);
    want += ",\"dbPath\":";
    append_json_string(want, expected.second);
    EXPECT_EQ(answer.json, want + "}");
  }
}

TEST_F(AgentStoreRecordsCmd, StoredTextThatIsNotUtf8FailsTheReadInsteadOfBreakingTheAnswer) {
  // Stores a title whose bytes are not valid UTF-8. Reading column 1 then fails with a conversion
  // error instead of sending broken text.
  sql("INSERT INTO conversations VALUES ('c', CAST(X'FF41' AS TEXT),'CREATIVE','p','m',NULL,NULL,1,1,0,NULL)");
  EXPECT_EQ(err("list_conversations"), "Conversion error from type Text at index: 1, invalid utf-8 sequence");
  // With the title fixed, a text value in created_at, column 7, fails the read with a column type
  // error.
  sql("UPDATE conversations SET title = 't', created_at = 'soon' WHERE id = 'c'");
  EXPECT_EQ(err("find_conversation", R"({"id":"c"})"), "Invalid column type Text at index: 7, name: created_at");
}

TEST(AgentStoreTable, TheThirtyOneCommandsRunAsTasksWithTheState) {
  CommandTable table;
  register_agent_store_commands(table);
  const char* names[] = {
      "app_info", "list_conversations", "find_conversation", "create_conversation", "update_conversation",
      "delete_conversation", "touch_conversation", "fork_conversation", "load_messages", "append_message",
      "update_message", "set_active_variant", "delete_subtree", "search_conversations", "save_settings",
      "get_settings", "delete_compaction", "save_compaction", "get_compaction", "set_conversation_presets",
      "get_conversation_presets", "delete_preset", "save_preset", "list_presets", "list_drafts",
      "clear_draft_title", "save_draft", "get_draft", "export_backup_to", "import_backup_from",
      "import_chatbox_from"};
  // Equal sizes mean the table holds no command beyond the 31 listed.
  EXPECT_EQ(table.size(), std::size(names));
  for (const char* name : names) {
    const CommandSpec* spec = table.find(name);
    ASSERT_NE(spec, nullptr) << name;
    // Every store command runs as a task and needs the app state.
    EXPECT_EQ(spec->runs, RunsOn::Task) << name;
    EXPECT_TRUE(spec->needs_state) << name;
  }
}

}  // namespace
}  // namespace pv

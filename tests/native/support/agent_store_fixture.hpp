/*
 * Gives each test a fresh app state built in its own temporary folder, with only the
 * assistant-store commands registered in a private table. Tests call commands by name with JSON
 * argument text. call finds the spec and hands it to the dispatcher with a context that points at
 * the state, and ok, okj and err add expectations on top of it. sql and scalar use the same
 * database connection under its lock, so tests can seed or inspect rows that the commands then
 * see.
 */
#pragma once
// A real assistant database in a temporary folder and the store's commands,
// run through the dispatcher on the calling thread.
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/json.hpp"
#include "lib/app_state.hpp"
#include "lib/command_areas.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"
#include "temp_dir.hpp"

namespace pv::test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ostringstream log;
    // The setup log is kept local and dropped; only the error text reaches the test output.
    auto state = build_app_state(dir_.path(), log);
    // An ASSERT in SetUp stops the test before state_ is used when the state cannot be built.
    ASSERT_TRUE(state.ok()) << state.error();
    state_ = std::move(state).value();
    // Only this table is searched by call, so commands outside the agent store answer "no
    // command".
    register_agent_store_commands(table_);
  }
  // Releases the state, and with it the database, before the temporary folder that holds it is
  // removed.
  void TearDown() override { state_.reset(); }

  CallAnswer call(const std::string& name, const std::string& args_json = "{}") {
    auto args = parse_json(args_json);
    EXPECT_TRUE(args.ok()) << args_json;
    const CommandSpec* spec = table_.find(name);
    EXPECT_NE(spec, nullptr) << name;
    // The expectation above already failed; this answer keeps the caller going without
    // dereferencing a null spec.
    if (!spec) return {false, "no command"};
    CommandContext ctx;
    ctx.state = state_.get();
    // Unparsable argument text still reaches the command as an empty Json, so the command's own
    // failure shows beside the expectation.
    return Dispatcher::run(*spec, args.ok() ? args.value() : Json(), ctx);
  }
  // The answer text of a call that must succeed.
  std::string ok(const std::string& name, const std::string& args_json = "{}") {
    auto a = call(name, args_json);
    EXPECT_TRUE(a.ok) << name << " " << args_json << " -> " << a.json;
    return a.json;
  }
  Json okj(const std::string& name, const std::string& args_json = "{}") {
    auto text = ok(name, args_json);
    auto parsed = parse_json(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Json();
  }
  // The message of a call that must fail.
  std::string err(const std::string& name, const std::string& args_json = "{}") {
    auto a = call(name, args_json);
    EXPECT_FALSE(a.ok) << name << " " << args_json << " -> " << a.json;
    return a.json;
  }

  // Runs SQL directly on the store's connection.
  void sql(const std::string& text) {
    auto g = db().lock();
    auto s = db().exec(text.c_str());
    ASSERT_TRUE(s.ok()) << s.error() << " in " << text;
  }
  // Returns the first column of the first row; the query must yield at least one row.
  std::int64_t scalar(const std::string& text) {
    auto g = db().lock();
    auto stmt = db().prepare(text);
    EXPECT_TRUE(stmt.ok()) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row.ok() && row.value()) << text;
    return stmt->integer(0);
  }

  const Db& db() const { return *state_->db; }

  std::string new_conversation(const std::string& title = "t") {
    Json input = {{"mode", "CREATIVE"}, {"provider", "p"}, {"model", "m"}, {"title", title}};
    // The answer must be an object with a string "id", which is returned as the new conversation's
    // key.
    return okj("create_conversation", to_json_text(Json{{"input", input}}))["id"].get<std::string>();
  }
  Json append(const std::string& conversation, const std::string& parent, const std::string& content = "x",
              Json extra = Json::object()) {
    Json input = {{"conversationId", conversation}, {"parentId", parent}, {"role", "user"}, {"content", content}};
    // Keys in extra override the defaults, so {"role":"assistant"} replaces the role "user".
    for (auto& [k, v] : extra.items()) input[k] = v;
    return okj("append_message", to_json_text(Json{{"input", input}}));
  }

  TempDir dir_;
  std::unique_ptr<AppState> state_;
  CommandTable table_;
};

}  // namespace pv::test

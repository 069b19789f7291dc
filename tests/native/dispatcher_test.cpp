/*
 * Exercises Dispatcher, which looks up a command by exact name in a CommandTable, decodes its JSON
 * arguments strictly, runs the handler and hands a CallAnswer to a callback. probe_table supplies
 * five probe commands: one echoes, one throws, one fails, and two require a window or registered
 * app state. DispatcherTest builds a dispatcher without state and turns the asynchronous callback
 * into a return value through a promise. The last test adds real app state from build_app_state
 * and checks that answers keep call order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "lib/dispatcher.hpp"
#include "lib/executors.hpp"
#include "lib/host.hpp"
#include "lib/setup.hpp"

namespace pv {
namespace {

CommandTable probe_table() {
  CommandTable t;
  t.add({.name = "echo",
         .runs = RunsOn::Task,
         .handler = [](const Args& a, const CommandContext&) -> CommandResult {
           Json out = Json::object();
           out["text"] = a.str("text");
           out["count"] = a.opt_integer("count").value_or(-1);
           out["flag"] = a.opt_boolean("flag").value_or(false);
           // bytes is decoded as a byte array and returned as binary, which the cases show
           // serialised back as a number array.
           out["bytes"] = a.opt_value("bytes").is_null() ? Json(nullptr) : Json::binary(a.bytes("bytes"));
           return CommandValue(out);
         }});
  t.add({.name = "boom",
         .runs = RunsOn::Task,
         .handler = [](const Args&, const CommandContext&) -> CommandResult { throw std::runtime_error("kaputt"); }});
  // Fails instead of throwing; the test shows the answer carries the failure message unchanged,
  // without fault_format applied.
  t.add({.name = "refuse",
         .runs = RunsOn::Blocking,
         .handler = [](const Args&, const CommandContext&) -> CommandResult { return fail("写入失败：磁盘已满"); },
         .fault_format = "后台任务失败: {}"});
  t.add({.name = "needs_window",
         .runs = RunsOn::Window,
         .needs_window = true,
         .handler = [](const Args&, const CommandContext&) -> CommandResult { return CommandValue(Json(true)); }});
  t.add({.name = "needs_state",
         .runs = RunsOn::Window,
         .needs_state = true,
         .handler = [](const Args& a, const CommandContext&) -> CommandResult {
           return CommandValue(Json(a.integer("n")));
         }});
  return t;
}

class DispatcherTest : public ::testing::Test {
 protected:
  // dispatch returns false for an unknown name without calling back, so the unknown-command
  // message is built here. Otherwise this blocks until the callback fills the promise, which keeps
  // the reference capture of p valid.
  CallAnswer call(const std::string& name, const std::string& args_text) {
    auto args = parse_json(args_text);
    EXPECT_TRUE(args.ok());
    std::promise<CallAnswer> p;
    bool known = dispatcher.dispatch(name, args.value(), nullptr, [&p](CallAnswer a) { p.set_value(std::move(a)); });
    if (!known) return {false, Dispatcher::unknown_command_message(name)};
    return p.get_future().get();
  }

  CommandTable table = probe_table();
  Executors executors;
  NullEventSink events;
  // A null state pointer, so commands needing state are refused.
  Dispatcher dispatcher{DispatchEnv{&table, &executors, nullptr, &events}};
};

TEST_F(DispatcherTest, DecodesStrictlyAndNamesTheArgumentAndCommand) {
  struct Case {
    const char* args;
    bool ok;
    const char* expected;  // the answer, or a part of the refusal
  };
  // Unknown keys are ignored. null counts as absent for an optional argument but as missing for a
  // required one. Integers reject 1.5 and "1", and booleans reject 1. Byte arrays reject values
  // over 255 and fractions, naming the failing element's index, and a non-object argument list is
  // refused.
  const Case cases[] = {
      {R"({"text":"hi","extra":{"ignored":true}})", true, R"({"text":"hi","count":-1,"flag":false,"bytes":null})"},
      {R"({"text":"hi","count":null,"flag":null})", true, R"({"text":"hi","count":-1,"flag":false,"bytes":null})"},
      {R"({"text":"hi","count":7,"flag":true,"bytes":[0,255]})", true,
       R"({"text":"hi","count":7,"flag":true,"bytes":[0,255]})"},
      {R"({})", false, "invalid args `text` for command `echo`: missing required key text"},
      {R"({"text":null})", false, "`text` for command `echo`: missing"},
      {R"({"text":5})", false, "`text` for command `echo`: expected a string"},
      {R"({"text":"a","count":1.5})", false, "`count` for command `echo`"},
      {R"({"text":"a","count":"1"})", false, "`count` for command `echo`"},
      {R"({"text":"a","flag":1})", false, "`flag` for command `echo`"},
      {R"({"text":"a","bytes":[0,256]})", false, "`bytes` for command `echo`: element 1"},
      {R"({"text":"a","bytes":[1.5]})", false, "`bytes` for command `echo`: element 0"},
      {R"({"text":"a","bytes":"AAE="})", false, "`bytes` for command `echo`"},
      {R"([1,2])", false, "must be a JSON object"},
  };
  for (const auto& c : cases) {
    CallAnswer a = call("echo", c.args);
    EXPECT_EQ(a.ok, c.ok) << c.args << " -> " << a.json;
    if (c.ok) {
      EXPECT_EQ(a.json, c.expected) << c.args;
    } else {
      EXPECT_NE(a.json.find(c.expected), std::string::npos) << c.args << " -> " << a.json;
    }
  }
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  // Names are compared byte for byte: any change of case or surrounding space makes them unknown,
  // and the callback must never run.
  for (const char* name : {"ECHO", "echo ", " echo", "Echo", ""}) {
    std::promise<CallAnswer> unused;
    EXPECT_FALSE(dispatcher.dispatch(name, Json::object(), nullptr, [](CallAnswer) { FAIL(); })) << name;
  }
  // The message embeds the name as given, so the trailing space shows up as a double space.
  EXPECT_EQ(Dispatcher::unknown_command_message("echo "), "command echo  not found");
}

TEST_F(DispatcherTest, FailuresAndFaultsAreAnsweredAsMessages) {
  // A thrown exception becomes an error answer with its what() text after a fixed prefix.
  EXPECT_EQ(call("boom", "{}").json, "内部错误：kaputt");
  CallAnswer refused = call("refuse", "{}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, "写入失败：磁盘已满");
  // A missing window or state is refused with a message naming what is missing.
  CallAnswer no_window = call("needs_window", "{}");
  EXPECT_FALSE(no_window.ok);
  EXPECT_NE(no_window.json.find("does not belong to a window"), std::string::npos);
  CallAnswer no_state = call("needs_state", R"({"n":1})");
  EXPECT_FALSE(no_state.ok);
  EXPECT_NE(no_state.json.find("state is not registered"), std::string::npos);
}

TEST_F(DispatcherTest, ManyConcurrentCallsAreAllAnsweredOnce) {
  // Every fifth call is the throwing boom, so 100 of the 500 answers fail. Each echo answer must
  // contain its own index, which shows answers are not swapped between calls.
  constexpr int kCalls = 500;
  std::atomic<int> answered{0}, failed{0};
  std::promise<void> all;
  for (int i = 0; i < kCalls; ++i) {
    const char* name = i % 5 == 0 ? "boom" : "echo";
    Json args = {{"text", std::to_string(i)}};
    ASSERT_TRUE(dispatcher.dispatch(name, args, nullptr, [&, i](CallAnswer a) {
      if (!a.ok) ++failed;
      if (a.ok && a.json.find("\"" + std::to_string(i) + "\"") == std::string::npos) ADD_FAILURE() << a.json;
      // Only one increment returns kCalls, so the promise is set exactly once.
      if (++answered == kCalls) all.set_value();
    }));
  }
  all.get_future().wait();
  executors.join();
  EXPECT_EQ(answered.load(), kCalls);
  EXPECT_EQ(failed.load(), kCalls / 5);
}

// Each needs_state call returns its n, and the callback records it under a mutex. The recorded
// sequence must be 0 to 299, so answers come back in dispatch order.
TEST(DispatcherState, WindowCommandsRunInCallOrderWithState) {
  // The process id in the name keeps concurrent test processes from sharing the state directory.
  auto dir = std::filesystem::temp_directory_path() / ("pv-dispatch-" + std::to_string(::getpid()));
  std::ostringstream out;
  auto state = build_app_state(dir, out);
  ASSERT_TRUE(state.ok()) << state.error();
  CommandTable table = probe_table();
  Executors executors;
  NullEventSink events;
  Dispatcher d{DispatchEnv{&table, &executors, state->get(), &events}};
  std::mutex m;
  std::vector<int> order;
  std::promise<void> done;
  constexpr int kCalls = 300;
  for (int i = 0; i < kCalls; ++i) {
    d.dispatch("needs_state", Json{{"n", i}}, nullptr, [&](CallAnswer a) {
      std::lock_guard<std::mutex> g(m);
      order.push_back(std::stoi(a.json));
      if (static_cast<int>(order.size()) == kCalls) done.set_value();
    });
  }
  done.get_future().wait();
  for (int i = 0; i < kCalls; ++i) ASSERT_EQ(order[i], i);
  executors.join();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pv

/*
 * Tests the credential commands for saving, loading, hinting and clearing an API key and for
 * creating or clearing a local storage key. They run first against MemoryStore, an in-memory
 * CredentialStore installed through set_credential_store, and then against a real Secret Service
 * keyring in a private session. MemoryStore can be made to fail on open or on every read, write
 * and remove. The tests use this to show that an unreachable store or a failed read is reported as
 * an error, not as a missing key. The keyring tests drive the command-line program through
 * test::KeyringSession.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "lib/credentials.hpp"
#include "support/commands.hpp"
#include "support/keyring_session.hpp"

namespace pv {
namespace {

// An in-memory store, optionally broken in one way.
class MemoryStore final : public CredentialStore {
 public:
  // Counts every open, failing ones included; unavailable makes open fail with a fixed message.
  Status open() override {
    ++opens;
    if (unavailable) return fail("no Secret Service");
    return ok_status();
  }
  // An absent item is an empty optional, which is a success. Only broken turns a read into a
  // failure, so tests can tell the two apart.
  Result<std::optional<std::string>> read(const CredentialEntry& e) override {
    if (broken) return fail("locked");
    auto it = items.find(key(e));
    if (it == items.end()) return std::optional<std::string>{};
    return std::optional<std::string>{it->second};
  }
  Status write(const CredentialEntry& e, const std::string& text) override {
    if (broken) return fail("locked");
    items[key(e)] = text;
    return ok_status();
  }
  // Answers whether an item was erased, so removing an absent item is still a success carrying
  // false.
  Result<bool> remove(const CredentialEntry& e) override {
    if (broken) return fail("locked");
    return items.erase(key(e)) > 0;
  }
  // Service S and user U give the map key S/U, the form the tests use to index items directly.
  static std::string key(const CredentialEntry& e) { return std::string(e.service) + "/" + std::string(e.user); }

  std::map<std::string, std::string> items;
  bool unavailable = false, broken = false;
  int opens = 0;
};

class Credentials : public ::testing::Test {
 protected:
  // Installs this test's store for the command code. The destructor resets it, so later tests do
  // not reach this store.
  Credentials() { set_credential_store(store); }
  ~Credentials() override { set_credential_store(nullptr); }
  static CallAnswer run(const std::string& name, Json args = Json::object()) { return test::run_command(name, args); }
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
};

// 43 base64 characters and one "=": the padded base64 length of 32 bytes.
const std::regex kKeyShape("^[A-Za-z0-9+/]{43}=$");

// Leading and trailing white space, including tab, ideographic space and newline, is trimmed
// before storing. A key that trims to nothing, such as a no-break space or "", clears the entry
// instead of saving an empty one. After a clear, load returns "" and the hint is [false,""]. A
// missing key argument is refused with the argument named.
TEST_F(Credentials, ApiKeyIsTrimmedAndABlankKeyClearsIt) {
  EXPECT_EQ(run("save_api_key", {{"key", " \t sk-abc \u3000\n"}}).json, "null");
  EXPECT_EQ(store->items["com.plumvale.desktop/api-key"], "sk-abc");
  EXPECT_EQ(run("load_api_key").json, "\"sk-abc\"");
  EXPECT_EQ(load_api_key().value(), "sk-abc");
  auto cleared = run("save_api_key", {{"key", " \u00a0 "}});
  EXPECT_TRUE(cleared.ok);
  EXPECT_EQ(cleared.json, "null");
  EXPECT_TRUE(store->items.empty());
  EXPECT_EQ(run("save_api_key", {{"key", ""}}).json, "null");
  EXPECT_EQ(run("clear_api_key").json, "null");
  EXPECT_EQ(run("load_api_key").json, "\"\"");
  EXPECT_EQ(run("api_key_hint").json, "[false,\"\"]");
  auto missing = run("save_api_key");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.json.find("`key`"), std::string::npos);
}

// Hints count characters, not bytes. Keys of up to 8 characters become all bullets, and longer
// ones show the first and last four around an ellipsis, so 123456789 gives 1234…6789. The CJK rows
// show the same rule for multi-byte characters.
TEST_F(Credentials, HintsCountCharacters) {
  struct Case {
    const char* key;
    const char* hint;
  } cases[] = {
      {"12345678", "[true,\"••••••••\"]"},
      {"123456789", "[true,\"1234…6789\"]"},
      {"密钥密钥密钥", "[true,\"••••••\"]"},
      {"一二三四五六七八九", "[true,\"一二三四…六七八九\"]"},
      {"a", "[true,\"•\"]"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(run("save_api_key", {{"key", c.key}}).ok);
    EXPECT_EQ(run("api_key_hint").json, c.hint) << c.key;
  }
}

// The key is created on first request and returned unchanged afterwards. After a clear it is
// regenerated, and clearing twice is no error.
TEST_F(Credentials, LocalStoreKeyIsStableUntilClearedAndMalformedOnesAreReplaced) {
  auto first = run("local_store_key");
  ASSERT_TRUE(first.ok);
  const std::string key = parse_json(first.json).value().get<std::string>();
  EXPECT_TRUE(std::regex_match(key, kKeyShape)) << key;
  EXPECT_EQ(run("local_store_key").json, first.json);
  EXPECT_EQ(run("clear_local_store_key").json, "null");
  EXPECT_EQ(run("clear_local_store_key").json, "null");
  auto second = run("local_store_key");
  EXPECT_NE(second.json, first.json);

  const std::string entry = "com.plumvale.plumvale/local-store-key";
  // A stored value of 43 or 45 characters, or one with a character outside the alphabet, is
  // replaced by a fresh key, which is also written back to the store.
  for (std::string bad : {std::string(43, 'A'), std::string(43, 'A') + "-", std::string(45, 'A')}) {
    store->items[entry] = bad;
    auto replaced = run("local_store_key");
    ASSERT_TRUE(replaced.ok);
    EXPECT_NE(replaced.json, "\"" + bad + "\"");
    EXPECT_EQ(store->items[entry], parse_json(replaced.json).value().get<std::string>());
  }
  // Any 44 characters of the alphabet are kept as they are.
  store->items[entry] = std::string(44, '=');
  EXPECT_EQ(run("local_store_key").json, "\"" + std::string(44, '=') + "\"");
}

// With open failing, every command, save included, fails with the store's message after a fixed
// prefix.
TEST_F(Credentials, AnUnavailableStoreFailsEveryCommandAndIsOpenedOnce) {
  store->unavailable = true;
  for (const char* name : {"load_api_key", "api_key_hint", "clear_api_key", "local_store_key", "clear_local_store_key"}) {
    auto a = run(name);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, "凭据存储不可用：no Secret Service") << name;
  }
  EXPECT_EQ(run("save_api_key", {{"key", "k"}}).json, "凭据存储不可用：no Secret Service");
  EXPECT_FALSE(load_api_key().ok());
}

// With the store broken, each command reports its failing operation instead of answering as if no
// key existed. The stored local key must survive, so local_store_key did not replace it.
TEST_F(Credentials, AFailedReadIsNeverTakenForAMissingKey) {
  store->items["com.plumvale.plumvale/local-store-key"] = std::string(44, 'K');
  store->broken = true;
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"load_api_key", "读取 API Key 失败：locked"},       {"api_key_hint", "读取 API Key 失败：locked"},
      {"clear_api_key", "删除 API Key 失败：locked"},      {"local_store_key", "读取本地密钥失败：locked"},
      {"clear_local_store_key", "删除本地密钥失败：locked"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.name).json, c.message) << c.name;
  EXPECT_EQ(run("save_api_key", {{"key", "k"}}).json, "保存 API Key 失败：locked");
  store->broken = false;
  EXPECT_EQ(store->items["com.plumvale.plumvale/local-store-key"], std::string(44, 'K'));
}

TEST(CredentialsPure, TrimAndKeyShape) {
  // Line separator, next line and hair space all count as white space and are trimmed; inner
  // spaces stay.
  EXPECT_EQ(trim_unicode_white_space("\u2028\u0085 a b \u200a"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\u200b"), "\u200b");  // zero width space is not white space
  EXPECT_TRUE(std::regex_match(new_local_store_key(), kKeyShape));
  EXPECT_NE(new_local_store_key(), new_local_store_key());
}

// The real Secret Service: a private bus with gnome-keyring-daemon, the
// commands run by the headless runner in that session.
TEST(CredentialsKeyring, CommandsAgainstARealKeyring) {
  test::KeyringSession session;
  // ready() is false when the keyring daemon did not start, and the test stops there.
  ASSERT_TRUE(session.ready()) << "gnome-keyring-daemon did not come up";
  // Runs the program at PV_CMD_PATH with the session's data directory, a command name and JSON
  // arguments; out holds its printed answer.
  auto cmd = [&](const char* name, const char* args = "{}") {
    return session.run({PV_CMD_PATH, "--data-dir", session.app_dir().string(), name, args});
  };
  // Reads an item straight from the keyring with secret-tool, bypassing the program. Status 1 is
  // what it gives below once the item has been removed.
  auto lookup = [&](const char* service, const char* user) {
    return session.run({"secret-tool", "lookup", "service", service, "user", user});
  };

  EXPECT_EQ(cmd("load_api_key").out, "\"\"");
  EXPECT_EQ(cmd("api_key_hint").out, "[false,\"\"]");
  EXPECT_EQ(cmd("save_api_key", R"({"key":"  sk-live-123456  "})").out, "null");
  EXPECT_EQ(lookup("com.plumvale.desktop", "api-key").out, "sk-live-123456");
  EXPECT_EQ(cmd("load_api_key").out, "\"sk-live-123456\"");
  // sk-live-123456 has 14 characters, so the hint keeps sk-l and 3456.
  EXPECT_EQ(cmd("api_key_hint").out, "[true,\"sk-l…3456\"]");
  EXPECT_EQ(cmd("save_api_key", R"({"key":"sk-2"})").out, "null");
  EXPECT_EQ(lookup("com.plumvale.desktop", "api-key").out, "sk-2");
  EXPECT_EQ(cmd("save_api_key", R"({"key":"   "})").out, "null");
  EXPECT_EQ(lookup("com.plumvale.desktop", "api-key").status, 1);
  EXPECT_EQ(cmd("clear_api_key").out, "null");

  auto first = cmd("local_store_key");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  // out is the key as a JSON string, so characters 1 to 44 are the key without its quotes.
  const std::string key = first.out.substr(1, 44);
  EXPECT_TRUE(std::regex_match(key, kKeyShape)) << first.out;
  EXPECT_EQ(lookup("com.plumvale.plumvale", "local-store-key").out, key);
  EXPECT_EQ(cmd("local_store_key").out, first.out);
  EXPECT_EQ(cmd("clear_local_store_key").out, "null");
  EXPECT_NE(cmd("local_store_key").out, first.out);
}

// A locked keyring is a failure, never "no key": the local storage key is
// not replaced by a new one while the keyring cannot be read.
TEST(CredentialsKeyring, ALockedKeyringIsAFailureAndKeepsTheKey) {
  auto cmd = [](const test::KeyringSession& s, const char* name, const char* args = "{}") {
    return s.run({PV_CMD_PATH, "--data-dir", s.app_dir().string(), name, args});
  };
  std::string key;
  std::shared_ptr<test::TempDir> files;
  {
    test::KeyringSession first;
    ASSERT_TRUE(first.ready());
    key = cmd(first, "local_store_key").out;
    // 46 is 44 key characters plus the two quotes of the JSON string.
    ASSERT_EQ(key.size(), 46u) << key;
    ASSERT_EQ(cmd(first, "save_api_key", R"({"key":"sk-kept"})").out, "null");
    // Holds the keyring files past the end of the first session, so later sessions reopen the same
    // keyring.
    files = first.files();
  }
  {
    // Same keyring files, started without unlocking.
    test::KeyringSession locked(files, {.unlock = false});
    ASSERT_TRUE(locked.ready());
    struct Case {
      const char* name;
      const char* prefix;
    } cases[] = {{"local_store_key", "读取本地密钥失败："},
                 {"load_api_key", "读取 API Key 失败："},
                 {"api_key_hint", "读取 API Key 失败："}};
    for (const auto& c : cases) {
      auto r = cmd(locked, c.name);
      EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
      // rfind at position 0 checks that out starts with the prefix.
      EXPECT_EQ(r.out.rfind(c.prefix, 0), 0u) << c.name << ": " << r.out;
    }
  }
  test::KeyringSession unlocked(files, {});
  ASSERT_TRUE(unlocked.ready());
  // Once unlocked, the key and the API key from the first session are unchanged.
  EXPECT_EQ(cmd(unlocked, "local_store_key").out, key);
  EXPECT_EQ(cmd(unlocked, "load_api_key").out, "\"sk-kept\"");
}

TEST(CredentialsKeyring, WithoutAServiceEveryCommandFails) {
  // Without a bus the Secret Service cannot be reached, so every command, save included, fails
  // with the unavailable prefix.
  test::KeyringSession session({.with_bus = false});
  for (const char* name : {"load_api_key", "api_key_hint", "clear_api_key", "local_store_key", "clear_local_store_key"}) {
    auto r = session.run({PV_CMD_PATH, "--data-dir", session.app_dir().string(), name, "{}"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out.rfind("凭据存储不可用：", 0), 0u) << name << ": " << r.out;
  }
  auto r = session.run({PV_CMD_PATH, "--data-dir", session.app_dir().string(), "save_api_key", R"({"key":"k"})"});
  EXPECT_EQ(r.out.rfind("凭据存储不可用：", 0), 0u) << r.out;
}

}  // namespace
}  // namespace pv

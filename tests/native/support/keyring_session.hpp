/*
 * Builds an isolated desktop session for tests. The constructor lays out home, XDG and runtime
 * folders in a temporary directory and fixes env_ as the complete child environment. It then
 * starts a session bus and a keyring daemon there and waits until the secrets service name has an
 * owner. run executes a command with env_ and collects its output, and the destructor stops both
 * daemons. The folder is shared, so files() can pass it to a later session built over the same
 * home.
 */
#pragma once
// A private session bus with a real gnome-keyring-daemon (secrets only),
// unlocked with a test password, in a temporary home. Commands are run in
// child processes with that session's environment.
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

namespace pv::test {

struct ProcessResult {
  int status = -1;
  std::string out, err;
};

class KeyringSession {
 public:
  struct Options {
    bool with_bus = true;  // false: the session bus address points at nothing
    bool unlock = true;    // false: the keyring daemon starts with its keyring locked
  };

  KeyringSession() : KeyringSession(std::make_shared<TempDir>(), Options{}) {}
  explicit KeyringSession(Options options) : KeyringSession(std::make_shared<TempDir>(), options) {}

  KeyringSession(std::shared_ptr<TempDir> dir, Options options) : dir_(std::move(dir)) {
    const std::filesystem::path& root = dir_->path();
    for (const char* d : {"home", "data", "config", "cache", "run", "app"}) std::filesystem::create_directories(root / d);
    // XDG_RUNTIME_DIR must be private to its owner (mode 0700) under the XDG base directory rules.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    bus_ = "unix:path=" + (root / "run/bus").string();
    env_ = {"PATH=/usr/local/bin:/usr/bin:/bin",
            "HOME=" + (root / "home").string(),
            "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_CACHE_HOME=" + (root / "cache").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(),
            "DBUS_SESSION_BUS_ADDRESS=" + bus_};
    std::error_code ec;
    // A stale socket file would end the wait below early, before the new bus is listening.
    std::filesystem::remove(root / "run/bus", ec);  // left by an earlier session
    // Without a bus, the address names a socket nobody creates, and ready() stays false.
    if (!options.with_bus) return;
    bus_pid_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_}, nullptr);
    // Waits up to 200 tries 10 ms apart, about 2 s, for the bus socket to appear.
    for (int i = 0; i < 200 && !std::filesystem::exists(root / "run/bus"); ++i) sleep_ms(10);
    int in = -1;
    std::vector<std::string> keyring = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (options.unlock) keyring.push_back("--unlock");
    // Only an unlocking daemon gets a stdin pipe, and it reads the password from there.
    keyring_pid_ = spawn(keyring, options.unlock ? &in : nullptr);
    // Closing the pipe after writing gives the daemon end-of-input.
    if (in >= 0) {
      (void)!::write(in, "pv-test-password", 16);
      ::close(in);
    }
    // Ready once the service name is owned.
    for (int i = 0; i < 300; ++i) {
      // Makes up to 300 checks, each a gdbus call plus 20 ms; if the name never gets an owner,
      // ready_ stays false.
      auto r = run({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                    "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"});
      if (r.out.find("true") != std::string::npos) {
        ready_ = true;
        break;
      }
      sleep_ms(20);
    }
  }

  ~KeyringSession() {
    // Stops the keyring daemon first, then the bus; children spawned without reaping must be
    // waited for here.
    for (GPid pid : {keyring_pid_, bus_pid_}) {
      // A pid of 0 means the process was never started or failed to start.
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }

  bool ready() const { return ready_; }
  // The home and keyring files, for a later session (after this one has ended).
  std::shared_ptr<TempDir> files() const { return dir_; }
  std::filesystem::path app_dir() const { return dir_->path() / "app"; }

  ProcessResult run(const std::vector<std::string>& argv) const {
    // The argv and env arrays point into strings that outlive the synchronous call.
    std::vector<gchar*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_) envp.push_back(const_cast<gchar*>(e.c_str()));
    envp.push_back(nullptr);
    ProcessResult r;
    gchar *out = nullptr, *err = nullptr;
    gint wait = 0;
    if (g_spawn_sync(nullptr, args.data(), envp.data(), G_SPAWN_SEARCH_PATH_FROM_ENVP, nullptr, nullptr, &out, &err,
                     &wait, nullptr)) {
      // status stays -1 if spawning fails or the child ends by a signal; only stdout has its
      // trailing newlines trimmed below.
      r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
      r.out = out ? out : "";
      r.err = err ? err : "";
    }
    g_free(out);
    g_free(err);
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r;
  }

 private:
  static void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  GPid spawn(const std::vector<std::string>& argv, int* stdin_fd) {
    std::vector<gchar*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_) envp.push_back(const_cast<gchar*>(e.c_str()));
    envp.push_back(nullptr);
    GPid pid = 0;
    // Daemon output is discarded, and the child is left unreaped so the destructor can waitpid it.
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_DO_NOT_REAP_CHILD |
                                          G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(nullptr, args.data(), envp.data(), flags, nullptr, nullptr, &pid, stdin_fd, nullptr,
                                  nullptr, nullptr)) {
      return 0;
    }
    return pid;
  }

  std::shared_ptr<TempDir> dir_;
  std::string bus_;
  std::vector<std::string> env_;
  GPid bus_pid_ = 0, keyring_pid_ = 0;
  bool ready_ = false;
};

}  // namespace pv::test

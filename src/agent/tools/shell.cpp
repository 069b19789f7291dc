/*
 * Runs a shell command for the agent inside the workspace and returns its combined output with the
 * exit code. spawn_shell starts "/bin/sh -c" with standard input read from /dev/null and standard
 * output and error sent into two pipes, in a new process group, with no blocked signals and
 * default dispositions. run_shell then polls the two read ends until both reach end of file and
 * the child has been reaped, or until the deadline, when kill_group kills and reaps the whole
 * group. The reply text holds the command, the folder relative to the root, the exit code,
 * standard output and a "[stderr]" section, cut to kOutputCut characters.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"

// Passed to posix_spawn so the shell inherits this process's environment.
extern char** environ;

namespace pv::tools {
namespace {

using Clock = std::chrono::steady_clock;

// Move-only owner of one descriptor, where -1 means none; a move leaves the source at -1, so each
// descriptor is closed exactly once.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = o.fd;
      o.fd = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The child's pid and the parent's read ends of its standard output and error pipes.
struct Spawned {
  pid_t pid = -1;
  Fd out, err;
};

Result<Spawned> spawn_shell(const std::string& command, const fs::path& cwd) {
  int out_p[2], err_p[2];
  // O_CLOEXEC keeps both ends out of the child, except the write ends that dup2 installs as 1 and
  // 2. On an early return the Fd members close whatever was already opened.
  if (::pipe2(out_p, O_CLOEXEC) != 0) return fail(system_error_text(errno));
  Spawned s;
  s.out.fd = out_p[0];
  // The parent's copy of the write end closes when this function returns; while it stayed open,
  // the read end would never report end of file.
  Fd out_w(out_p[1]);
  if (::pipe2(err_p, O_CLOEXEC) != 0) return fail(system_error_text(errno));
  s.err.fd = err_p[0];
  Fd err_w(err_p[1]);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // A command that reads its input gets end of file at once instead of waiting.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&fa, err_w.fd, 2);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so the time limit can end everything it started.
  posix_spawnattr_setpgroup(&attr, 0);
  // The mask is cleared and every signal is reset to its default, so signals blocked or ignored
  // here do not carry over into the shell.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  // posix_spawn returns its error number instead of setting errno.
  int rc = ::posix_spawn(&s.pid, "/bin/sh", &fa, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(system_error_text(rc));
  return s;
}

// SIGKILL goes to the group (-pid) and to the shell itself; waitpid is then retried after EINTR so
// the child is reaped.
void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ToolRun run_shell(const fs::path& root, const Json& args) {
  PV_TRY(std::string command, arg_str(args, "command"));
  if (trim_unicode(command).empty()) return fail("`command` 不能为空");
  fs::path cwd = root;
  // cwd is used only when it is a non-blank string, and it must resolve inside the workspace.
  if (const Json* c = arg_member(args, "cwd"); c && c->is_string() && !trim_unicode(c->get_ref<const std::string&>()).empty()) {
    PV_TRY(cwd, resolve_in_workspace(root, c->get<std::string>()));
  }
  std::int64_t limit_ms = 60000;
  // Clamped to 1000..300000 ms: 500 becomes 1000 and 900000 becomes 300000; an absent or
  // unreadable value leaves 60000.
  if (auto t = arg_int(args, "timeout_ms")) limit_ms = std::min<std::int64_t>(std::max<std::int64_t>(*t, 1000), 300000);

  auto spawned = spawn_shell(command, cwd);
  if (!spawned.ok()) return fail("无法启动命令：" + spawned.error());
  Spawned& s = spawned.value();
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  std::string out, err;
  int status = 0;
  bool exited = false;
  char buf[65536];
  const std::string timeout_msg = "命令超时（" + std::to_string(limit_ms) + " ms）后被终止";
  while (s.out.fd >= 0 || s.err.fd >= 0 || !exited) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Past the deadline, output gathered so far is dropped and only the timeout message is
    // returned.
    if (left <= 0) {
      kill_group(s.pid);
      return fail(timeout_msg);
    }
    if (s.out.fd < 0 && s.err.fd < 0) {
      // Both pipes are at their end; wait for the exit in short steps.
      pid_t r = ::waitpid(s.pid, &status, WNOHANG);
      if (r == s.pid) {
        exited = true;
        break;
      }
      if (r < 0 && errno != EINTR) {
        int e = errno;
        kill_group(s.pid);
        return fail("命令执行失败：" + system_error_text(e));
      }
      ::usleep(static_cast<useconds_t>(std::min<long long>(left, 5) * 1000));
      continue;
    }
    // A pipe that has already been closed has fd -1, which poll skips.
    pollfd fds[2] = {{s.out.fd, POLLIN, 0}, {s.err.fd, POLLIN, 0}};
    // The wait lasts at most 1000 ms, so the deadline is checked at least once a second.
    int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      kill_group(s.pid);
      return fail("命令执行失败：" + system_error_text(e));
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also lead to a read, which is what detects the end of file and closes
      // the pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (i == 0 ? out : err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        (i == 0 ? s.out : s.err).reset();
      }
    }
  }
  // A child killed by SIGKILL (9) reports 128 + 9 = 137; any other status gives -1.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  // Converted first because the trimming helpers require valid UTF-8.
  std::string so = utf8_lossy(out), se = utf8_lossy(err);
  std::string text;
  if (!trim_unicode(so).empty()) text += trim_end_unicode(so);
  if (!trim_unicode(se).empty()) {
    if (!text.empty()) text += "\n\n";
    text += "[stderr]\n";
    text += trim_end_unicode(se);
  }
  if (text.empty()) text = "（没有输出）";
  std::string rel = workspace_rel_path(root, cwd);
  std::string content = "$ " + command + "\n工作目录：" + rel + "\n退出码：" + std::to_string(code) + "\n\n" + text;
  Json data = Json::object();
  data["command"] = command;
  data["exitCode"] = code;
  return ToolOutput{truncate_chars(std::move(content), kOutputCut), std::move(data)};
}

}  // namespace pv::tools

/*
 * Confines the page's file operations to the application folders and to files the user picked.
 * FsScope::check normalises a requested path, resolves its links, refuses anything touching the
 * denied profile folder, then accepts it when both its written and resolved forms lie inside one
 * root, or when it is a picked file allowing that access. run_fs_operation reads the arguments,
 * checks the path, then reads through read_all or writes through write_all's atomic replacement.
 * The picked map is shared between threads behind a mutex, and allow_picked must run before a
 * check that relies on it.
 */
#include "lib/shell_fs.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/paths.hpp"
#include "common/uuid.hpp"
#include "lib/args.hpp"
#include "lib/config.hpp"

namespace fs = std::filesystem;

namespace pv {
namespace {

// Resolves every symbolic link of an absolute, lexically normal path. Parts
// that do not exist yet are kept as they are; a link that leads nowhere is
// refused, since writing through it would create its target wherever it points.
Result<fs::path> resolve_links(const fs::path& p) {
  std::error_code ec;
  fs::path existing = p;
  fs::path rest;
  // Walks up until a part exists, collecting the missing tail in rest: for /a/b/c where only /a
  // exists, existing ends as /a and rest as b/c.
  while (true) {
    auto st = fs::symlink_status(existing, ec);
    if (!ec && st.type() != fs::file_type::not_found) {
      // A dangling link exists to symlink_status, but fs::exists follows it and answers false, so
      // it is refused here.
      if (st.type() == fs::file_type::symlink && !fs::exists(existing, ec)) {
        return fail("symbolic link leads nowhere: " + existing.string());
      }
      break;
    }
    // Stopping at the root ends the loop even when the status call keeps failing, for example on a
    // permission error.
    if (existing == existing.root_path()) break;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  // Only the existing head is canonicalised, since fs::canonical fails on paths that do not exist;
  // the missing tail is appended unchanged.
  fs::path canonical = fs::canonical(existing, ec);
  if (ec) return fail(ec.message() + ": " + existing.string());
  return rest.empty() ? canonical : canonical / rest;
}

// Falls back to the unresolved path when resolution fails, so comparisons against roots and the
// denied folder still have a path to use.
fs::path resolved_or_self(const fs::path& p) {
  auto r = resolve_links(p);
  return r.ok() ? r.value() : p;
}

std::string join_id(const fs::path& base) { return (base / std::string(config::kIdentifier)).string(); }

}  // namespace

AppFolders resolve_app_folders(const fs::path& data_dir) {
  AppFolders f;
  f.data = data_dir;
  f.local_data = data_dir;
  f.config = join_id(g_get_user_config_dir());
  f.cache = join_id(g_get_user_cache_dir());
  f.log = data_dir / "logs";
  return f;
}

Result<fs::path> app_folder(const AppFolders& folders, std::string_view name) {
  if (name == "AppData") return folders.data;
  if (name == "AppLocalData") return folders.local_data;
  if (name == "AppConfig") return folders.config;
  if (name == "AppCache") return folders.cache;
  if (name == "AppLog") return folders.log;
  return fail("unknown directory '" + std::string(name) + "'");
}

// Normalising once here lets check compare roots and the denied folder lexically against
// normalised requests.
FsScope::FsScope(std::vector<fs::path> roots, fs::path denied) : roots_(std::move(roots)), denied_(std::move(denied)) {
  for (auto& r : roots_) r = r.lexically_normal();
  denied_ = denied_.lexically_normal();
}

void FsScope::allow_picked(const fs::path& path, bool writable) {
  // Keys are resolved paths because check looks up the resolved form.
  fs::path key = resolved_or_self(path.lexically_normal());
  std::lock_guard<std::mutex> g(mutex_);
  bool& w = picked_[key];
  // Picking the same file again can only add write access, never take it away.
  w = w || writable;
}

Result<fs::path> FsScope::check(std::string_view op, std::string_view text, Access access) const {
  const std::string refusal = "plugin:fs|" + std::string(op) + ": path not allowed: " + std::string(text);
  // Empty text and an embedded NUL are refused before a path is built, since a NUL would cut the
  // path short at the system call.
  if (text.empty() || text.find('\0') != std::string_view::npos) return fail(refusal);
  fs::path given(text);
  if (!given.is_absolute()) return fail(refusal + " (not an absolute path)");
  fs::path normal = given.lexically_normal();
  auto resolved = resolve_links(normal);
  if (!resolved.ok()) return fail(refusal + " (" + resolved.error() + ")");
  const fs::path& real = resolved.value();

  // The denied folder is resolved at each check rather than once, so where its links lead now is
  // what counts.
  const fs::path denied_real = resolved_or_self(denied_);
  // Both forms are tested, so neither a written path inside the profile nor a link leading into it
  // gets through.
  if (path_within(normal, denied_) || path_within(real, denied_real)) return fail(refusal);
  // Removing a folder that holds the profile would reach it too.
  if (access == Access::Remove && (path_within(denied_, normal) || path_within(denied_real, real))) return fail(refusal);

  for (const auto& root : roots_) {
    // Both forms must stay inside: the path as written and where its links lead.
    if (path_within(normal, root) && path_within(real, resolved_or_self(root))) return real;
  }
  // Picked files serve only Read and Write; Create and Remove must fall inside a root. A file
  // picked only for reading passes Read but not Write.
  if (access == Access::Read || access == Access::Write) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = picked_.find(real);
    if (it != picked_.end() && (access == Access::Read || it->second)) return real;
  }
  return fail(refusal);
}

namespace {

Result<Bytes> read_all(const fs::path& p) {
  // O_NONBLOCK keeps open from waiting on a FIFO; fstat then refuses anything that is not a
  // regular file.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno) + std::string(": ") + p.string());
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file: " + p.string());
  }
  Bytes out;
  // The size only reserves memory; the loop reads until read returns 0, so the result is whatever
  // the file holds at that moment.
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[1 << 16];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fail(std::strerror(e) + std::string(": ") + p.string());
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

// Replaces the file atomically: a temporary file in the same folder, then a
// rename; an existing file keeps its permission bits.
Status write_all(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  // A folder at the target is refused before any temporary file is made.
  if (fs::is_directory(p, ec)) return fail("is a directory: " + p.string());
  static std::atomic<std::uint64_t> counter{0};
  const std::string prefix = "." + p.filename().string() + ".tmp-";
  // Temporary names are "." plus the file name, ".tmp-" and a fresh UUID; the counter value passed
  // to the lambda is not used in the name.
  TempNaming naming{[&prefix](std::uint64_t) { return prefix + new_uuid(); }, &counter};
  AtomicWriteOptions options;
  options.refuse_read_only = false;
  options.strict_metadata = false;
  options.sync = true;
  auto failure = replace_file_atomically(p.parent_path().string(), p.filename().string(),
                                         std::string_view(reinterpret_cast<const char*>(data), size), naming, options);
  // The failure's error code is reported through strerror together with the path.
  if (failure) return fail(std::strerror(failure->error_code) + std::string(": ") + p.string());
  return ok_status();
}

std::string op_key(std::string_view op) { return "plugin:fs|" + std::string(op); }

}  // namespace

Result<Json> run_fs_operation(const FsScope& scope, std::string_view op, const Json& args) {
  using Access = FsScope::Access;
  const std::string key = op_key(op);
  Args a(args, key);
  const std::string path = a.str("path");
  // Every failure names the operation, for example "plugin:fs|read_file failed: …".
  auto failed = [&](const std::string& why) { return fail(key + " failed: " + why); };

  if (op == "read_file" || op == "read_text_file") {
    PV_TRY(fs::path p, scope.check(op, path, Access::Read));
    auto bytes = read_all(p);
    if (!bytes.ok()) return failed(bytes.error());
    // read_file answers the raw bytes as JSON binary; read_text_file goes on to decode them.
    if (op == "read_file") return Json::binary(std::move(bytes).value());
    // Like the page's own decoder: invalid sequences become U+FFFD.
    const Bytes& b = bytes.value();
    gchar* valid = g_utf8_make_valid(reinterpret_cast<const gchar*>(b.data()), static_cast<gssize>(b.size()));
    std::string text(valid);
    g_free(valid);
    return Json(std::move(text));
  }
  if (op == "write_file" || op == "write_text_file") {
    Bytes bytes;
    std::string text;
    // Arguments are read before the scope check, so a missing or malformed argument throws before
    // the path is considered.
    if (op == "write_file") bytes = a.bytes("bytes");
    else text = a.str("text");
    PV_TRY(fs::path p, scope.check(op, path, Access::Write));
    Status s = op == "write_file" ? write_all(p, bytes.data(), bytes.size())
                                  : write_all(p, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!s.ok()) return failed(s.error());
    return Json(nullptr);
  }
  if (op == "exists") {
    PV_TRY(fs::path p, scope.check(op, path, Access::Read));
    std::error_code ec;
    // With an error code given, fs::exists answers false when the status cannot be read.
    return Json(fs::exists(p, ec));
  }
  if (op == "mkdir" || op == "remove") {
    const bool recursive = a.opt_boolean("recursive").value_or(false);
    std::error_code ec;
    // A link is removed itself, never what it points to.
    fs::path lexical = fs::path(path).lexically_normal();
    // For a link, only its parent folder is checked, with Create access, and the link entry itself
    // is removed; checking the full path would resolve to the link's target instead.
    if (op == "remove" && lexical.is_absolute() && lexical.has_filename() &&
        fs::symlink_status(lexical, ec).type() == fs::file_type::symlink) {
      PV_TRY(fs::path parent, scope.check(op, lexical.parent_path().string(), Access::Create));
      // The lexical path is tested against the denied folder here, since check only saw the
      // parent.
      if (!path_within(lexical, scope.denied()) && fs::remove(parent / lexical.filename(), ec)) return Json(nullptr);
      // A system error is reported when one was set; otherwise the removal was refused and the
      // path is named.
      return failed(ec ? ec.message() : "path not allowed: " + path);
    }
    PV_TRY(fs::path p, scope.check(op, path, op == "mkdir" ? Access::Create : Access::Remove));
    if (op == "mkdir") {
      if (recursive) {
        fs::create_directories(p, ec);
      } else if (!fs::create_directory(p, ec) && !ec) {
        return failed("already exists: " + p.string());
      }
    } else {
      auto st = fs::symlink_status(p, ec);
      // Removing something missing is an error rather than a silent success.
      if (ec || st.type() == fs::file_type::not_found) return failed("no such file or directory: " + p.string());
      if (recursive) fs::remove_all(p, ec);
      else fs::remove(p, ec);
    }
    if (ec) return failed(ec.message() + ": " + p.string());
    return Json(nullptr);
  }
  // Any other operation name is refused.
  return fail(key + " not supported");
}

}  // namespace pv

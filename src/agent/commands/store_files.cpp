#include "agent/commands/store_files.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "agent/db/text_util.hpp"
#include "common/atomic_file.hpp"
#include "common/file_io.hpp"

namespace pv::store {

namespace {

Failure os_error(int code) {
  return fail(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  std::string out;
  if (int err = read_file_into(path, out); err != 0) return os_error(err);
  if (!is_valid_utf8(out)) return fail("stream did not contain valid UTF-8");
  return out;
}

Status write_file_atomically(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  static std::atomic<std::uint64_t> counter{0};
  const fs::path target(path);
  // No folder part: the bare name, relative to the working folder.
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string();
  TempNaming naming{nullptr, &counter, [](const std::string& name, std::uint64_t n) {
                       return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
                     }};
  AtomicWriteOptions options;
  options.refuse_read_only = false;
  options.strict_metadata = false;
  options.sync = true;
  // Replace the file a link points to, not the link itself.
  options.linked = LinkedTarget::ReplacePointee;
  // A folder that admits no new entry may still hold a writable target.
  options.write_in_place_if_folder_refuses = true;
  auto failure = replace_file_atomically(dir, target.filename().string(), bytes, naming, options);
  if (failure) return os_error(failure->error_code);
  return ok_status();
}

}  // namespace pv::store

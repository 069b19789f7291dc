#pragma once
// Whole-file replacement through an exclusively created temporary file in the
// target's folder and one rename: a reader sees the old or the new content,
// never a mix, and no existing file is ever used as the temporary file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

enum class AtomicStage {
  CreateTemp,  // the temporary file could not be created
  Write,       // writing or closing it failed
  Replace,     // it could not replace the target
  Exists,      // create-only: a file already stands at the target
};

struct AtomicWriteFailure {
  AtomicStage stage;
  std::string system_text;
};

struct TempNaming {
  // File name of the temporary file for counter value n.
  std::function<std::string(std::uint64_t n)> name;
  std::atomic<std::uint64_t>* counter;
};

// Writes `data` to `dir`/`name`. The temporary file takes the existing target's
// permission bits (and owner when allowed); it is removed on every failure.
// A regular target without any write bit counts as read-only and is not replaced.
// With `create_only` an existing target is never replaced (Exists).
std::optional<AtomicWriteFailure> replace_file_atomically(const std::string& dir, const std::string& name,
                                                          std::string_view data, const TempNaming& naming,
                                                          bool create_only = false);

// Joins a folder and a child name with one "/".
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace pv

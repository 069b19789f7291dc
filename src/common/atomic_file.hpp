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
  Write,       // writing, flushing or closing it failed
  Replace,     // it could not replace the target
  Exists,      // create-only: a file already stands at the target
};

struct AtomicWriteFailure {
  AtomicStage stage;
  std::string system_text;  // errno_text() of the failed call
  int error_code = 0;       // its errno, for callers that word the failure themselves
};

struct TempNaming {
  // File name of the temporary file for counter value n.
  std::function<std::string(std::uint64_t n)> name;
  std::atomic<std::uint64_t>* counter;
  // When set, used instead of `name` and also given the name of the file
  // actually replaced (another one than asked for when a link is followed).
  std::function<std::string(const std::string& target_name, std::uint64_t n)> name_after_target = nullptr;
};

// What happens when the target is a symbolic link.
enum class LinkedTarget {
  ReplaceLink,          // the link itself is replaced by the new file
  ReplaceLinkKeepMode,  // the same, but the new file takes the mode of the file the link points to
  ReplacePointee,       // the file the link points to is replaced; the link stays
};

struct AtomicWriteOptions {
  // Never replace an existing target (Exists).
  bool create_only = false;
  // A regular target without any write bit counts as read-only and is not replaced.
  bool refuse_read_only = true;
  // The old file's owner is carried over when allowed, and failing to carry
  // its permission bits over fails the write; otherwise the bits are carried
  // over where the system allows it.
  bool strict_metadata = true;
  // Flush the data to the disk before the rename.
  bool sync = false;
  LinkedTarget linked = LinkedTarget::ReplaceLink;
  // When the folder admits no new file (EACCES/EPERM), rewrite a writable
  // target in place instead (not atomic, but the data still gets written).
  bool write_in_place_if_folder_refuses = false;
};

// Writes `data` to `dir`/`name`. The temporary file takes the existing target's
// permission bits (and owner when allowed); it is removed on every failure.
// A regular target without any write bit counts as read-only and is not replaced.
// With `create_only` an existing target is never replaced (Exists).
std::optional<AtomicWriteFailure> replace_file_atomically(const std::string& dir, const std::string& name,
                                                          std::string_view data, const TempNaming& naming,
                                                          bool create_only = false);

// The same with every option spelled out.
std::optional<AtomicWriteFailure> replace_file_atomically(const std::string& dir, const std::string& name,
                                                          std::string_view data, const TempNaming& naming,
                                                          const AtomicWriteOptions& options);

// Joins a folder and a child name with one "/".
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace pv

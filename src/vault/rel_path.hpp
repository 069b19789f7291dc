#pragma once
// The relative-path rule of the folder commands, and the containment checks
// that keep every path they touch inside the root once links are resolved.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace pv {

inline constexpr const char* kRelPathEmpty = "相对路径为空";

std::string illegal_rel_path_message(std::string_view given);

struct ResolvedPath {
  std::string root;                   // as given
  std::string given;                  // the relative path as given
  std::vector<std::string> segments;  // child names below the root
  std::string joined;                 // root and segments joined by "/"

  // The folder holding the target and the target's name ("" for "/").
  std::string dir() const;
  std::string name() const;
};

// Applies the textual rule; a segment holding NUL is refused too.
Result<ResolvedPath> resolve_rel_path(std::string_view root, std::string_view rel);

// Walks the first `count` segments below the root. Every step that exists must,
// links resolved, lie inside the canonical root. With `create`, missing folders
// are made one by one (only below a step already checked). Without it the walk
// stops at the first missing step.
struct DirWalk {
  enum Outcome { Ok, Escapes, CreateFailed } outcome = Ok;
  int error = 0;  // errno of CreateFailed
};
DirWalk walk_dirs_inside(const ResolvedPath& p, std::size_t count, bool create);

// The parent folders (created when `create`) and, when it exists, the target
// itself resolve inside the root. Escapes refuse with the rule's message.
DirWalk check_target_inside(const ResolvedPath& p, bool follow_target);

// mkdir -p of an absolute folder outside any containment (the root itself).
int make_dirs(const std::string& path);

}  // namespace pv

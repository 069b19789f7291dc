#pragma once
// Lexical path containment.
#include <filesystem>

namespace pv {

// Whether `path` is `root` or lies below it, compared component by component
// as written (links are not resolved here).
inline bool path_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin(), r = root.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace pv

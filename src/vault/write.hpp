#pragma once
// Checked atomic writes of files below a folder root.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "vault/rel_path.hpp"

namespace pv {

struct WriteResult {
  std::string rel_path;
  bool ok = false;
  bool conflict = false;
  std::optional<std::int64_t> mtime_ms;
  std::optional<std::string> error;

  Json to_json() const;
};

// Writes `data` to the resolved target through a temporary file and a rename.
// `expected_mtime_ms` makes the write conditional; `create_only` never replaces
// an existing file (a conflict instead).
WriteResult write_file_checked(const ResolvedPath& target, std::string_view data,
                               std::optional<std::int64_t> expected_mtime_ms, bool create_only = false);

}  // namespace pv

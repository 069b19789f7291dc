#pragma once
// The workspace file walk and its ignore rule.
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pv::tools {

namespace fs = std::filesystem;

inline constexpr std::size_t kSearchFileLimit = 40000;
inline constexpr std::size_t kInfoFileLimit = 5000;

bool is_ignored_name(std::string_view component);
// Only the components of `path` below `base` are judged: the folders that
// hold the workspace never hide it (a workspace under ~/build is not empty).
bool is_ignored_path(const fs::path& base, const fs::path& path);

// Regular files under `start` (or `start` itself when it is one), depth first
// in listing order, at most `limit`; ignored folders are not entered, links
// are neither collected nor followed, unreadable folders are passed over.
std::vector<fs::path> collect_files(const fs::path& base, const fs::path& start, std::size_t limit);

}  // namespace pv::tools

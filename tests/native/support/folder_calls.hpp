#pragma once
// Folder-command calls for tests: the answer as JSON, or the message.
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "commands.hpp"

namespace pv::test {

// The answer's value; throws (failing the test) when it is a message.
inline Json call_ok(const std::string& name, const Json& args) {
  CallAnswer a = run_command(name, args);
  if (!a.ok) throw std::runtime_error(name + " failed: " + a.json);
  auto v = parse_json(a.json);
  if (!v.ok()) throw std::runtime_error("bad JSON answer: " + a.json);
  return std::move(v).value();
}

// The failure message; throws when the call succeeded.
inline std::string call_err(const std::string& name, const Json& args) {
  CallAnswer a = run_command(name, args);
  if (a.ok) throw std::runtime_error(name + " unexpectedly answered " + a.json);
  return a.json;
}

inline bool exists_nofollow(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

inline void set_mtime_ms(const std::filesystem::path& p, long long ms) {
  struct timeval tv[2];
  for (auto& t : tv) {
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  }
  ::utimes(p.c_str(), tv);
}

// Files below `dir` whose names end in `suffix`.
inline int count_with_suffix(const std::filesystem::path& dir, const std::string& suffix) {
  int n = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    auto name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
  }
  return n;
}

}  // namespace pv::test

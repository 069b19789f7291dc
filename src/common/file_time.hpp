#pragma once
// File times as the commands report them: whole milliseconds since the epoch,
// the sub-second part truncated, 0 for a time before the epoch.
#include <sys/stat.h>

#include <cstdint>

namespace pv {

inline std::int64_t mtime_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

}  // namespace pv

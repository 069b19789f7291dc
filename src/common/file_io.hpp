#pragma once
// Whole reads and writes through a file descriptor.
#include <string>
#include <string_view>

namespace pv {

// Reads the whole file at `path` into `out`: 0, or the errno of the failed
// call (EISDIR for a folder). `out` holds nothing useful after a failure.
int read_file_into(const std::string& path, std::string& out);

// Writes every byte of `data` to `fd`, retrying short and interrupted writes:
// 0, or the errno of the failed write.
int write_fully(int fd, std::string_view data);

}  // namespace pv

#pragma once
// File steps of the backup and import commands.
#include <string>

#include "common/result.hpp"

namespace pv::store {

// The whole file as text; failures carry the system's message and code, or
// "stream did not contain valid UTF-8".
Result<std::string> read_text_file(const std::string& path);

// Writes through a temporary file beside the target and renames it over the
// target, so a failed write never destroys an existing file.
Status write_file_atomically(const std::string& path, const std::string& bytes);

}  // namespace pv::store

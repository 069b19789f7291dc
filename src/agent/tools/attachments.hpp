#pragma once
// Files the user attaches to a message, and the plain text-file writer.
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace pv::tools {

// TextFileContent {name, path, text, bytes, extracted}.
Result<Json> read_text_file(const std::string& path);
// ImageFileContent {name, path, dataUrl, bytes}.
Result<Json> read_image_file(const std::string& path);
// Writes `content` below `root` through a temporary file and a rename.
Status write_text_file(const std::string& path, const std::string& content, const std::string& root);

}  // namespace pv::tools

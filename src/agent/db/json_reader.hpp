#pragma once
// The strict JSON reader of the backup and Chatbox imports: exactly one value
// with only JSON white space around it, no byte-order mark skipped, nesting at
// most 127 deep, a later duplicate key wins. A fault is described as
// "<description> at line L column C" (column = bytes from the line start to
// where reading stopped).
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "agent/db/records.hpp"
#include "common/result.hpp"

namespace pv::store {

Result<SortedJson> read_json_document(std::string_view text);

// Members of the top-level object whose elements are handed over one by one
// while reading, so a large file never exists whole as a tree. `start` runs
// when such a key is met (a repeated key starts again); when its value is an
// array, `element` receives each element and the member is kept as [].
struct StreamedMembers {
  std::vector<std::string> keys;
  std::function<void(const std::string& key)> start;
  std::function<void(const std::string& key, SortedJson&& element)> element;
};
Result<SortedJson> read_json_document(std::string_view text, const StreamedMembers& streamed);

}  // namespace pv::store

#pragma once
// The tool audit insert: one row per recorded tool call.
#include <cstdint>
#include <string>

#include "agent/db/db.hpp"
#include "common/result.hpp"

namespace pv {

Status insert_tool_audit(const Db& db, const std::string& conversation_id, const std::string& tool,
                         const std::string& args, bool ok, std::int64_t duration_ms);

}  // namespace pv

/*
 * Records one tool call as a row of tool_audit with a new UUID, ok stored as 1 or 0, and the
 * current time in milliseconds as created_at.
 */
#include "agent/commands/client_audit.hpp"

#include "common/time.hpp"
#include "common/uuid.hpp"

namespace pv {

Status insert_tool_audit(const Db& db, const std::string& conversation_id, const std::string& tool,
                         const std::string& args, bool ok, std::int64_t duration_ms) {
  const std::string id = new_uuid();
  const auto now = static_cast<std::int64_t>(now_ms());
  // The lock is held from prepare through run, so no other use of the connection interleaves with
  // the statement.
  auto g = db.lock();
  PV_TRY(Statement st, db.prepare("INSERT INTO tool_audit (id, conversation_id, tool, args, ok, duration_ms, created_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"));
  st.bind(1, id).bind(2, conversation_id).bind(3, tool).bind(4, args);
  st.bind(5, static_cast<std::int64_t>(ok ? 1 : 0)).bind(6, duration_ms).bind(7, now);
  return st.run();
}

}  // namespace pv

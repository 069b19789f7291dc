#pragma once
// The parts of start-up that need no window: the data folder, the database
// and its repair, the stream registry and the HTTP client.
#include <filesystem>
#include <memory>
#include <ostream>

#include "common/result.hpp"
#include "lib/app_state.hpp"

namespace pv {

// GLib's user data folder joined with the identifier; "." when it cannot be resolved.
std::filesystem::path resolve_data_dir();

// Creates the folder, opens the database, repairs streaming replies (the
// repair line goes to `out`) and builds the client. A failure of the client is
// reported with its fixed prefix.
Result<std::unique_ptr<AppState>> build_app_state(const std::filesystem::path& data_dir, std::ostream& out);

}  // namespace pv

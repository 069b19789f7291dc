/*
 * Prepares the windowless state in order: the data folder, the database, a repair of interrupted
 * streaming messages, the stream registry and the HTTP client. Any failure except one in the
 * repair aborts with a message.
 */
#include "lib/setup.hpp"

#include <glib.h>

#include <system_error>

#include "lib/config.hpp"

namespace pv {

std::filesystem::path resolve_data_dir() {
  const char* base = g_get_user_data_dir();
  // Falls back to the working folder when GLib gives no path or an empty one.
  if (!base || !*base) return ".";
  return std::filesystem::path(base) / std::string(config::kIdentifier);
}

Result<std::unique_ptr<AppState>> build_app_state(const std::filesystem::path& data_dir, std::ostream& out) {
  std::error_code ec;
  // create_directories also creates missing parents and succeeds when the folder already exists;
  // only a real error stops start-up.
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return fail("创建数据目录失败: " + data_dir.string() + ": " + ec.message());

  auto state = std::make_unique<AppState>();
  state->data_dir = data_dir;
  PV_TRY(state->db, db_open(state->db_path()));

  // A failed repair is ignored; a line is printed only when at least one message was changed.
  if (auto repaired = mark_streaming_stopped(*state->db); repaired.ok() && repaired.value() > 0) {
    out << "[agent] repaired " << repaired.value() << " dangling streaming message(s)\n";
    out.flush();
  }

  state->streams = std::make_shared<StreamRegistry>();

  auto client = HttpClient::create();
  if (!client.ok()) return fail("failed to build http client: " + client.error());
  state->client = std::move(client).value();
  return state;
}

}  // namespace pv

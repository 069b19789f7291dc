#pragma once
// The one application state, registered by setup and never replaced.
#include <filesystem>
#include <memory>

#include "agent/db/db.hpp"
#include "agent/net/http_client.hpp"
#include "agent/net/stream_registry.hpp"

namespace pv {

struct AppState {
  std::filesystem::path data_dir;
  std::shared_ptr<StreamRegistry> streams;
  std::shared_ptr<HttpClient> client;
  std::unique_ptr<Db> db;

  std::filesystem::path db_path() const { return data_dir / "plumvale.db"; }
};

}  // namespace pv

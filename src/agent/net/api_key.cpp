/*
 * Holds a replaceable key source behind a mutex and turns a key into an Authorization header
 * value.
 */
#include "agent/net/api_key.hpp"

#include <mutex>

#include "agent/tools/text.hpp"
#include "lib/credentials.hpp"

namespace pv::net {
namespace {
std::mutex g_mutex;
KeyProvider g_provider;
}  // namespace

void set_key_provider(KeyProvider provider) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_provider = std::move(provider);
}

std::string read_api_key() {
  // The provider is copied under the lock and called outside it, so a slow provider does not block
  // set_key_provider.
  KeyProvider p;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    p = g_provider;
  }
  Result<std::string> key = p ? p() : pv::load_api_key();
  return key.ok() ? std::move(key).value() : std::string();
}

std::string bearer_value(const std::string& key) {
  const std::string text = tools::utf8_lossy(key);
  std::string_view t = tools::trim_unicode(text);
  if (t.empty()) return {};
  return "Bearer " + std::string(t);
}

}  // namespace pv::net

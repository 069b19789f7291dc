#pragma once
// The program's two secrets in the system's credential store (the
// freedesktop Secret Service): the model API key and the local storage key.
// A missing entry is told apart from every other failure: a locked or
// unreachable keyring is an error, never "no key".
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace pv {

struct CredentialEntry {
  std::string_view service;
  std::string_view user;
};

inline constexpr CredentialEntry kApiKeyEntry{"com.plumvale.desktop", "api-key"};
inline constexpr CredentialEntry kLocalStoreKeyEntry{"com.plumvale.plumvale", "local-store-key"};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Makes the store ready. Called before every operation; the first outcome
  // is kept for the life of the store.
  virtual Status open() = 0;
  // The stored text, nullopt when there is no entry.
  virtual Result<std::optional<std::string>> read(const CredentialEntry& entry) = 0;
  // Stores the text, replacing what was stored.
  virtual Status write(const CredentialEntry& entry, const std::string& text) = 0;
  // True when an entry was deleted, false when there was none.
  virtual Result<bool> remove(const CredentialEntry& entry) = 0;
};

// The Secret Service through libsecret. Its calls block (a keyring may ask
// to be unlocked), so they never run on the GTK main thread.
std::shared_ptr<CredentialStore> secret_service_store();

// The store in use (the Secret Service unless a test installed another).
std::shared_ptr<CredentialStore> credential_store();
void set_credential_store(std::shared_ptr<CredentialStore> store);

// The commands' work, with their messages.
Result<std::string> load_api_key();  // "" when no key is stored
Status save_api_key(const std::string& key);
Status clear_api_key();
Result<std::pair<bool, std::string>> api_key_hint();
Result<std::string> local_store_key();
Status clear_local_store_key();

// Pure parts.
std::string trim_unicode_white_space(std::string_view text);
std::string masked_key_hint(std::string_view key);
bool is_well_formed_local_store_key(std::string_view text);
std::string new_local_store_key();  // 44 characters: base64 of two random UUIDs

}  // namespace pv

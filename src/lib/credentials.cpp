/*
 * Keeps the API key and the local storage key in the Secret Service through libsecret, behind a
 * process-wide store that tests can replace. Each public operation first gets the shared store and
 * opens it, turning an open failure into the common "unavailable" message, then reads, writes or
 * removes one entry matched by its service and user attributes. Read, write and remove each unlock
 * the default collection beforehand, so a locked keyring becomes an error rather than an empty
 * result. The pure helpers trim, mask, check and generate key text without touching the store.
 */
#include "lib/credentials.hpp"

#include <glib.h>
#include <libsecret/secret.h>
#include <unicode/uchar.h>
#include <uuid/uuid.h>

#include <mutex>

namespace pv {
namespace {

// Prefix shared by every failure to open the store; opened_store puts it before open()'s message.
std::string unavailable(const std::string& why) { return "凭据存储不可用：" + why; }

// Returns the GError's message, or the fallback when there is none, and always clears the error,
// so the caller's pointer is null again and can be reused.
std::string take_error(GError*& error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  g_clear_error(&error);
  return text;
}

const SecretSchema* credential_schema() {
  // One static schema is shared by every call. The attribute list ends with a null-named entry, as
  // libsecret requires, and the trailing zero and nulls fill the reserved fields.
  static const SecretSchema schema = {
      "com.plumvale.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,  // entries are named by service and user alone
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Builds a fresh attribute table that the caller must unref. The string_view fields are copied
// into std::string first because libsecret reads NUL-terminated C strings, and a view need not end
// with one.
GHashTable* attributes_of(const CredentialEntry& e) {
  std::string service(e.service), user(e.user);
  return secret_attributes_build(credential_schema(), "service", service.c_str(), "user", user.c_str(), nullptr);
}

class SecretServiceStore final : public CredentialStore {
 public:
  ~SecretServiceStore() override {
    // service_ holds the reference from secret_service_get_sync and is released once here; it
    // stays null when opening failed.
    if (service_) g_object_unref(service_);
  }

  Status open() override {
    // call_once runs the connection attempt for the first caller only, even when callers arrive at
    // the same time. Later calls reuse service_ or repeat the saved open_error_ without trying
    // again.
    std::call_once(opened_, [this] {
      GError* error = nullptr;
      service_ = secret_service_get_sync(
          static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr,
          &error);
      if (!service_) open_error_ = take_error(error, "the Secret Service cannot be reached");
    });
    if (!service_) return fail(open_error_);
    return ok_status();
  }

  Result<std::optional<std::string>> read(const CredentialEntry& entry) override {
    // Unlocking first matters because a locked item's secret is not loaded and would look like a
    // missing entry.
    PV_TRY(auto unlocked, unlock_default_collection());
    (void)unlocked;
    GError* error = nullptr;
    GHashTable* attrs = attributes_of(entry);
    // SECRET_SEARCH_ALL returns every match rather than one, so the newest can be chosen below;
    // the flags also ask to unlock and to load the secrets.
    GList* items = secret_service_search_sync(
        service_, credential_schema(), attrs,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error);
    // The attribute table is released before the error check, so it is freed on every path.
    g_hash_table_unref(attrs);
    if (error) return fail(take_error(error, "search failed"));
    // An empty result is a null GList, which means "no entry" and maps to nullopt, not to an
    // error.
    if (!items) return std::optional<std::string>{};
    // Several matches can only come from other tools; the newest one wins.
    SecretItem* newest = nullptr;
    for (GList* l = items; l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      // Strict greater-than keeps the earlier item in the list when two items share a modification
      // time.
      if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)) newest = item;
    }
    // This default answer covers an item that is still locked after the search; it is replaced
    // only when the item is unlocked.
    Result<std::optional<std::string>> out = fail("the keyring is locked");
    if (!secret_item_get_locked(newest)) {
      SecretValue* value = secret_item_get_secret(newest);
      if (!value) {
        out = fail("the secret could not be loaded");
      } else {
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        // The secret is copied with its explicit length, so embedded NUL bytes are kept; a null
        // data pointer gives an empty string.
        out = std::optional<std::string>{std::string(data ? data : "", length)};
        secret_value_unref(value);
      }
    }
    // The list is freed, dropping each item's reference, only after the chosen item's secret has
    // been copied.
    g_list_free_full(items, g_object_unref);
    return out;
  }

  Status write(const CredentialEntry& entry, const std::string& text) override {
    PV_TRY(auto unlocked, unlock_default_collection());
    (void)unlocked;
    GError* error = nullptr;
    GHashTable* attrs = attributes_of(entry);
    // Passing the size stores exactly the string's bytes, tagged with a text/plain content type.
    SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
    // The label that keyring tools display: service and user separated by a space.
    const std::string label = std::string(entry.service) + " " + std::string(entry.user);
    // Storing with the same attributes into the default collection updates a matching item there
    // instead of adding a second one.
    gboolean stored = secret_service_store_sync(service_, credential_schema(), attrs, SECRET_COLLECTION_DEFAULT,
                                                label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    if (!stored) return fail(take_error(error, "the item could not be stored"));
    return ok_status();
  }

  Result<bool> remove(const CredentialEntry& entry) override {
    PV_TRY(auto unlocked, unlock_default_collection());
    (void)unlocked;
    GError* error = nullptr;
    GHashTable* attrs = attributes_of(entry);
    // Removes the matching items; a FALSE result with no error means nothing matched, and it is
    // reported as false.
    gboolean removed = secret_service_clear_sync(service_, credential_schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) return fail(take_error(error, "the item could not be deleted"));
    return removed != FALSE;
  }

 private:
  // A locked keyring hides its items' secrets, and a lookup would then look
  // like "no entry": unlock it first (the system may ask the user), and fail
  // when it stays locked.
  Result<bool> unlock_default_collection() {
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error) return fail(take_error(error, "the default keyring cannot be read"));
    // With no default collection the result is false rather than an error; the callers check only
    // for failure, so they go on.
    if (!collection) return false;
    bool ok = true;
    if (secret_collection_get_locked(collection)) {
      // secret_service_unlock_sync takes a list of objects; this one-element list borrows the
      // collection and is freed without unreffing it.
      GList* objects = g_list_append(nullptr, collection);
      GList* unlocked = nullptr;
      secret_service_unlock_sync(service_, objects, nullptr, &unlocked, &error);
      g_list_free(objects);
      // Success needs no error and a non-empty list of unlocked objects; an empty list means the
      // collection stayed locked.
      ok = !error && unlocked;
      g_list_free_full(unlocked, g_object_unref);
    }
    g_object_unref(collection);
    if (!ok) return fail(error ? take_error(error, "") : std::string("the keyring is locked"));
    return true;
  }

  std::once_flag opened_;
  SecretService* service_ = nullptr;
  std::string open_error_;
};

// Guards g_store so that lazy creation in credential_store and replacement in set_credential_store
// do not race.
std::mutex g_store_mutex;
std::shared_ptr<CredentialStore> g_store;

// Every operation opens the store first; its failure is the shared message.
Result<std::shared_ptr<CredentialStore>> opened_store() {
  // Callers hold a shared_ptr, so a store replaced in the meantime stays alive until their
  // operation ends.
  auto store = credential_store();
  Status s = store->open();
  if (!s.ok()) return fail(unavailable(s.error()));
  return store;
}

}  // namespace

std::shared_ptr<CredentialStore> secret_service_store() { return std::make_shared<SecretServiceStore>(); }

std::shared_ptr<CredentialStore> credential_store() {
  std::lock_guard<std::mutex> g(g_store_mutex);
  // Created lazily on first use, so a store installed earlier through set_credential_store is
  // kept.
  if (!g_store) g_store = secret_service_store();
  return g_store;
}

void set_credential_store(std::shared_ptr<CredentialStore> store) {
  std::lock_guard<std::mutex> g(g_store_mutex);
  g_store = std::move(store);
}

std::string trim_unicode_white_space(std::string_view text) {
  // Invalid UTF-8 is returned unchanged instead of being partly trimmed.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // Walks forward one code point at a time while ICU's White_Space property holds. For example, a
  // leading ideographic space and a trailing newline around "abc" leave "abc".
  while (begin < end && u_hasBinaryProperty(static_cast<UChar32>(g_utf8_get_char(begin)), UCHAR_WHITE_SPACE)) {
    begin = g_utf8_next_char(begin);
  }
  // Steps back one code point at a time from the end and stops at the first non-space. begin
  // bounds the loop, so an all-space string yields "".
  while (end > begin) {
    const char* prev = g_utf8_prev_char(end);
    if (!u_hasBinaryProperty(static_cast<UChar32>(g_utf8_get_char(prev)), UCHAR_WHITE_SPACE)) break;
    end = prev;
  }
  return std::string(begin, end);
}

std::string masked_key_hint(std::string_view raw) {
  // Invalid bytes are replaced first, so the character counts below work on valid UTF-8.
  gchar* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
  const std::string text(valid);
  g_free(valid);
  std::string_view key(text);
  const glong n = g_utf8_strlen(key.data(), static_cast<gssize>(key.size()));
  // A key longer than eight characters shows its first four and last four characters with an
  // ellipsis between them, so "abcdefghijkl" becomes "abcd…ijkl". Counts are in characters, not
  // bytes.
  if (n > 8) {
    const char* head_end = g_utf8_offset_to_pointer(key.data(), 4);
    const char* tail = g_utf8_offset_to_pointer(key.data(), n - 4);
    return std::string(key.data(), head_end) + "…" + std::string(tail, key.data() + key.size());
  }
  // A key of eight characters or fewer is hidden entirely, one bullet per character: a 5-character
  // key gives five bullets, and an empty key gives "".
  std::string out;
  for (glong i = 0; i < n; ++i) out += "•";
  return out;
}

bool is_well_formed_local_store_key(std::string_view text) {
  // 44 is the base64 length of 32 bytes (eleven groups of four characters). Only the base64
  // alphabet and '=' are accepted, and the position of '=' is not checked.
  if (text.size() != 44) return false;
  for (unsigned char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

std::string new_local_store_key() {
  // Two 16-byte UUIDs fill the 32 bytes.
  unsigned char raw[32];
  uuid_generate_random(raw);  // from the system's cryptographic source
  uuid_generate_random(raw + 16);
  // g_base64_encode allocates its result, which is copied and then freed.
  gchar* text = g_base64_encode(raw, sizeof raw);
  std::string key(text);
  g_free(text);
  return key;
}

Result<std::string> load_api_key() {
  PV_TRY(auto store, opened_store());
  auto value = store->read(kApiKeyEntry);
  if (!value.ok()) return fail("读取 API Key 失败：" + value.error());
  // When no entry is stored, the result is the empty string, which callers treat as "no key".
  return value.value().value_or(std::string());
}

Status clear_api_key() {
  PV_TRY(auto store, opened_store());
  auto removed = store->remove(kApiKeyEntry);
  if (!removed.ok()) return fail("删除 API Key 失败：" + removed.error());
  return ok_status();
}

Status save_api_key(const std::string& key) {
  const std::string trimmed = trim_unicode_white_space(key);
  // A key that is empty after trimming, such as one made only of spaces, deletes the stored key
  // instead of being saved.
  if (trimmed.empty()) return clear_api_key();
  PV_TRY(auto store, opened_store());
  Status stored = store->write(kApiKeyEntry, trimmed);
  if (!stored.ok()) return fail("保存 API Key 失败：" + stored.error());
  return ok_status();
}

Result<std::pair<bool, std::string>> api_key_hint() {
  PV_TRY(std::string key, load_api_key());
  // The flag says whether a key exists; only the masked hint is returned, never the key itself.
  if (key.empty()) return std::pair<bool, std::string>{false, ""};
  return std::pair<bool, std::string>{true, masked_key_hint(key)};
}

Result<std::string> local_store_key() {
  PV_TRY(auto store, opened_store());
  auto value = store->read(kLocalStoreKeyEntry);
  if (!value.ok()) return fail("读取本地密钥失败：" + value.error());
  // A stored value is reused only when it is well formed. A missing or malformed value is replaced
  // by a new random key written over it.
  if (value.value() && is_well_formed_local_store_key(*value.value())) return *value.value();
  std::string key = new_local_store_key();
  Status stored = store->write(kLocalStoreKeyEntry, key);
  if (!stored.ok()) return fail("保存本地密钥失败：" + stored.error());
  return key;
}

Status clear_local_store_key() {
  PV_TRY(auto store, opened_store());
  auto removed = store->remove(kLocalStoreKeyEntry);
  if (!removed.ok()) return fail("删除本地密钥失败：" + removed.error());
  return ok_status();
}

}  // namespace pv

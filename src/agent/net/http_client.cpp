/*
 * Builds the process-wide HTTP client. libcurl is initialised once, and one share handle lets the
 * easy handles from new_request reuse connections, DNS results and TLS sessions. libcurl calls
 * lock_cb and unlock_cb with a data kind, and each kind has its own mutex in locks_.
 */
#include "agent/net/http_client.hpp"

#include <filesystem>
#include <string>

namespace pv {
namespace {
constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

std::once_flag g_curl_init;
CURLcode g_curl_init_rc = CURLE_OK;
}  // namespace

void HttpClient::lock_cb(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<HttpClient*>(self)->locks_[data].lock();
}
void HttpClient::unlock_cb(CURL*, curl_lock_data data, void* self) {
  static_cast<HttpClient*>(self)->locks_[data].unlock();
}

Result<std::shared_ptr<HttpClient>> HttpClient::create() {
  // The init result is kept, so after a failed init every later create fails with the same text.
  std::call_once(g_curl_init, [] { g_curl_init_rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (g_curl_init_rc != CURLE_OK) return fail(curl_easy_strerror(g_curl_init_rc));
  std::shared_ptr<HttpClient> client(new HttpClient());
  client->share_ = curl_share_init();
  if (!client->share_) return fail("curl_share_init failed");
  curl_share_setopt(client->share_, CURLSHOPT_LOCKFUNC, &HttpClient::lock_cb);
  curl_share_setopt(client->share_, CURLSHOPT_UNLOCKFUNC, &HttpClient::unlock_cb);
  // The share's user data is the raw client pointer, and the destructor frees share_, so the
  // client must outlive the handles using it.
  curl_share_setopt(client->share_, CURLSHOPT_USERDATA, client.get());
  for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (auto rc = curl_share_setopt(client->share_, CURLSHOPT_SHARE, data); rc != CURLSHE_OK)
      return fail(curl_share_strerror(rc));
  }
  return client;
}

HttpClient::~HttpClient() {
  if (share_) curl_share_cleanup(share_);
}

Result<CurlEasy> HttpClient::new_request() const {
  CurlEasy h(curl_easy_init());
  if (!h) return fail("curl_easy_init failed");
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_SHARE, share_);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  curl_easy_setopt(c, CURLOPT_MAXAGE_CONN, 90L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  std::error_code ec;
  // The bundle is set only when the file exists; the error_code overload keeps a failed check from
  // throwing.
  if (std::filesystem::exists(kCaBundle, ec)) curl_easy_setopt(c, CURLOPT_CAINFO, kCaBundle);
  return h;
}

}  // namespace pv

#pragma once
// The process's one HTTP client: shared connection pool, connect time-out
// 30 s, pooled connections dropped after 90 s idle, HTTP/1.1 only, no overall
// time-out, proxies from the usual environment variables, Debian's CA bundle.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "common/net/curl_handles.hpp"
#include "common/result.hpp"

namespace pv {

class HttpClient {
 public:
  static Result<std::shared_ptr<HttpClient>> create();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A new handle carrying the client's settings and its shared pool.
  Result<CurlEasy> new_request() const;

 private:
  HttpClient() = default;
  static void lock_cb(CURL*, curl_lock_data, curl_lock_access, void* self);
  static void unlock_cb(CURL*, curl_lock_data, void* self);

  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

}  // namespace pv
